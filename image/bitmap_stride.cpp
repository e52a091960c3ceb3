// Row size of a bitmap row as the bitmap calls expect it.
#include "picture_readers.h"

ULONG BitmapStride(ULONG bitCount, ULONG planes, ULONG cx)
{
    // Formed in 64 bits so that a wide picture cannot wrap into a small,
    // plausible-looking stride. Widths whose bit count could overflow even
    // 64 bits have a stride far beyond 32 bits anyway.
    const uint64_t depth = (uint64_t)bitCount * planes;
    if (depth != 0 && cx > UINT64_C(0xFFFFFFFF) * 8 / depth)
        return 0;
    uint64_t stride = (depth * cx + 7) / 8;
    stride = (stride + 3) & ~(uint64_t)3;
    if (stride > 0xFFFFFFFFu)
        return 0;
    return (ULONG)stride;
}
