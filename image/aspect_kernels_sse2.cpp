// The resampler's kernels in SSE2.
#if defined(__x86_64__) || defined(__i386__)
#include "aspect_kernels.h"

#include <immintrin.h>

namespace {

// Sixteen-bit lanes holding bytes: the same steps as BlendByte.
__attribute__((target("sse2"))) inline __m128i BlendLanes(__m128i lower, __m128i upper, __m128i upHi,
                                                          __m128i upLo, __m128i downHi, __m128i downLo)
{
    // Working from the smaller byte keeps the difference within 0 to 255, so the products stay
    // unsigned whichever way the blend runs.
    const __m128i low = _mm_min_epi16(lower, upper);
    const __m128i d = _mm_sub_epi16(_mm_max_epi16(lower, upper), low);
    const __m128i falling = _mm_cmpgt_epi16(lower, upper);
    // Where lower is the larger, the result climbs from upper, so the weight of lower applies: 200
    // and 100 with upper weighing 1/4 take hi 192, giving 100 + (100 * 192 >> 8) = 175.
    const __m128i hi = _mm_or_si128(_mm_and_si128(falling, downHi), _mm_andnot_si128(falling, upHi));
    const __m128i lo = _mm_or_si128(_mm_and_si128(falling, downLo), _mm_andnot_si128(falling, upLo));
    // The multiplier is a 24-bit fraction split as hi * 65536 + lo. With hi at most 256, and lo 0
    // then, the sum stays below 65536.
    const __m128i q = _mm_add_epi16(_mm_mullo_epi16(d, hi), _mm_mulhi_epu16(d, lo));
    // The shift must be logical, as q can exceed 32767.
    return _mm_add_epi16(low, _mm_srli_epi16(q, 8));
}

} // namespace

__attribute__((target("sse2"))) void BlendRowsSse2(const BYTE *lower, const BYTE *upper, BYTE *out, size_t n,
                                                   const RowWeights &w)
{
    const __m128i zero = _mm_setzero_si128();
    // One pair for the whole row, kept unless per-byte tables replace it below.
    __m128i upHi = _mm_set1_epi16((short)w.up.hi), upLo = _mm_set1_epi16((short)w.up.lo);
    __m128i downHi = _mm_set1_epi16((short)w.down.hi), downLo = _mm_set1_epi16((short)w.down.lo);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i l = _mm_loadu_si128((const __m128i *)(lower + i));
        const __m128i u = _mm_loadu_si128((const __m128i *)(upper + i));
        __m128i half[2];
        for (int h = 0; h < 2; h++) {
            if (w.upHi != NULL) {
                // Tables hold one 16-bit entry per output byte, so each half loads its own eight.
                upHi = _mm_loadu_si128((const __m128i *)(w.upHi + i + 8 * h));
                upLo = _mm_loadu_si128((const __m128i *)(w.upLo + i + 8 * h));
                downHi = _mm_loadu_si128((const __m128i *)(w.downHi + i + 8 * h));
                downLo = _mm_loadu_si128((const __m128i *)(w.downLo + i + 8 * h));
            }
            const __m128i l16 = h == 0 ? _mm_unpacklo_epi8(l, zero) : _mm_unpackhi_epi8(l, zero);
            const __m128i u16 = h == 0 ? _mm_unpacklo_epi8(u, zero) : _mm_unpackhi_epi8(u, zero);
            half[h] = BlendLanes(l16, u16, upHi, upLo, downHi, downLo);
        }
        _mm_storeu_si128((__m128i *)(out + i), _mm_packus_epi16(half[0], half[1]));
    }
    // The remaining 0 to 15 bytes: for n = 37, i is 32 and five are left.
    BlendRowsFrom(lower, upper, out, n, w, i);
}
#endif
