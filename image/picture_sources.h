// The readers LoadFile chooses from by the file name's suffix, and the resampler
// it stretches non-square pixels with. A document may be given stand-ins.
#ifndef IMAGE_PICTURE_SOURCES_H
#define IMAGE_PICTURE_SOURCES_H

#include "picture_readers.h"

typedef int (*PictureReader)(ImageAttributes *attrs, const char *path, PBYTE *bits,
                             PBITMAPINFOHEADER2 header, PBITMAPINFO2 *info);

typedef int (*AspectResampler)(PBITMAPINFO2 *outInfo, PBITMAPINFOHEADER2 outHeader,
                               PBYTE *outBits, const BITMAPINFO2 *srcInfo,
                               const BITMAPINFOHEADER2 *srcHeader, const BYTE *srcBits,
                               ULONG newWidth, ULONG newHeight);

struct PictureReaderEntry {
    const char *suffix;   // four characters, lower case
    PictureReader reader;
};

#define PICTURE_READER_COUNT 2

struct PictureSources {
    PictureReaderEntry readers[PICTURE_READER_COUNT];
    AspectResampler resampler;
};

// The BMP and JPEG readers and ResampleAspect.
extern const PictureSources pictureSources;

// The reader for the path's last four characters, compared ignoring the case of
// the ASCII letters only; null when none matches or the path is shorter.
PictureReader FindPictureReader(const char *path, const PictureSources &sources = pictureSources);

#endif
