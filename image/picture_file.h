// Opening a picture file for reading, and the size limit both readers apply.
#ifndef IMAGE_PICTURE_FILE_H
#define IMAGE_PICTURE_FILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The largest picture a reader accepts, in pixels: the display keeps 4 bytes a
// pixel, so this is a 1 GiB bitmap. Larger claims are refused before any pixel
// block is allocated.
const uint64_t kMaxPicturePixels = UINT64_C(1) << 28;

// Opens path for reading only when it names a regular file: a FIFO, a device
// or a directory gives -1, without blocking in the open.
int OpenPictureDescriptor(const char *path);

// The same as a binary stream, or null.
FILE *OpenPictureFile(const char *path);

#endif
