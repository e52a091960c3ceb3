// A decompression object of the library that its holder destroys, with the
// error manager that returns from the library's errors to a recovery point.
#ifndef IMAGE_JPEG_DECOMPRESSOR_H
#define IMAGE_JPEG_DECOMPRESSOR_H

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

enum JpegMessages {
    kJpegMessagesPrinted, // an error's message and the first warning go to stderr
    kJpegMessagesSilent, // nothing is printed; a warning is an error unless allowed
};

struct JpegErrors {
    struct jpeg_error_mgr pub; // first, so that cinfo->err reaches the whole record
    // Set with setjmp in the function that talks to the library; no object
    // with a destructor may live between it and the library.
    jmp_buf recovery;
    bool warningsAllowed; // silent messages only
};

struct JpegDecompressor {
    struct jpeg_decompress_struct cinfo; // created with jpeg_create_decompress once recovery is set
    JpegErrors errors;

    explicit JpegDecompressor(JpegMessages messages);
    ~JpegDecompressor();
    JpegDecompressor(const JpegDecompressor &) = delete;
    JpegDecompressor &operator=(const JpegDecompressor &) = delete;
};

// The memory the library is given for one decompressor: what the frame its
// header declares needs.
long JpegLibraryMemoryFor(const struct jpeg_decompress_struct *cinfo);

#endif
