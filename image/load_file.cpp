// Reading a picture file into the document's bitmap: the reader chosen by the
// suffix, the correction of non-square pixels and the installation.
#include "image_document.h"
#include "load_failure.h"
#include "picture_file.h"
#include "picture_sources.h"

#include "pm_memory.h"

#include <cstdlib>
#include <cstring>

PictureReaderEntry pictureReaders[PICTURE_READER_COUNT] = {
    {".bmp", ReadBmpFile},
    {".jpg", ReadJpegFile},
};

AspectResampler aspectResampler = ResampleAspect;

// Locale-independent on purpose: only A to Z fold.
static char FoldAsciiLetter(char c)
{
    if (c >= 'A' && c <= 'Z')
        return (char)(c - 'A' + 'a');
    return c;
}

PictureReader FindPictureReader(const char *path)
{
    size_t length = strlen(path);
    if (length < 4)
        return nullptr;
    const char *suffix = path + length - 4;

    for (const PictureReaderEntry &entry : pictureReaders) {
        bool same = true;
        for (int i = 0; i < 4 && same; ++i)
            same = FoldAsciiLetter(suffix[i]) == FoldAsciiLetter(entry.suffix[i]);
        if (same)
            return entry.reader;
    }
    return nullptr;
}

// Resamples the reader's picture to square pixels at newWidth x newHeight.
// Rows the resampler cannot read are decoded to 24 bits first; the reader's
// blocks are then no longer needed, and go (leaving *bits and *info null)
// before the output is made.
static bool ResampleToSquare(HPS ps, const BITMAPINFOHEADER2 *header, PBYTE *bits,
                             PBITMAPINFO2 *info, ULONG newWidth, ULONG newHeight,
                             PBITMAPINFOHEADER2 outHeader, PBYTE *outBits, PBITMAPINFO2 *outInfo)
{
    const BITMAPINFO2 *srcInfo = *info;
    const BITMAPINFOHEADER2 *srcHeader = header;
    const BYTE *srcBits = *bits;
    BITMAPINFO2 trueColourInfo;
    PBYTE trueColourBits = nullptr;
    bool readable = true;
    if (!ResamplerReadsRows(header)) {
        readable = ExpandToTrueColour(ps, &trueColourInfo, &trueColourBits, *info, header, *bits) == 1;
        PmFreeBlock(*bits);
        free(*info);
        *bits = nullptr;
        *info = nullptr;
        srcInfo = &trueColourInfo;
        srcHeader = (const BITMAPINFOHEADER2 *)&trueColourInfo;
        srcBits = trueColourBits;
    }
    const bool resampled = readable
        && aspectResampler(outInfo, outHeader, outBits, srcInfo, srcHeader, srcBits, newWidth,
                           newHeight) == 1;
    PmFreeBlock(trueColourBits);
    return resampled;
}

void ImageDocument::LoadFile(const char *filePath)
{
    loadFailure = LOAD_FAILURE_NONE;
    if (pictureBitmap != NULLHANDLE)
        GpiDeleteBitmap(GpiSetBitmap(picturePs, NULLHANDLE));

    PictureReader reader = filePath != nullptr ? FindPictureReader(filePath) : nullptr;
    if (reader != nullptr) {
        ImageAttributes attrs;
        memset(&attrs, 0, sizeof attrs);
        BITMAPINFOHEADER2 header;
        memset(&header, 0, sizeof header);
        PBYTE bits = nullptr;
        PBITMAPINFO2 info = nullptr;

        if (reader(&attrs, filePath, &bits, &header, &info) == 1) {
            // Worked out apart from the document's fields, so that a failed
            // resample can leave them as an unreadable file would.
            ULONG newWidth = attrs.width;
            ULONG newHeight = attrs.height;
            ULONG xRes = attrs.xResolution;
            ULONG yRes = attrs.yResolution;
            if (xRes == 0 || yRes == 0) {
                xRes = 1;
                yRes = 1;
            }
            if (yRes > xRes)
                newWidth = yRes * newWidth / xRes;
            else if (yRes < xRes)
                newHeight = xRes * newHeight / yRes;

            // Resolutions far apart would stretch a small picture into an
            // enormous one.
            const bool fits = (uint64_t)newWidth * newHeight <= kMaxPicturePixels;
            const bool square = xRes == yRes;
            BITMAPINFOHEADER2 outHeader;
            PBITMAPINFO2 outInfo = nullptr;
            PBYTE outBits = nullptr;
            const bool installed = fits
                && (square || ResampleToSquare(picturePs, &header, &bits, &info, newWidth, newHeight,
                                               &outHeader, &outBits, &outInfo));
            if (installed) {
                pictureBitmap = GpiCreateBitmap(picturePs, square ? &header : &outHeader, 0, nullptr,
                                                nullptr);
                GpiSetBitmap(picturePs, pictureBitmap);
                GpiSetBitmapBits(picturePs, 0, (LONG)newHeight, square ? bits : outBits,
                                 square ? info : outInfo);
            }
            PmFreeBlock(outBits);
            free(outInfo);
            PmFreeBlock(bits);
            free(info);

            if (installed) {
                width = newWidth;
                height = newHeight;
                xResolution = xRes;
                yResolution = yRes;
                planes = attrs.planes;
                bitCount = attrs.bitCount;
                return;
            }
        }
    }

    if (filePath != nullptr) {
        loadFailure = FileLoadFailure(filePath);
        if (loadFailure == LOAD_FAILURE_NONE)
            loadFailure = reader == nullptr ? LOAD_FAILURE_NOT_BY_NAME : LOAD_FAILURE_DAMAGED;
    }

    BITMAPINFOHEADER2 fallback;
    memset(&fallback, 0, sizeof fallback);
    fallback.cbFix = sizeof fallback;
    fallback.cx = width;
    fallback.cy = height;
    fallback.cPlanes = planes;
    fallback.cBitCount = bitCount;
    pictureBitmap = GpiCreateBitmap(picturePs, &fallback, 0, nullptr, nullptr);
    GpiSetBitmap(picturePs, pictureBitmap);
}
