// Where a band's decompressor takes its bytes: the file's header, then the
// entropy-coded data from the restart marker above its band on, made to look
// to the library like a whole file of the rows below.
#ifndef IMAGE_JPEG_BAND_SOURCE_H
#define IMAGE_JPEG_BAND_SOURCE_H

#include "pm_types.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

// Which bytes of the file a band reads, and what it changes in them.
struct JpegBandReads {
    int fd;
    off_t headerEnd; // the header is the file up to here
    off_t resumeAt; // then the file from here on
    off_t pieceEnd; // where the one decompressor's first piece after its header ends
    off_t heightAt; // kNoOffset, or where the frame's height is rewritten to height
    UINT16 height;
    int renumberBy; // restart markers before renumberEnd are numbered this much lower
    off_t renumberEnd;
};

struct JpegBandSource {
    struct jpeg_source_mgr pub; // first, so that cinfo->src reaches the whole record
    JpegBandReads reads;
    off_t position; // of the next byte the file gives
    bool resumed;
    bool started;
    bool afterFF;
    JOCTET *buffer; // the caller's, of bufferSize bytes
    size_t bufferSize;
    off_t heldAt; // the file offset of buffer[0]
    size_t held, handed; // bytes read into the buffer, and handed to the library
};

// Makes the source, whose buffer is set, cinfo's.
void AttachJpegBandSource(j_decompress_ptr cinfo, JpegBandSource *source, const JpegBandReads &reads);

#endif
