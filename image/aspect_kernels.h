// The aspect resampler's inner loops: one set of kernels per instruction set,
// the plain set on every processor, and the choice among them.
#ifndef IMAGE_ASPECT_KERNELS_H
#define IMAGE_ASPECT_KERNELS_H

#include "pm_types.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// floor(d * f / D) for 0 <= d <= 255, as (d * hi + (d * lo >> 16)) >> 8 with
// hi * 2^16 + lo = ceil(f * 2^24 / D): 16-bit products only. Rounding up
// adds less than 255 / 2^24 to d * f / D, whose fraction is at most
// 1 - 1/R (R the denominator of f / D in lowest terms), so the floor holds
// while 255 * R <= 2^24.
struct Multiplier {
    uint16_t hi, lo;
};

// Multipliers for every byte of a row, or one pair for all of them.
struct RowWeights {
    const uint16_t *upHi, *upLo, *downHi, *downLo; // per byte, or null
    Multiplier up, down;
};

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

// out[i], for i from from up to n, blended from lower[i] and upper[i].
inline void BlendRowsFrom(const BYTE *lower, const BYTE *upper, BYTE *out, size_t n, const RowWeights &w,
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

// A palette row's entries from x on as 24-bit pixels; each but the last is
// written with its fourth byte, which the next overwrites.
inline void ExpandPaletteFrom(const BYTE *indexes, const BYTE *table, ULONG count, BYTE *row, ULONG x)
{
    if (count == 0)
        return;
    for (row += 3 * (size_t)x; x + 1 < count; x++, row += 3)
        memcpy(row, table + 4 * (size_t)indexes[x], 4);
    memcpy(row, table + 4 * (size_t)indexes[count - 1], 3);
}

// Groups of 8 output bytes whose source bytes lie within 16 from their base:
// byte shuffles into 16-bit lanes for columns sx and sx1, taken in pairs of
// groups from the first.
struct ShuffledGroups {
    const uint32_t *base;
    const BYTE *shuffle0, *shuffle1;
    ULONG pairs;
};

// out[i] of every byte from lower[i] and upper[i] by w.
typedef void BlendRowsKernel(const BYTE *lower, const BYTE *upper, BYTE *out, size_t n, const RowWeights &w);
// A palette row as 3 x count bytes of blue, green, red, no more.
typedef void ExpandPaletteKernel(const BYTE *indexes, const BYTE *table, ULONG count, BYTE *row);
// The first 16 x groups.pairs bytes of a source row blended across by w's
// per-byte multipliers; returns how many it made.
typedef size_t BlendShuffledKernel(const ShuffledGroups &groups, const RowWeights &w, const BYTE *src,
                                   BYTE *into);

struct AspectKernels {
    BlendRowsKernel *blendRows;
    ExpandPaletteKernel *expandPalette;
    BlendShuffledKernel *blendShuffled; // null: rows are not shuffled
};

BlendRowsKernel BlendRowsPlain;
ExpandPaletteKernel ExpandPalettePlain;
#if defined(__x86_64__) || defined(__i386__)
BlendRowsKernel BlendRowsSse2;
BlendRowsKernel BlendRowsAvx2;
ExpandPaletteKernel ExpandPaletteAvx2;
BlendShuffledKernel BlendShuffledAvx2;
#endif

// Every set, fastest first, each with the PmCpuFeatures bits it needs; the
// last, the plain one, needs none.
struct AspectKernelChoice {
    const char *name;
    ULONG needs;
    AspectKernels kernels;
};
extern const AspectKernelChoice kAspectKernelChoices[];
extern const size_t kAspectKernelChoiceCount;

// The first set whose instruction sets are all in features.
const AspectKernels &AspectKernelsFor(ULONG features);

// ResampleAspect with the given kernels.
int ResampleAspectWith(const AspectKernels &kernels, PBITMAPINFO2 *outInfo, PBITMAPINFOHEADER2 outHeader,
                       PBYTE *outBits, const BITMAPINFO2 *srcInfo, const BITMAPINFOHEADER2 *srcHeader,
                       const BYTE *srcBits, ULONG newWidth, ULONG newHeight);

#endif
