// The resampler's kernels in plain C++, for every processor.
#include "aspect_kernels.h"

void BlendRowsPlain(const BYTE *lower, const BYTE *upper, BYTE *out, size_t n, const RowWeights &w)
{
    BlendRowsFrom(lower, upper, out, n, w, 0);
}

void ExpandPalettePlain(const BYTE *indexes, const BYTE *table, ULONG count, BYTE *row)
{
    ExpandPaletteFrom(indexes, table, count, row, 0);
}
