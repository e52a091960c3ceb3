// The resampler's kernels in AVX2.
#if defined(__x86_64__) || defined(__i386__)
#include "aspect_kernels.h"

#include <immintrin.h>

namespace {

// Sixteen-bit lanes holding bytes: the same steps as BlendByte.
__attribute__((target("avx2"))) inline __m256i BlendLanesAvx2(__m256i lower, __m256i upper,
                                                               __m256i upHi, __m256i upLo,
                                                               __m256i downHi, __m256i downLo)
{
    // Signed minimum, maximum and comparison are right here because the lanes hold only 0 to 255.
    const __m256i low = _mm256_min_epi16(lower, upper);
    const __m256i d = _mm256_sub_epi16(_mm256_max_epi16(lower, upper), low);
    const __m256i falling = _mm256_cmpgt_epi16(lower, upper);
    // The mask is all ones or all zeros across a lane, so this bytewise choice takes both bytes of
    // a weight from the same side.
    const __m256i hi = _mm256_blendv_epi8(upHi, downHi, falling);
    const __m256i lo = _mm256_blendv_epi8(upLo, downLo, falling);
    // mulhi gives d * lo >> 16 directly. For a fraction f / D of at most 1 the sum is at most 255
    // * 256 = 65280 and fits the lane. Example: 1/3 is hi 85, lo 21846; d = 90 gives 7650 + 30 =
    // 7680, and 7680 >> 8 = 30.
    const __m256i q = _mm256_add_epi16(_mm256_mullo_epi16(d, hi), _mm256_mulhi_epu16(d, lo));
    // The shift must be the logical one: q can exceed 32767, which an arithmetic shift would treat
    // as negative.
    return _mm256_add_epi16(low, _mm256_srli_epi16(q, 8));
}

// memcpy because the table need not be aligned for 32-bit reads. All four bytes of the entry are
// read, the unused fourth included.
inline uint32_t Entry(const BYTE *table, BYTE index)
{
    uint32_t entry;
    memcpy(&entry, table + 4 * (size_t)index, 4);
    return entry;
}

} // namespace

// Blends 32 bytes a turn as two halves of sixteen 16-bit lanes, then leaves the last n % 32 bytes
// to BlendRowsSse2. A row shorter than 32 goes there whole.
__attribute__((target("avx2"))) void BlendRowsAvx2(const BYTE *lower, const BYTE *upper, BYTE *out,
                                                    size_t n, const RowWeights &w)
{
    // One pair for the whole row, spread over all lanes; with per-byte weights these values are
    // replaced before each use.
    __m256i upHi = _mm256_set1_epi16((short)w.up.hi), upLo = _mm256_set1_epi16((short)w.up.lo);
    __m256i downHi = _mm256_set1_epi16((short)w.down.hi), downLo = _mm256_set1_epi16((short)w.down.lo);
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i half[2];
        for (int h = 0; h < 2; h++) {
            const size_t at = i + 16 * h;
            // upHi alone decides, so the four pointers must be either all set or all null.
            if (w.upHi != NULL) {
                upHi = _mm256_loadu_si256((const __m256i *)(w.upHi + at));
                upLo = _mm256_loadu_si256((const __m256i *)(w.upLo + at));
                downHi = _mm256_loadu_si256((const __m256i *)(w.downHi + at));
                downLo = _mm256_loadu_si256((const __m256i *)(w.downLo + at));
            }
            const __m256i l16 = _mm256_cvtepu8_epi16(_mm_loadu_si128((const __m128i *)(lower + at)));
            const __m256i u16 = _mm256_cvtepu8_epi16(_mm_loadu_si128((const __m128i *)(upper + at)));
            half[h] = BlendLanesAvx2(l16, u16, upHi, upLo, downHi, downLo);
        }
        // packus works within 128-bit halves: put the quarters back in order.
        const __m256i packed = _mm256_packus_epi16(half[0], half[1]);
        // 0xD8 takes quarters 0, 2, 1, 3: packing left the low halves of both inputs first, then
        // the high halves.
        _mm256_storeu_si256((__m256i *)(out + i), _mm256_permute4x64_epi64(packed, 0xD8));
    }
    // Per-byte weights move on with the pixels, so that each byte keeps its own: for n = 70 the
    // tail starts at 64 in all the arrays. A single pair holds anywhere and goes on unchanged.
    BlendRowsSse2(lower + i, upper + i, out + i, n - i,
                  w.upHi == NULL ? w
                                 : RowWeights{w.upHi + i, w.upLo + i, w.downHi + i, w.downLo + i, w.up,
                                              w.down});
}

