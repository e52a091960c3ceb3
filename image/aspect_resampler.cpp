// Bilinear resampling to square pixels, in integer arithmetic, always to a
// 24-bit picture.
#include "picture_readers.h"

#include "pm_memory.h"
#include "pm_work_shares.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numeric>

#if defined(__x86_64__)
#include <immintrin.h>
#define RESAMPLER_X86 1
#endif

namespace {

const size_t kInfoBlockSize = sizeof(BITMAPINFO2); // header and one colour entry

void SetOutputHeader(BITMAPINFOHEADER2 *header, ULONG width, ULONG height)
{
    memset(header, 0, kHeader2Size);
    header->cbFix = kHeader2Size;
    header->cx = width;
    header->cy = height;
    header->cPlanes = 1;
    header->cBitCount = 24;
}

struct Geometry {
    ULONG srcWidth, srcHeight, newWidth, newHeight, srcStride, outStride, bytesPerPixel;
};

// Blends two bytes by weights that sum to scale. 64-bit so that wide or tall
// pictures cannot wrap the products.
uint64_t Blend(uint64_t a, uint64_t weightA, uint64_t b, uint64_t weightB, uint64_t scale)
{
    return (a * weightA + b * weightB) / scale;
}

// The rule as it reads: every output byte from its four source samples. Kept
// for when the row tables cannot be had.
void ResamplePlain(const Geometry &g, const BYTE *srcBits, const BYTE *table, BYTE *out)
{
    const uint64_t w = g.srcWidth, h = g.srcHeight, w2 = g.newWidth, h2 = g.newHeight;
    const ULONG bytesPerPixel = g.bytesPerPixel, srcStride = g.srcStride, outStride = g.outStride;
    for (uint64_t y = 0; y < h2; y++) {
        const uint64_t sy = y * h / h2;
        const uint64_t sy1 = sy + 1 < h ? sy + 1 : sy;
        const uint64_t fy = y * h - sy * h2; // weight of row sy1
        const uint64_t gy = (sy + 1) * h2 - y * h; // weight of row sy
        BYTE *dest = out + (size_t)(outStride * y);
        for (uint64_t x = 0; x < w2; x++, dest += 3) {
            const uint64_t sx = x * w / w2;
            const uint64_t sx1 = sx + 1 < w ? sx + 1 : sx;
            const uint64_t fx = x * w - sx * w2; // weight of column sx1
            const uint64_t gx = (sx + 1) * w2 - x * w; // weight of column sx
            const BYTE *p00 = srcBits + srcStride * sy + bytesPerPixel * sx;
            const BYTE *p10 = srcBits + srcStride * sy + bytesPerPixel * sx1;
            const BYTE *p01 = srcBits + srcStride * sy1 + bytesPerPixel * sx;
            const BYTE *p11 = srcBits + srcStride * sy1 + bytesPerPixel * sx1;
            if (bytesPerPixel == 1) {
                // Palette indexes: blend the entries' blue, green and red.
                p00 = table + 4 * (size_t)*p00;
                p10 = table + 4 * (size_t)*p10;
                p01 = table + 4 * (size_t)*p01;
                p11 = table + 4 * (size_t)*p11;
            }
            for (int k = 0; k < 3; k++) {
                const uint64_t upper = Blend(p11[k], fx, p01[k], gx, w2);
                const uint64_t lower = Blend(p10[k], fx, p00[k], gx, w2);
                dest[k] = (BYTE)Blend(upper, fy, lower, gy, h2);
            }
        }
    }
}

// floor(d * f / D) for 0 <= d <= 255, as (d * hi + (d * lo >> 16)) >> 8 with
// hi * 2^16 + lo = ceil(f * 2^24 / D): 16-bit products only. Rounding up
// adds less than 255 / 2^24 to d * f / D, whose fraction is at most
// 1 - 1/R (R the denominator of f / D in lowest terms), so the floor holds
// while 255 * R <= 2^24.
struct Multiplier {
    uint16_t hi, lo;
};

// The pair for the weights f and D - f of a blend divided by D; false where
// the products would not be exact.
bool MakeMultipliers(uint64_t f, uint64_t d, Multiplier *up, Multiplier *down)
{
    if (255 * (d / std::gcd(f, d)) > (UINT64_C(1) << 24))
        return false;
    const uint64_t t = ((f << 24) + d - 1) / d, u = (((d - f) << 24) + d - 1) / d;
    *up = {(uint16_t)(t >> 16), (uint16_t)(t & 0xFFFF)};
    *down = {(uint16_t)(u >> 16), (uint16_t)(u & 0xFFFF)};
    return true;
}

// (upper * f + lower * (D - f)) / D is lower + (upper - lower) * f / D, or
// upper + (lower - upper) * (D - f) / D: a scaled difference that is never
// negative.
inline BYTE BlendByte(unsigned lower, unsigned upper, unsigned upHi, unsigned upLo, unsigned downHi,
                      unsigned downLo)
{
    const bool rising = upper >= lower;
    const unsigned low = rising ? lower : upper;
    const unsigned d = rising ? upper - lower : lower - upper;
    const unsigned hi = rising ? upHi : downHi, lo = rising ? upLo : downLo;
    return (BYTE)(low + ((d * hi + ((d * lo) >> 16)) >> 8));
}

// Multipliers for every byte of a row, or one pair for all of them.
struct RowWeights {
    const uint16_t *upHi, *upLo, *downHi, *downLo; // per byte, or null
    Multiplier up, down;
};

void BlendRowsScalar(const BYTE *lower, const BYTE *upper, BYTE *out, size_t n, const RowWeights &w,
                     size_t from)
{
    if (w.upHi == NULL) {
        for (size_t i = from; i < n; i++)
            out[i] = BlendByte(lower[i], upper[i], w.up.hi, w.up.lo, w.down.hi, w.down.lo);
        return;
    }
    for (size_t i = from; i < n; i++)
        out[i] = BlendByte(lower[i], upper[i], w.upHi[i], w.upLo[i], w.downHi[i], w.downLo[i]);
}

#ifdef RESAMPLER_X86
// Sixteen-bit lanes holding bytes: the same steps as BlendByte.
inline __m128i BlendLanes(__m128i lower, __m128i upper, __m128i upHi, __m128i upLo, __m128i downHi,
                          __m128i downLo)
{
    const __m128i low = _mm_min_epi16(lower, upper);
    const __m128i d = _mm_sub_epi16(_mm_max_epi16(lower, upper), low);
    const __m128i falling = _mm_cmpgt_epi16(lower, upper);
    const __m128i hi = _mm_or_si128(_mm_and_si128(falling, downHi), _mm_andnot_si128(falling, upHi));
    const __m128i lo = _mm_or_si128(_mm_and_si128(falling, downLo), _mm_andnot_si128(falling, upLo));
    const __m128i q = _mm_add_epi16(_mm_mullo_epi16(d, hi), _mm_mulhi_epu16(d, lo));
    return _mm_add_epi16(low, _mm_srli_epi16(q, 8));
}

void BlendRowsSse2(const BYTE *lower, const BYTE *upper, BYTE *out, size_t n, const RowWeights &w)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i upHi = _mm_set1_epi16((short)w.up.hi), upLo = _mm_set1_epi16((short)w.up.lo);
    __m128i downHi = _mm_set1_epi16((short)w.down.hi), downLo = _mm_set1_epi16((short)w.down.lo);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i l = _mm_loadu_si128((const __m128i *)(lower + i));
        const __m128i u = _mm_loadu_si128((const __m128i *)(upper + i));
        __m128i half[2];
        for (int h = 0; h < 2; h++) {
            if (w.upHi != NULL) {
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
    BlendRowsScalar(lower, upper, out, n, w, i);
}

__attribute__((target("avx2"))) inline __m256i BlendLanesAvx2(__m256i lower, __m256i upper,
                                                               __m256i upHi, __m256i upLo,
                                                               __m256i downHi, __m256i downLo)
{
    const __m256i low = _mm256_min_epi16(lower, upper);
    const __m256i d = _mm256_sub_epi16(_mm256_max_epi16(lower, upper), low);
    const __m256i falling = _mm256_cmpgt_epi16(lower, upper);
    const __m256i hi = _mm256_blendv_epi8(upHi, downHi, falling);
    const __m256i lo = _mm256_blendv_epi8(upLo, downLo, falling);
    const __m256i q = _mm256_add_epi16(_mm256_mullo_epi16(d, hi), _mm256_mulhi_epu16(d, lo));
    return _mm256_add_epi16(low, _mm256_srli_epi16(q, 8));
}

__attribute__((target("avx2"))) void BlendRowsAvx2(const BYTE *lower, const BYTE *upper, BYTE *out,
                                                    size_t n, const RowWeights &w)
{
    __m256i upHi = _mm256_set1_epi16((short)w.up.hi), upLo = _mm256_set1_epi16((short)w.up.lo);
    __m256i downHi = _mm256_set1_epi16((short)w.down.hi), downLo = _mm256_set1_epi16((short)w.down.lo);
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i half[2];
        for (int h = 0; h < 2; h++) {
            const size_t at = i + 16 * h;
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
        _mm256_storeu_si256((__m256i *)(out + i), _mm256_permute4x64_epi64(packed, 0xD8));
    }
    BlendRowsSse2(lower + i, upper + i, out + i, n - i,
                  w.upHi == NULL ? w
                                 : RowWeights{w.upHi + i, w.upLo + i, w.downHi + i, w.downLo + i, w.up,
                                              w.down});
}
#endif

typedef void BlendRowsFunction(const BYTE *, const BYTE *, BYTE *, size_t, const RowWeights &);

#ifndef RESAMPLER_X86
void BlendRowsPortable(const BYTE *lower, const BYTE *upper, BYTE *out, size_t n, const RowWeights &w)
{
    BlendRowsScalar(lower, upper, out, n, w, 0);
}
#endif

BlendRowsFunction *ChooseBlendRows()
{
#ifdef RESAMPLER_X86
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? BlendRowsAvx2 : BlendRowsSse2;
#else
    return BlendRowsPortable;
#endif
}

// Every out[i] = (upper[i] * f + lower[i] * (d - f)) / d, for the weights no
// multiplier is exact for.
void BlendRowsDividing(const BYTE *lower, const BYTE *upper, BYTE *out, size_t n, uint64_t f,
                       uint64_t d)
{
    for (size_t i = 0; i < n; i++)
        out[i] = (BYTE)Blend(upper[i], f, lower[i], d - f, d);
}

struct Column {
    uint32_t at0, at1; // byte offsets of columns sx and sx1 in a 24-bit row
    uint32_t weight1;  // of column sx1
};

// What every output row shares: read only while the rows are made.
struct Plan {
    Geometry g;
    const BYTE *srcBits, *table;
    BYTE *out;
    BlendRowsFunction *blendRows;
    // Across, where the width changes.
    Column *columns;
    ULONG quickColumns; // the first columns, whose 4 bytes at at1 lie in the row
    RowWeights across;  // per byte; null where not every column is exact
    // Groups of 8 output bytes whose source bytes lie within 16 from their
    // base: byte shuffles into 16-bit lanes for columns sx and sx1, taken in
    // pairs of groups from the first.
    const uint32_t *groupBase;
    const BYTE *shuffle0, *shuffle1;
    ULONG shufflePairs;
};

// Output bytes from the first across, one by one.
void BlendAcrossBytes(const Plan &p, const BYTE *src, BYTE *into, size_t first)
{
    const RowWeights &w = p.across;
    for (size_t i = first; i < (size_t)p.g.newWidth * 3; i++) {
        const Column &c = p.columns[i / 3];
        const size_t k = i % 3;
        into[i] = BlendByte(src[c.at0 + k], src[c.at1 + k], w.upHi[i], w.upLo[i], w.downHi[i],
                            w.downLo[i]);
    }
}

#ifdef RESAMPLER_X86
// The shuffled pairs of groups of a source row; the bytes made.
__attribute__((target("avx2"))) size_t BlendAcrossShuffledAvx2(const Plan &p, const BYTE *src,
                                                                BYTE *into)
{
    const RowWeights &w = p.across;
    for (size_t group = 0; group < 2 * (size_t)p.shufflePairs; group += 2) {
        const size_t i = 8 * group;
        const __m128i first = _mm_loadu_si128((const __m128i *)(src + p.groupBase[group]));
        const __m128i second = _mm_loadu_si128((const __m128i *)(src + p.groupBase[group + 1]));
        const __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
        const __m256i lower = _mm256_shuffle_epi8(
            both, _mm256_loadu_si256((const __m256i *)(p.shuffle0 + 16 * group)));
        const __m256i upper = _mm256_shuffle_epi8(
            both, _mm256_loadu_si256((const __m256i *)(p.shuffle1 + 16 * group)));
        const __m256i r = BlendLanesAvx2(lower, upper, _mm256_loadu_si256((const __m256i *)(w.upHi + i)),
                                         _mm256_loadu_si256((const __m256i *)(w.upLo + i)),
                                         _mm256_loadu_si256((const __m256i *)(w.downHi + i)),
                                         _mm256_loadu_si256((const __m256i *)(w.downLo + i)));
        // Each half's 8 bytes, side by side.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(r, r), 0x08);
        _mm_storeu_si128((__m128i *)(into + i), _mm256_castsi256_si128(packed));
    }
    return 16 * (size_t)p.shufflePairs;
}
#endif

// Bytes of one output row's width, plus room for 4-byte stores at its end.
size_t RowBuffer(const Geometry &g)
{
    return (size_t)g.newWidth * 3 + 4;
}

// Output rows go in runs of a few pages, taken in turn by the threads making
// them, so that a thread that starts late makes fewer. The block is memory
// files, and faults in one file take turns on its locks: runs taken one after
// another lie in different files, a lane of runs per file.
struct Runs {
    ULONG rowsPerRun, count, lanes, perLane;
    std::atomic<uint64_t> next;
};

// What one thread keeps while it makes rows: two source rows blended across,
// kept while consecutive output rows read them, and its own buffers.
struct Band {
    const Plan *plan;
    Runs *runs;
    BYTE *buffers[2];
    BYTE *expanded, *gathered[2]; // a palette row made 24-bit; columns sx, sx1
    const BYTE *rows[2];
    uint64_t rowOf[2];
};

void ExpandPaletteFrom(const BYTE *indexes, const BYTE *table, ULONG count, BYTE *row, ULONG x)
{
    if (count == 0)
        return;
    for (row += 3 * (size_t)x; x + 1 < count; x++, row += 3)
        memcpy(row, table + 4 * (size_t)indexes[x], 4);
    memcpy(row, table + 4 * (size_t)indexes[count - 1], 3);
}

#ifdef RESAMPLER_X86
inline uint32_t Entry(const BYTE *table, BYTE index)
{
    uint32_t entry;
    memcpy(&entry, table + 4 * (size_t)index, 4);
    return entry;
}

// Eight entries a turn, their fourth bytes dropped by one shuffle, in two
// stores. Writes nothing past the row's 3 * count bytes.
__attribute__((target("avx2"))) void ExpandPaletteAvx2(const BYTE *indexes, const BYTE *table,
                                                        ULONG count, BYTE *row)
{
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1,
                                          2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    ULONG x = 0;
    for (; x + 10 <= count; x += 8) {
        const BYTE *i = indexes + x;
        const __m256i entries = _mm256_setr_epi32(
            (int)Entry(table, i[0]), (int)Entry(table, i[1]), (int)Entry(table, i[2]),
            (int)Entry(table, i[3]), (int)Entry(table, i[4]), (int)Entry(table, i[5]),
            (int)Entry(table, i[6]), (int)Entry(table, i[7]));
        const __m256i packed = _mm256_shuffle_epi8(entries, pack);
        _mm_storeu_si128((__m128i *)(row + 3 * (size_t)x), _mm256_castsi256_si128(packed));
        _mm_storeu_si128((__m128i *)(row + 3 * (size_t)x + 12), _mm256_extracti128_si256(packed, 1));
    }
    ExpandPaletteFrom(indexes, table, count, row, x);
}
#endif

void ExpandPalette(const BYTE *indexes, const BYTE *table, ULONG count, BYTE *row)
{
#ifdef RESAMPLER_X86
    static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    if (avx2) {
        ExpandPaletteAvx2(indexes, table, count, row);
        return;
    }
#endif
    ExpandPaletteFrom(indexes, table, count, row, 0);
}

// Source row sy blended across to the new width: in into, or the source row
// itself where the width stays.
const BYTE *BlendAcross(Band &band, uint64_t sy, BYTE *into)
{
    const Plan &p = *band.plan;
    const Geometry &g = p.g;
    const BYTE *src = p.srcBits + (size_t)g.srcStride * sy;
    // Same width: every column's weight is all on column sx, which is x.
    if (g.newWidth == g.srcWidth) {
        if (g.bytesPerPixel == 3)
            return src;
        ExpandPalette(src, p.table, g.newWidth, into);
        return into;
    }
    if (g.bytesPerPixel == 1) {
        ExpandPalette(src, p.table, g.srcWidth, band.expanded);
        src = band.expanded;
    }
#ifdef RESAMPLER_X86
    if (p.shufflePairs != 0) {
        BlendAcrossBytes(p, src, into, BlendAcrossShuffledAvx2(p, src, into));
        return into;
    }
#endif
    BYTE *a = band.gathered[0], *b = band.gathered[1];
    ULONG x = 0;
    for (; x < p.quickColumns; x++) {
        memcpy(a + 3 * (size_t)x, src + p.columns[x].at0, 4);
        memcpy(b + 3 * (size_t)x, src + p.columns[x].at1, 4);
    }
    for (; x < g.newWidth; x++) {
        memcpy(a + 3 * (size_t)x, src + p.columns[x].at0, 3);
        memcpy(b + 3 * (size_t)x, src + p.columns[x].at1, 3);
    }
    const size_t n = (size_t)g.newWidth * 3;
    if (p.across.upHi != NULL) {
        p.blendRows(a, b, into, n, p.across);
        return into;
    }
    for (size_t i = 0; i < n; i++)
        into[i] = (BYTE)Blend(b[i], p.columns[i / 3].weight1, a[i],
                              g.newWidth - p.columns[i / 3].weight1, g.newWidth);
    return into;
}

// Source row sy blended across, from the two kept unless made again; the
// kept row keep is not given up for it. With into, a row made again goes
// there instead of into a buffer of the band's own.
const BYTE *RowFor(Band &band, uint64_t sy, uint64_t keep, BYTE *into = NULL)
{
    for (int i = 0; i < 2; i++)
        if (band.rowOf[i] == sy)
            return band.rows[i];
    int i = band.rowOf[0] == keep ? 1 : 0;
    if (band.rowOf[1 - i] == UINT64_MAX)
        i = 1 - i;
    band.rows[i] = BlendAcross(band, sy, into != NULL ? into : band.buffers[i]);
    band.rowOf[i] = sy;
    return band.rows[i];
}

// Output rows [first, end).
void MakeRows(Band &band, ULONG first, ULONG end)
{
    const Plan &p = *band.plan;
    const Geometry &g = p.g;
    const uint64_t h = g.srcHeight, h2 = g.newHeight;
    const size_t rowBytes = (size_t)g.newWidth * 3;
    for (uint64_t y = first; y < end; y++) {
        BYTE *dest = p.out + (size_t)g.outStride * y;
        const uint64_t sy = y * h / h2;
        const uint64_t sy1 = sy + 1 < h ? sy + 1 : sy;
        const uint64_t fy = y * h - sy * h2; // weight of row sy1
        if (fy == 0) {
            // The row itself: made straight into its place where it is not kept.
            const BYTE *row = RowFor(band, sy, sy, dest);
            if (row != dest)
                memcpy(dest, row, rowBytes);
        } else {
            const BYTE *lower = RowFor(band, sy, sy1);
            const BYTE *upper = RowFor(band, sy1, sy);
            RowWeights down = {NULL, NULL, NULL, NULL, {0, 0}, {0, 0}};
            if (MakeMultipliers(fy, h2, &down.up, &down.down))
                p.blendRows(lower, upper, dest, rowBytes, down);
            else
                BlendRowsDividing(lower, upper, dest, rowBytes, fy, h2);
        }
    }
}

const size_t kBytesPerRun = size_t(128) << 10;

void PlanRuns(const Geometry &g, Runs &runs)
{
    const size_t rowBytes = g.outStride, bytes = rowBytes * g.newHeight;
    runs.rowsPerRun = rowBytes >= kBytesPerRun ? 1 : (ULONG)(kBytesPerRun / rowBytes);
    runs.count = (ULONG)((g.newHeight + (uint64_t)runs.rowsPerRun - 1) / runs.rowsPerRun);
    const size_t lanes = (bytes + kPmBlockSegment - 1) / kPmBlockSegment;
    runs.lanes = (ULONG)(lanes < runs.count ? lanes : runs.count);
    runs.perLane = (runs.count + runs.lanes - 1) / runs.lanes;
    runs.next.store(0, std::memory_order_relaxed);
}

// The next run's rows; false once every run is taken.
bool TakeRun(Runs &runs, ULONG *first, ULONG *end, ULONG height)
{
    for (;;) {
        const uint64_t turn = runs.next.fetch_add(1, std::memory_order_relaxed);
        if (turn >= (uint64_t)runs.lanes * runs.perLane)
            return false;
        const uint64_t run = turn % runs.lanes * runs.perLane + turn / runs.lanes;
        if (run >= runs.count)
            continue; // the last lane is short
        *first = (ULONG)(run * runs.rowsPerRun);
        *end = (ULONG)(run + 1 == runs.count ? height : (run + 1) * runs.rowsPerRun);
        return true;
    }
}

void MakeBand(Band &band)
{
    ULONG first, end;
    while (TakeRun(*band.runs, &first, &end, band.plan->g.newHeight))
        MakeRows(band, first, end);
}

void MakeBandOf(void *bands, int band)
{
    MakeBand(((Band *)bands)[band]);
}

// The per-column tables of a change of width, in one block at plan.columns;
// false where it cannot be had.
bool PlanAcross(Plan &plan, bool shuffles)
{
    const Geometry &g = plan.g;
    const uint64_t w = g.srcWidth, w2 = g.newWidth, n = w2 * 3, groups = shuffles ? n / 8 : 0;
    void *block = malloc(sizeof(Column) * w2 + sizeof(uint32_t) * groups + 4 * sizeof(uint16_t) * n
                         + 32 * groups);
    if (block == NULL)
        return false;
    plan.columns = (Column *)block;
    uint32_t *groupBase = (uint32_t *)(plan.columns + w2);
    uint16_t *weights = (uint16_t *)(groupBase + groups);
    plan.across = {weights, weights + n, weights + 2 * n, weights + 3 * n, {0, 0}, {0, 0}};
    plan.quickColumns = 0;
    bool exact = true;
    for (uint64_t x = 0; x < w2; x++) {
        const uint64_t sx = x * w / w2;
        const uint64_t sx1 = sx + 1 < w ? sx + 1 : sx;
        Column &c = plan.columns[x];
        c.at0 = (uint32_t)(sx * 3);
        c.at1 = (uint32_t)(sx1 * 3);
        c.weight1 = (uint32_t)(x * w - sx * w2);
        if (sx1 + 1 < w)
            plan.quickColumns = (ULONG)(x + 1);
        Multiplier up, down;
        exact = exact && MakeMultipliers(c.weight1, w2, &up, &down);
        for (int k = 0; exact && k < 3; k++) {
            const size_t i = 3 * x + k;
            weights[i] = up.hi;
            weights[n + i] = up.lo;
            weights[2 * n + i] = down.hi;
            weights[3 * n + i] = down.lo;
        }
    }
    if (!exact) {
        plan.across = {NULL, NULL, NULL, NULL, {0, 0}, {0, 0}};
        return true;
    }
    BYTE *shuffle0 = (BYTE *)(weights + 4 * n), *shuffle1 = shuffle0 + 16 * groups;
    uint64_t quick = 0;
    for (; quick < groups; quick++) {
        const uint32_t base = plan.columns[8 * quick / 3].at0;
        if (base + 16 > 3 * w)
            break;
        bool within = true;
        for (int j = 0; j < 8; j++) {
            const uint64_t i = 8 * quick + j;
            const Column &c = plan.columns[i / 3];
            const uint32_t at0 = c.at0 + i % 3 - base, at1 = c.at1 + i % 3 - base;
            within = within && at1 < 16;
            shuffle0[16 * quick + 2 * j] = (BYTE)at0;
            shuffle1[16 * quick + 2 * j] = (BYTE)at1;
            shuffle0[16 * quick + 2 * j + 1] = shuffle1[16 * quick + 2 * j + 1] = 0x80;
        }
        if (!within)
            break;
        groupBase[quick] = base;
    }
    plan.groupBase = groupBase;
    plan.shuffle0 = shuffle0;
    plan.shuffle1 = shuffle1;
    plan.shufflePairs = (ULONG)(quick / 2);
    return true;
}

// Threads of their own make rows where the picture is large enough to pay
// for them, up to one on every core the process may use.
const size_t kBytesPerThread = size_t(512) << 10;
const int kMostBands = 32;
// Enough for a band's few frames, however the build instruments them.
const size_t kBandStack = size_t(256) << 10;

int BandCount(const Geometry &g, const Runs &runs)
{
    const int most = runs.count < (ULONG)kMostBands ? (int)runs.count : kMostBands;
    return WorkerCount((uint64_t)g.outStride * g.newHeight, kBytesPerThread, most);
}

// The same bytes as ResamplePlain; false, with nothing written, where the
// tables cannot be had.
bool ResampleByRows(const Geometry &g, const BYTE *srcBits, const BYTE *table, BYTE *out)
{
    static BlendRowsFunction *const blendRows = ChooseBlendRows();
    Plan plan = {g,       srcBits, table, out, blendRows, NULL, 0, {NULL, NULL, NULL, NULL, {0, 0}, {0, 0}},
                 NULL,    NULL,    NULL,  0};
#ifdef RESAMPLER_X86
    const bool shuffles = blendRows == BlendRowsAvx2;
#else
    const bool shuffles = false;
#endif
    if (g.newWidth != g.srcWidth && !PlanAcross(plan, shuffles))
        return false;
    Runs runs;
    PlanRuns(g, runs);
    const int count = BandCount(g, runs);
    // Per band: two kept rows and two gathered columns, and a palette row.
    const size_t rowBuffer = RowBuffer(g), expanded = (size_t)g.srcWidth * 3 + 4;
    const size_t perBand = 4 * rowBuffer + expanded;
    Band bands[kMostBands];
    BYTE *buffers = (BYTE *)malloc(perBand * count);
    if (buffers == NULL) {
        free(plan.columns);
        return false;
    }
    for (int i = 0; i < count; i++) {
        BYTE *own = buffers + perBand * i;
        Band &band = bands[i];
        band.plan = &plan;
        band.runs = &runs;
        for (int k = 0; k < 2; k++) {
            band.buffers[k] = own + rowBuffer * k;
            band.gathered[k] = own + rowBuffer * (2 + k);
            band.rows[k] = NULL;
            band.rowOf[k] = UINT64_MAX;
        }
        band.expanded = own + 4 * rowBuffer;
    }
    // Where threads cannot be had, the others, and this one, make their rows.
    RunShares(count, MakeBandOf, bands, kBandStack);
    free(buffers);
    free(plan.columns);
    return true;
}

// Sources of any other depth come out white.
void FillWhite(const Geometry &g, BYTE *out)
{
    for (ULONG y = 0; y < g.newHeight; y++)
        memset(out + (size_t)g.outStride * y, 255, (size_t)g.newWidth * 3);
}
} // namespace

int ResampleAspect(PBITMAPINFO2 *outInfo, PBITMAPINFOHEADER2 outHeader, PBYTE *outBits,
                   const BITMAPINFO2 *srcInfo, const BITMAPINFOHEADER2 *srcHeader,
                   const BYTE *srcBits, ULONG newWidth, ULONG newHeight)
{
    *outInfo = NULL;
    *outBits = NULL;
    SetOutputHeader(outHeader, newWidth, newHeight);

    const ULONG outStride = BitmapStride(24, 1, newWidth);
    const uint64_t outSize = (uint64_t)outStride * newHeight;
    const ULONG srcWidth = srcHeader->cx;
    const ULONG srcHeight = srcHeader->cy;
    const ULONG planes = srcHeader->cPlanes != 0 ? srcHeader->cPlanes : 1;
    const ULONG bitCount = srcHeader->cBitCount != 0 ? srcHeader->cBitCount : 1;
    const ULONG srcStride = BitmapStride(bitCount, planes, srcWidth);
    // An empty output or source has nothing to sample; an unrepresentable
    // size cannot be indexed.
    if (newWidth == 0 || newHeight == 0 || outStride == 0 || outSize > 0xFFFFFFFFu
        || srcWidth == 0 || srcHeight == 0 || srcStride == 0)
        return 0;

    PBITMAPINFO2 info = (PBITMAPINFO2)calloc(1, kInfoBlockSize);
    if (info == NULL)
        return 0;
    SetOutputHeader((BITMAPINFOHEADER2 *)info, newWidth, newHeight);

    // Zero-filled: the row padding is left as it comes.
    BYTE *out = (BYTE *)PmAllocateBlock((size_t)outSize);
    if (out == NULL) {
        free(info);
        return 0;
    }

    // A field of 0 stands for 1 in the stride, but the reader sized the block
    // by the fields as they are: a zero depth comes with no pixel bytes.
    const bool noPixelBytes = srcHeader->cPlanes == 0 || srcHeader->cBitCount == 0;
    const ULONG bytesPerPixel = noPixelBytes ? 0 : (bitCount * planes) / 8;
    const BYTE *table = (const BYTE *)srcInfo + kHeader2Size;
    const Geometry g = {srcWidth, srcHeight, newWidth, newHeight, srcStride, outStride, bytesPerPixel};
    if (bytesPerPixel != 3 && bytesPerPixel != 1)
        FillWhite(g, out);
    else if (!ResampleByRows(g, srcBits, table, out))
        ResamplePlain(g, srcBits, table, out);

    *outInfo = info;
    *outBits = out;
    return 1;
}
