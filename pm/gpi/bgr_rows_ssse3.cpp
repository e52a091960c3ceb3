#if defined(__x86_64__) || defined(__i386__)
#include "bgr_rows.h"

#include <immintrin.h>

// Four pixels a step, from the first twelve bytes of a 16-byte load.
__attribute__((target("ssse3"))) LONG ExpandBgrSsse3(const BYTE *src, BYTE *dst, LONG count, uint32_t flip)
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
#endif
