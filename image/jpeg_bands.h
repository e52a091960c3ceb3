// Decoding one baseline JPEG picture with several decompressors at once, each
// on a thread of its own and a band of rows of its own.
#ifndef IMAGE_JPEG_BANDS_H
#define IMAGE_JPEG_BANDS_H

#include "jpeg_band_plan.h"
#include "jpeg_upright_lines.h"
#include "picture_readers.h"

#include <sys/types.h>

struct jpeg_decompress_struct;

// The layout of the picture whose header cinfo has read.
JpegScanLayout JpegScanLayoutOf(const struct jpeg_decompress_struct *cinfo);

// Decodes the picture whose header cinfo has read (and whose entropy-coded
// data starts at dataStart in the file fd, where cinfo's source has read up
// to readEnd) in up to bands bands, each by a decompressor of its own that
// reads the file through fd and prints nothing.
// cinfo itself is not advanced. Returns the number of bands that filled the
// rows, or 0 when a band met a warning or an error, or the picture does not
// divide: the rows then hold nothing of use.
int DecodeJpegBands(const struct jpeg_decompress_struct *cinfo, int fd, off_t dataStart, off_t readEnd,
                    int bands, const JpegRowTarget &target);

// ReadJpegFile with the band count given: 0 chooses as ReadJpegFile does, 1
// is one decompressor, more is that many bands where the picture divides
// into them. *bandsUsed, when asked for, receives how many decompressors gave
// the result (1 also where the bands were given up for one).
int ReadJpegFileInBands(ImageAttributes *attrs, const char *path, PBYTE *bits,
                        PBITMAPINFOHEADER2 header, PBITMAPINFO2 *info, int bands,
                        int *bandsUsed);

#endif
