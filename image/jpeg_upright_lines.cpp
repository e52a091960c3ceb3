#include "jpeg_upright_lines.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// A full strip's columns: each one's pixels, from the first line or from the
// last, into one upright row. Eight pixels at a time are read as four bytes
// each and packed into three words, so that the row is written with a few
// wide stores rather than two small ones a pixel, which the wide reads of
// a gathering buffer would have to wait for.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
const bool kPackedColumns = true;

inline uint64_t PixelAt(const BYTE *p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v & 0xFFFFFF;
}

// Eight pixels as three words, each stored on its own: a wider store of
// words put together in memory would wait for them.
inline void PutEight(BYTE *out, uint64_t p0, uint64_t p1, uint64_t p2, uint64_t p3, uint64_t p4, uint64_t p5,
                     uint64_t p6, uint64_t p7)
{
    const uint64_t first = p0 | p1 << 24 | p2 << 48;
    const uint64_t second = p2 >> 16 | p3 << 8 | p4 << 32 | p5 << 56;
    const uint64_t third = p5 >> 8 | p6 << 16 | p7 << 40;
    memcpy(out, &first, 8);
    memcpy(out + 8, &second, 8);
    memcpy(out + 16, &third, 8);
}

// Columns of a full strip, columnStep bytes apart, into rows one after
// another.
template <bool reversed>
void PlaceFullColumns(BYTE *out, size_t stride, const BYTE *in, ptrdiff_t columnStep, ULONG rows,
                      size_t lineBytes)
{
    const ptrdiff_t step = reversed ? -(ptrdiff_t)lineBytes : (ptrdiff_t)lineBytes;
    if (reversed)
        in += (kTurnedStripLines - 1) * lineBytes;
    for (ULONG r = 0; r < rows; r++, out += stride, in += columnStep) {
        const BYTE *p = in;
        for (ULONG group = 0; group < kTurnedStripLines; group += 8, p += 8 * step)
            PutEight(out + group * 3, PixelAt(p), PixelAt(p + step), PixelAt(p + 2 * step), PixelAt(p + 3 * step),
                     PixelAt(p + 4 * step), PixelAt(p + 5 * step), PixelAt(p + 6 * step), PixelAt(p + 7 * step));
    }
}

#else
const bool kPackedColumns = false;

template <bool reversed>
void PlaceFullColumns(BYTE *, size_t, const BYTE *, ptrdiff_t, ULONG, size_t)
{
}
#endif
static_assert(kTurnedStripLines % 8 == 0, "a full column is packed eight pixels at a time");

// A decoded line becomes the upright column of its own number (lines read
// left to right) or of the last column down (right to left).
bool ColumnsReversed(int orientation)
{
    return orientation == kExifRightTop || orientation == kExifRightBottom;
}

// A decoded column becomes an upright row counted from the bottom of the
// buffer, which is the upright picture's bottom row, or from its top.
bool ColumnsFromBottom(int orientation)
{
    return orientation == kExifRightBottom || orientation == kExifLeftBottom;
}

} // namespace

size_t TurnedStripBytes(const JpegRowTarget &target)
{
    // A byte to spare, for the last pixel read as four bytes.
    return OrientationSwapsSides(target.orientation) ? (size_t)kTurnedStripLines * target.width * 3 + 1 : 0;
}

BYTE *UprightRowOf(const JpegRowTarget &target, ULONG line)
{
    const bool upsideDown = target.orientation == kExifBottomRight || target.orientation == kExifBottomLeft;
    const ULONG row = upsideDown ? line : target.height - 1 - line;
    return target.pixels + (size_t)row * target.stride;
}

bool LinesMirrored(const JpegRowTarget &target)
{
    return target.orientation == kExifTopRight || target.orientation == kExifBottomRight;
}

void MirrorPixels(BYTE *row, ULONG width)
{
    BYTE *left = row;
    BYTE *right = row + (size_t)(width - 1) * 3;
    for (; left < right; left += 3, right -= 3) {
        BYTE pixel[3];
        memcpy(pixel, left, 3);
        memcpy(left, right, 3);
        memcpy(right, pixel, 3);
    }
}

void PlaceTurnedLines(const JpegRowTarget &target, ULONG line, ULONG count, const BYTE *strip)
{
    const size_t lineBytes = (size_t)target.width * 3;
    const bool reversed = ColumnsReversed(target.orientation);
    const bool fromBottom = ColumnsFromBottom(target.orientation);
    const size_t first = (size_t)(reversed ? target.height - line - count : line) * 3;
    // The rows are written upwards, which memory takes faster than downwards,
    // the strip's columns in whichever order that gives.
    const ptrdiff_t columnStep = fromBottom ? 3 : -3;
    // Every strip writes to every row. Bands start at rows as far apart as
    // their lines, so that they fault in pages of different memory files
    // rather than all wait on the same ones.
    const ULONG start = (ULONG)((uint64_t)line * target.width / target.height);
    const ULONG runs[2][2] = {{start, target.width}, {0, start}};
    for (const ULONG *run : runs) {
        const ULONG rows = run[1] - run[0];
        BYTE *out = target.pixels + (size_t)run[0] * target.stride + first;
        const BYTE *in = strip + (size_t)(fromBottom ? run[0] : target.width - 1 - run[0]) * 3;
        if (kPackedColumns && count == kTurnedStripLines && reversed) {
            PlaceFullColumns<true>(out, target.stride, in, columnStep, rows, lineBytes);
            continue;
        }
        if (kPackedColumns && count == kTurnedStripLines) {
            PlaceFullColumns<false>(out, target.stride, in, columnStep, rows, lineBytes);
            continue;
        }
        for (ULONG r = 0; r < rows; r++, out += target.stride, in += columnStep)
            for (ULONG k = 0; k < count; k++)
                memcpy(out + (size_t)(reversed ? count - 1 - k : k) * 3, in + k * lineBytes, 3);
    }
}

void ClearLines(const JpegRowTarget &target, ULONG from, ULONG to)
{
    if (from >= to)
        return;
    if (!OrientationSwapsSides(target.orientation)) {
        for (ULONG line = from; line < to; line++)
            memset(UprightRowOf(target, line), 0, target.stride);
        return;
    }
    const size_t first = (size_t)(ColumnsReversed(target.orientation) ? target.height - to : from) * 3;
    for (ULONG row = 0; row < target.width; row++)
        memset(target.pixels + (size_t)row * target.stride + first, 0, (size_t)(to - from) * 3);
}