// The weights must be per byte here, as w.upHi and the others are read without a null check. Each
// turn makes 16 bytes from two groups, and what lies past the last pair is left to the caller.
__attribute__((target("avx2"))) size_t BlendShuffledAvx2(const ShuffledGroups &groups, const RowWeights &w,
                                                          const BYTE *src, BYTE *into)
{
    for (size_t group = 0; group < 2 * (size_t)groups.pairs; group += 2) {
        const size_t i = 8 * group;
        // Sixteen bytes are read from each base, whichever of them the shuffle uses, so all
        // sixteen must be readable.
        const __m128i first = _mm_loadu_si128((const __m128i *)(src + groups.base[group]));
        const __m128i second = _mm_loadu_si128((const __m128i *)(src + groups.base[group + 1]));
        // The byte shuffle can't cross 128-bit halves, so each group gets its own source bytes in
        // its own half. The shuffle tables hold 16 bytes a group, and one 32-byte load covers the
        // pair.
        const __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
        const __m256i lower = _mm256_shuffle_epi8(
            both, _mm256_loadu_si256((const __m256i *)(groups.shuffle0 + 16 * group)));
        const __m256i upper = _mm256_shuffle_epi8(
            both, _mm256_loadu_si256((const __m256i *)(groups.shuffle1 + 16 * group)));
        const __m256i r = BlendLanesAvx2(lower, upper, _mm256_loadu_si256((const __m256i *)(w.upHi + i)),
                                         _mm256_loadu_si256((const __m256i *)(w.upLo + i)),
                                         _mm256_loadu_si256((const __m256i *)(w.downHi + i)),
                                         _mm256_loadu_si256((const __m256i *)(w.downLo + i)));
        // Each half's 8 bytes, side by side.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(r, r), 0x08);
        _mm_storeu_si128((__m128i *)(into + i), _mm256_castsi256_si128(packed));
    }
    return 16 * (size_t)groups.pairs;
}

// Eight entries a turn, their fourth bytes dropped by one shuffle, in two
// stores. Writes nothing past the row's 3 * count bytes.
__attribute__((target("avx2"))) void ExpandPaletteAvx2(const BYTE *indexes, const BYTE *table, ULONG count,
                                                        BYTE *row)
{
    // In each half, bytes 0 to 2 of four entries move together into 12 bytes; -1 puts zeros in the
    // remaining four.
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1,
                                          2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    ULONG x = 0;
    // Eight entries are made but ten must remain: the second store ends at 3 * x + 28, which is
    // within ten pixels (30 bytes) and past nine (27).
    for (; x + 10 <= count; x += 8) {
        const BYTE *i = indexes + x;
        const __m256i entries = _mm256_setr_epi32(
            (int)Entry(table, i[0]), (int)Entry(table, i[1]), (int)Entry(table, i[2]),
            (int)Entry(table, i[3]), (int)Entry(table, i[4]), (int)Entry(table, i[5]),
            (int)Entry(table, i[6]), (int)Entry(table, i[7]));
        const __m256i packed = _mm256_shuffle_epi8(entries, pack);
        _mm_storeu_si128((__m128i *)(row + 3 * (size_t)x), _mm256_castsi256_si128(packed));
        // It starts on the four zeros of the first store, so it must come second. Its own four
        // zeros fall on the next two pixels, which the next turn or the tail overwrites.
        _mm_storeu_si128((__m128i *)(row + 3 * (size_t)x + 12), _mm256_extracti128_si256(packed, 1));
    }
    ExpandPaletteFrom(indexes, table, count, row, x);
}
#endif
