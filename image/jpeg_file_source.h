// The one decompressor's source: the library's own over the file, which
// skips by seeking and takes the picture's orientation from its first Exif
// block.
#ifndef IMAGE_JPEG_FILE_SOURCE_H
#define IMAGE_JPEG_FILE_SOURCE_H

#include "pm_types.h"

#include <sys/types.h>

#include <cstdio>

#include <jpeglib.h>

// What the source's callbacks reach through the decompressor's client_data.
struct JpegFileSource {
    FILE *stream;
    bool exifSeen;
    int orientation; // kExifNone until an Exif block gives one
};

// Makes the source over source->stream cinfo's, created and not yet read.
void AttachJpegFileSource(j_decompress_ptr cinfo, JpegFileSource *source);

// Where the entropy-coded data after the header begins in the file, or -1.
off_t JpegDataStart(j_decompress_ptr cinfo, FILE *stream);

#endif
