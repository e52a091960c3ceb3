// The picture readers and the aspect resampler.
//
// A reader fills attrs, the caller's 64-byte header and two blocks: the pixel
// rows (bottom row first, each padded to a multiple of 4 bytes), from
// PmAllocateBlock, and a BITMAPINFO2 (the header followed by the colour
// table) from the C heap. It returns 1 on success, when the caller owns both
// blocks and releases the rows with PmFreeBlock and the info with free(); on 0
// it has released everything it allocated and the outputs are not to be used.
// The rows' block comes zero-filled: a reader leaves alone what it does not
// write.
#ifndef IMAGE_PICTURE_READERS_H
#define IMAGE_PICTURE_READERS_H

#include "pm_types.h"

#include <cstdio>

// The size of the info header as readers hand it over: every form a file
// holds is rewritten to this one.
const ULONG kHeader2Size = 64;

struct ImageAttributes {
    ULONG width;
    ULONG height;
    ULONG xResolution;
    ULONG yResolution;
    USHORT planes;
    USHORT bitCount;
};

int ReadBmpFile(ImageAttributes *attrs, const char *path, PBYTE *bits,
                PBITMAPINFOHEADER2 header, PBITMAPINFO2 *info);

int ReadJpegFile(ImageAttributes *attrs, const char *path, PBYTE *bits,
                 PBITMAPINFOHEADER2 header, PBITMAPINFO2 *info);

// Makes a 24-bit copy of the source at newWidth x newHeight by bilinear
// interpolation. Returns 1 with both output blocks allocated (the caller
// releases the rows with PmFreeBlock, the info with free()), or 0 when an
// allocation failed, with nothing allocated.
int ResampleAspect(PBITMAPINFO2 *outInfo, PBITMAPINFOHEADER2 outHeader, PBYTE *outBits,
                   const BITMAPINFO2 *srcInfo, const BITMAPINFOHEADER2 *srcHeader,
                   const BYTE *srcBits, ULONG newWidth, ULONG newHeight);

// Whether ResampleAspect reads the source's rows itself: uncompressed, at 8 or
// 24 bits per pixel. Any other source is first made true-colour by
// ExpandToTrueColour.
bool ResamplerReadsRows(const BITMAPINFOHEADER2 *header);

// Decodes the source into 24-bit rows through a bitmap of the source's format,
// selected into ps while it lives; ps's own bitmap is selected again after. Fills
// outInfo (the header of the rows, no colour table) and returns 1 with the
// rows in *outBits, for the caller to release with PmFreeBlock; 0, with nothing allocated, when
// the layer does not know the format or memory runs out.
int ExpandToTrueColour(HPS ps, PBITMAPINFO2 outInfo, PBYTE *outBits, const BITMAPINFO2 *srcInfo,
                       const BITMAPINFOHEADER2 *srcHeader, const BYTE *srcBits);

// Row size in bytes, padded to a multiple of 4, for cx pixels of the given depth;
// 0 when it does not fit in 32 bits.
ULONG BitmapStride(ULONG bitCount, ULONG planes, ULONG cx);

#endif
