#if defined(__x86_64__) || defined(__i386__)
#include "bgr_rows.h"

#include <immintrin.h>

// Eight pixels a step: the two lanes take bytes 0 to 15 and 12 to 27 of the
// load, and each spreads its first twelve into four pixels.
__attribute__((target("avx2"))) LONG ExpandBgrAvx2(const BYTE *src, BYTE *dst, LONG count, uint32_t flip)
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
#endif
