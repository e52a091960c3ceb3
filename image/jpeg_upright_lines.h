// Where a decoded JPEG line goes in the rows of the upright picture, which
// its Exif orientation may turn or mirror.
#ifndef IMAGE_JPEG_UPRIGHT_LINES_H
#define IMAGE_JPEG_UPRIGHT_LINES_H

#include "exif_orientation.h"
#include "pm_types.h"

#include <cstddef>

// Where a decompressor's output lines go: the bottom-up rows of blue, green,
// red pixels of the upright picture, each padded with zeros to the stride.
struct JpegRowTarget {
    BYTE *pixels;
    ULONG width; // of the picture as decoded, before it is turned
    ULONG height;
    ULONG stride; // of the upright picture's rows
    int components; // of the library's output
    bool direct; // the library writes blue, green, red (grey replicated) itself
    bool invertedCmyk;
    int orientation; // kExifTopLeft to kExifLeftBottom
};

// Decoded lines turned into columns are gathered this many at a time.
const ULONG kTurnedStripLines = 16;

// The bytes of the strip that lines turned into columns are gathered in
// first: 0 where lines stay rows.
size_t TurnedStripBytes(const JpegRowTarget &target);

// The upright row that a decoded line becomes, where lines stay rows.
BYTE *UprightRowOf(const JpegRowTarget &target, ULONG line);

// Whether a line that stays a row runs right to left in it.
bool LinesMirrored(const JpegRowTarget &target);

// Reverses the order of a row's pixels.
void MirrorPixels(BYTE *row, ULONG width);

// Writes count decoded lines, from line on, gathered in the strip one after
// another (3 x width bytes each), into their upright columns.
void PlaceTurnedLines(const JpegRowTarget &target, ULONG line, ULONG count, const BYTE *strip);

// Zeroes the places of the decoded lines from to to (not included).
void ClearLines(const JpegRowTarget &target, ULONG from, ULONG to);

#endif
