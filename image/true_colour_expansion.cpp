// Pictures whose rows the resampler cannot read (packed, masked or run-length
// coded) made into 24-bit rows by the graphics layer's own decoders.
#include "picture_readers.h"

#include "pm_gpi.h"
#include "pm_memory.h"

#include <cstdlib>
#include <cstring>

bool ResamplerReadsRows(const BITMAPINFOHEADER2 *header)
{
    // The depth is counted across planes, so one plane of 24 bits passes, while a 16-bit picture
    // or a run-length coded 8-bit one gives false and has to be expanded first.
    const ULONG depth = (ULONG)header->cPlanes * header->cBitCount;
    return header->ulCompression == BCA_UNCOMP && (depth == 8 || depth == 24);
}

int ExpandToTrueColour(HPS ps, PBITMAPINFO2 outInfo, PBYTE *outBits, const BITMAPINFO2 *srcInfo,
                       const BITMAPINFOHEADER2 *srcHeader, const BYTE *srcBits)
{
    *outBits = NULL;
    const ULONG width = srcHeader->cx;
    const ULONG height = srcHeader->cy;
    const ULONG stride = BitmapStride(24, 1, width);
    const uint64_t size = (uint64_t)stride * height;
    // Zero means the row size did not fit in 32 bits. The height is passed on as a LONG, so it
    // must stay within 31 bits, and the whole block within 32. A width of 3 gives 9 bytes a row,
    // padded to 12.
    if (stride == 0 || height == 0 || height > 0x7FFFFFFF || size > 0xFFFFFFFFu)
        return 0;

    memset(outInfo, 0, sizeof *outInfo);
    outInfo->cbFix = sizeof(BITMAPINFOHEADER2);
    outInfo->cx = width;
    outInfo->cy = height;
    outInfo->cPlanes = 1;
    outInfo->cBitCount = 24;

    const HBITMAP decoded = GpiCreateBitmap(ps, srcHeader, 0, NULL, NULL);
    if (decoded == NULLHANDLE)
        return 0;
    BYTE *rows = NULL;
    const HBITMAP previous = GpiSetBitmap(ps, decoded);
    if (previous != HBM_ERROR) {
        // The rows are allocated after the layer has accepted the source, so a refused format
        // costs no block.
        if (GpiSetBitmapBits(ps, 0, (LONG)height, srcBits, srcInfo) != GPI_ALTERROR)
            rows = (BYTE *)PmAllocateBlock((size_t)size);
        if (rows != NULL && GpiQueryBitmapBits(ps, 0, (LONG)height, rows, outInfo) != (LONG)height) {
            PmFreeBlock(rows);
            rows = NULL;
        }
        // The former bitmap goes back in before the decoded one is deleted, since a bitmap cannot
        // be deleted while it is selected.
        GpiSetBitmap(ps, previous);
    }
    GpiDeleteBitmap(decoded);
    *outBits = rows;
    return rows != NULL ? 1 : 0;
}
