#include "bgr_rows.h"

#include <immintrin.h>

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "the pixel rows are little-endian and are read with plain loads");

namespace {

// Each returns how many pixels it wrote; the loads never pass src + 3 x count.
typedef LONG (*WideExpand)(const BYTE *src, BYTE *dst, LONG count, uint32_t flip);

// Eight pixels a step: the two lanes take bytes 0 to 15 and 12 to 27 of the
// load, and each spreads its first twelve into four pixels.
__attribute__((target("avx2"))) LONG ExpandAvx2(const BYTE *src, BYTE *dst, LONG count, uint32_t flip)
{
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
                                            0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i mask = _mm256_set1_epi32(int(flip));
    LONG x = 0;
    for (; x + 11 <= count; x += 8) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + 3 * size_t(x)));
        v = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(v, lanes), spread);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + 4 * size_t(x)), _mm256_xor_si256(v, mask));
    }
    return x;
}

__attribute__((target("ssse3"))) LONG ExpandSsse3(const BYTE *src, BYTE *dst, LONG count, uint32_t flip)
{
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i mask = _mm_set1_epi32(int(flip));
    LONG x = 0;
    for (; x + 6 <= count; x += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 3 * size_t(x)));
        v = _mm_shuffle_epi8(v, spread);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 4 * size_t(x)), _mm_xor_si128(v, mask));
    }
    return x;
}

LONG ExpandNone(const BYTE *, BYTE *, LONG, uint32_t) { return 0; }

WideExpand ChooseWideExpand()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return ExpandAvx2;
    if (__builtin_cpu_supports("ssse3"))
        return ExpandSsse3;
    return ExpandNone;
}

void Store(BYTE *dst, uint32_t pixel) { std::memcpy(dst, &pixel, sizeof pixel); }

}  // namespace

void ExpandBgrRow(const BYTE *src, void *to, LONG count, uint32_t flip)
{
    static const WideExpand wide = ChooseWideExpand();
    BYTE *dst = static_cast<BYTE *>(to);
    LONG x = count > 0 ? wide(src, dst, count, flip) : 0;
    src += 3 * size_t(x);
    dst += 4 * size_t(x);
    // Four pixels from three words: B0 G0 R0 B1 | G1 R1 B2 G2 | R2 B3 G3 R3.
    for (; x + 4 <= count; x += 4, src += 12, dst += 16) {
        uint32_t a, b, c;
        std::memcpy(&a, src, 4);
        std::memcpy(&b, src + 4, 4);
        std::memcpy(&c, src + 8, 4);
        Store(dst, (a & 0x00FFFFFF) ^ flip);
        Store(dst + 4, (a >> 24 | (b & 0xFFFF) << 8) ^ flip);
        Store(dst + 8, (b >> 16 | (c & 0xFF) << 16) ^ flip);
        Store(dst + 12, (c >> 8) ^ flip);
    }
    for (; x < count; ++x, src += 3, dst += 4)
        Store(dst, (uint32_t(src[2]) << 16 | uint32_t(src[1]) << 8 | src[0]) ^ flip);
}
