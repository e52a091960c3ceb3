#include "jpeg_upright_lines.h"

#include <cstring>

namespace {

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
    return OrientationSwapsSides(target.orientation) ? (size_t)kTurnedStripLines * target.width * 3 : 0;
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
    for (ULONG column = 0; column < target.width; column++) {
        const ULONG row = fromBottom ? column : target.width - 1 - column;
        BYTE *out = target.pixels + (size_t)row * target.stride + first;
        const BYTE *in = strip + (size_t)column * 3;
        for (ULONG k = 0; k < count; k++, in += lineBytes)
            memcpy(out + (size_t)(reversed ? count - 1 - k : k) * 3, in, 3);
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
