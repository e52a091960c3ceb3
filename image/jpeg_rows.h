// Reading a started decompressor's lines into the rows of the upright
// picture.
#ifndef IMAGE_JPEG_ROWS_H
#define IMAGE_JPEG_ROWS_H

#include "jpeg_upright_lines.h"

struct jpeg_decompress_struct;

// Reads the lines of a started decompressor into their rows until the picture
// line end or the decompressor's last line. The decompressor's line 0 is the
// picture line origin; lines above keepFrom are read into scratch (one line of
// the library's output) and dropped, as are CMYK lines, converted from there.
// Lines that the target turns into columns are gathered in strip, of
// TurnedStripBytes. Returns the picture line reached.
ULONG ReadJpegLines(struct jpeg_decompress_struct *cinfo, const JpegRowTarget &target,
                    ULONG origin, ULONG keepFrom, ULONG end, BYTE *scratch, BYTE *strip);

#endif
