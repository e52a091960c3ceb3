// Finding a JPEG file's markers without the library: the frame header's
// height field, and the restart markers in the entropy-coded data.
#ifndef IMAGE_JPEG_MARKERS_H
#define IMAGE_JPEG_MARKERS_H

#include "pm_types.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// An offset that is not there.
const off_t kNoOffset = -1;

// A buffer for reading a file's entropy-coded data in large pieces, of the
// size given back in *size, and no larger than a read of most bytes needs;
// null when no such buffer can be had.
BYTE *NewJpegReadBuffer(uint64_t most, size_t *size);

// Walks entropy-coded bytes from p to end: calls onMarker(code, after) for
// each marker, after pointing just past its code, leaving out stuffed zeros
// and fill bytes. *afterFF carries a 0xFF that ends one piece into the next.
// Stops at the marker where onMarker returns false.
template <typename OnMarker>
inline void WalkJpegMarkers(BYTE *p, BYTE *end, bool *afterFF, OnMarker onMarker)
{
    while (p < end) {
        if (!*afterFF) {
            p = (BYTE *)memchr(p, 0xFF, (size_t)(end - p));
            if (p == NULL)
                return;
            p++;
            *afterFF = true;
            continue;
        }
        const BYTE code = *p++;
        if (code == 0xFF)
            continue;
        *afterFF = false;
        if (code != 0 && !onMarker(code, p))
            return;
    }
}

inline bool IsRestartMarker(int code)
{
    return code >= 0xD0 && code <= 0xD7;
}

// The file offset of the frame header's height field, found by walking the
// header's marker segments as the library does; kNoOffset unless the walk
// ends with the scan header just before dataStart.
off_t FindFrameHeight(int fd, off_t dataStart);

// Walks the entropy-coded data from dataStart to the marker that ends it.
// For each of the wanted segments (in rising order, never 0) gives the file
// offset just after the restart marker that opens it, and gives where the
// data ends. False unless the first expected markers are all there, numbered
// as the library expects.
bool FindRestarts(int fd, off_t dataStart, uint64_t expected, const uint64_t *wanted, int count,
                  off_t *resumeAt, off_t *dataEnd);

#endif
