// Reading a picture file into the document's bitmap: the reader chosen by the
// suffix, the correction of non-square pixels and the installation.
#include "image_document.h"
#include "load_failure.h"
#include "picture_file.h"
#include "picture_sources.h"

#include "pm_memory.h"

#include <cstdlib>
#include <cstring>

const PictureSources pictureSources = {
    {
        {".bmp", ReadBmpFile},
        {".jpg", ReadJpegFile},
    },
    ResampleAspect,
};

// Locale-independent on purpose: only A to Z fold.
static char FoldAsciiLetter(char c)
{
    if (c >= 'A' && c <= 'Z')
        return (char)(c - 'A' + 'a');
    return c;
}

PictureReader FindPictureReader(const char *path, const PictureSources &sources)
{
    size_t length = strlen(path);
    if (length < 4)
        return nullptr;
    const char *suffix = path + length - 4;

    for (const PictureReaderEntry &entry : sources.readers) {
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
static bool ResampleToSquare(AspectResampler resampler, HPS ps, const BITMAPINFOHEADER2 *header,
                             PBYTE *bits, PBITMAPINFO2 *info, ULONG newWidth, ULONG newHeight,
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
        && resampler(outInfo, outHeader, outBits, srcInfo, srcHeader, srcBits, newWidth,
                     newHeight) == 1;
    PmFreeBlock(trueColourBits);
    return resampled;
}

// The size a picture takes once its pixels are square, and the resolutions the
// document keeps for it: a file that gives none has square pixels. Only one
// side grows, by the ratio of the resolutions, truncated.
struct SquarePixels {
    ULONG width;
    ULONG height;
    ULONG xResolution;
    ULONG yResolution;
};

static SquarePixels SquarePixelsOf(const ImageAttributes &attrs)
{
    SquarePixels square = {attrs.width, attrs.height, attrs.xResolution, attrs.yResolution};
    if (square.xResolution == 0 || square.yResolution == 0) {
        square.xResolution = 1;
        square.yResolution = 1;
    }
    if (square.yResolution > square.xResolution)
        square.width = square.yResolution * square.width / square.xResolution;
    else if (square.yResolution < square.xResolution)
        square.height = square.xResolution * square.height / square.yResolution;
    return square;
}

// Reads the file with the reader and installs its picture, resampled when its
// pixels are not square. False when that failed, with the document's
// attributes as they were; the reader's blocks are released either way.
static bool InstallRead(ImageDocument &doc, PictureReader reader, const char *filePath)
{
    ImageAttributes attrs;
    memset(&attrs, 0, sizeof attrs);
    BITMAPINFOHEADER2 header;
    memset(&header, 0, sizeof header);
    PBYTE bits = nullptr;
    PBITMAPINFO2 info = nullptr;
    if (reader(&attrs, filePath, &bits, &header, &info) != 1)
        return false;

    const SquarePixels square = SquarePixelsOf(attrs);
    // Resolutions far apart would stretch a small picture into an enormous one.
    const bool fits = (uint64_t)square.width * square.height <= kMaxPicturePixels;
    const bool asRead = square.xResolution == square.yResolution;
    BITMAPINFOHEADER2 outHeader;
    PBITMAPINFO2 outInfo = nullptr;
    PBYTE outBits = nullptr;
    const bool installed = fits
        && (asRead || ResampleToSquare(doc.sources->resampler, doc.picturePs, &header, &bits, &info,
                                       square.width, square.height, &outHeader, &outBits, &outInfo));
    if (installed) {
        doc.pictureBitmap = GpiCreateBitmap(doc.picturePs, asRead ? &header : &outHeader, 0,
                                            nullptr, nullptr);
        GpiSetBitmap(doc.picturePs, doc.pictureBitmap);
        GpiSetBitmapBits(doc.picturePs, 0, (LONG)square.height, asRead ? bits : outBits,
                         asRead ? info : outInfo);
    }
    PmFreeBlock(outBits);
    free(outInfo);
    PmFreeBlock(bits);
    free(info);
    if (!installed)
        return false;

    doc.width = square.width;
    doc.height = square.height;
    doc.xResolution = square.xResolution;
    doc.yResolution = square.yResolution;
    doc.planes = attrs.planes;
    doc.bitCount = attrs.bitCount;
    return true;
}

void ImageDocument::LoadFile(const char *filePath)
{
    loadFailure = LOAD_FAILURE_NONE;
    if (pictureBitmap != NULLHANDLE)
        GpiDeleteBitmap(GpiSetBitmap(picturePs, NULLHANDLE));

    PictureReader reader = filePath != nullptr ? FindPictureReader(filePath, *sources) : nullptr;
    if (reader != nullptr && InstallRead(*this, reader, filePath))
        return;

    if (filePath != nullptr) {
        loadFailure = FileLoadFailure(filePath);
        if (loadFailure == LOAD_FAILURE_NONE)
            loadFailure = reader == nullptr ? LOAD_FAILURE_NOT_BY_NAME : LOAD_FAILURE_DAMAGED;
    }

    // An unset bitmap of the attributes kept from the picture before.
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
