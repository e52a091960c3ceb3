/*
 * Finds file offsets with pread, which leaves the descriptor's own position alone. In the header a
 * small cursor goes from segment to segment by their lengths; in the entropy-coded data large
 * pieces go through WalkJpegMarkers, with a flag carrying a marker split between two reads. Either
 * search refuses when the bytes do not fit what its caller expects.
 */
#include "jpeg_markers.h"

#include <unistd.h>

#include <cstdlib>
#include <new>

namespace {

// The library's faster entropy decoder runs only while a few kilobytes are
// buffered, so the more a read brings, the more of the data it decodes; the
// smaller buffer is for when the larger cannot be had.
const size_t kReadBufferSize = (size_t)256 << 10;
const size_t kSmallReadBufferSize = (size_t)16 << 10;

// Reads a file from an offset through a buffer, a byte at a time.
struct FileCursor {
    int fd;
    off_t offset; // of buffer[0]
    size_t held;
    size_t at;
    BYTE buffer[4096];

    int Next()
    {
        if (at == held) {
            // The last piece is used up, so offset moves past it; after a failed read held is 0
            // and a further call tries the same offset.
            offset += (off_t)held;
            const ssize_t got = pread(fd, buffer, sizeof buffer, offset);
            held = got > 0 ? (size_t)got : 0;
            at = 0;
            if (held == 0)
                return -1;
        }
        return buffer[at++];
    }
    off_t Position() const { return offset + (off_t)at; }
    void Skip(off_t count)
    {
        const off_t to = Position() + count;
        offset = to;
        // Emptying the buffer makes Next() read at the new offset, keeping offset that of
        // buffer[0].
        held = at = 0;
    }
};

// C4, C8 and CC lie in the frame headers' range but are not frame headers.
bool IsFrameMarker(int code)
{
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// FindFrameHeight's walk over the header's segments.
off_t WalkToFrameHeight(FileCursor *cursor, off_t dataStart)
{
    if (cursor->Next() != 0xFF || cursor->Next() != 0xD8)
        return kNoOffset;
    off_t height = kNoOffset;
    for (;;) {
        int code;
        do
            code = cursor->Next();
        while (code >= 0 && code != 0xFF);
        do
            code = cursor->Next();
        while (code == 0xFF);
        if (code < 0 || code == 0xD8 || code == 0xD9 || code == 0)
            return kNoOffset;
        // These markers stand alone, with no length after them.
        if (code == 0x01 || IsRestartMarker(code))
            continue;
        const int high = cursor->Next();
        const int low = cursor->Next();
        if (low < 0 || high < 0 || (high << 8 | low) < 2)
            return kNoOffset;
        const off_t length = (off_t)(high << 8 | low) - 2;
        if (IsFrameMarker(code)) {
            if (height != kNoOffset)
                return kNoOffset;
            // One byte of sample precision comes first: for a marker at offset 100 the length is
            // at 102, Position() is 104 and the height is at 105.
            height = cursor->Position() + 1;
        }
        if (code == 0xDA)
            return cursor->Position() + length == dataStart ? height : kNoOffset;
        cursor->Skip(length);
    }
}

} // namespace

BYTE *NewJpegReadBuffer(uint64_t most, size_t *size)
{
    // Room at least for the end marker a source makes up where the file ends.
    const uint64_t needed = most < 2 ? 2 : most;
    *size = needed < kReadBufferSize ? (size_t)needed : kReadBufferSize;
    BYTE *buffer = (BYTE *)malloc(*size);
    if (buffer == NULL && *size > kSmallReadBufferSize) {
        *size = kSmallReadBufferSize;
        buffer = (BYTE *)malloc(*size);
    }
    return buffer;
}

off_t FindFrameHeight(int fd, off_t dataStart)
{
    FileCursor *cursor = new (std::nothrow) FileCursor;
    if (cursor == NULL)
        return kNoOffset;
    cursor->fd = fd;
    cursor->offset = 0;
    cursor->held = cursor->at = 0;
    const off_t height = WalkToFrameHeight(cursor, dataStart);
    delete cursor;
    return height;
}

bool FindRestarts(int fd, off_t dataStart, uint64_t expected, const uint64_t *wanted, int count,
                  off_t *resumeAt, off_t *dataEnd)
{
    size_t size;
    BYTE *buffer = NewJpegReadBuffer(UINT64_MAX, &size);
    if (buffer == NULL)
        return false;
    uint64_t found = 0;
    int next = 0;
    bool afterFF = false;
    bool ended = false;
    bool wellFormed = true;
    off_t offset = dataStart;
    while (!ended && wellFormed) {
        const ssize_t got = pread(fd, buffer, size, offset);
        if (got <= 0)
            break;
        WalkJpegMarkers(buffer, buffer + got, &afterFF, [&](BYTE code, const BYTE *after) {
            if (!IsRestartMarker(code)) {
                *dataEnd = offset + (after - buffer) - 1;
                ended = true;
                return false;
            }
            // Numbers run modulo 8: with 10 found, the next must be 0xD2. Markers beyond expected
            // are counted without this check.
            if (found < expected && code - 0xD0 != (int)(found & 7)) {
                wellFormed = false;
                return false;
            }
            found++;
            // Segment n opens after the nth marker, as segment 0 starts at dataStart. The loop
            // serves a segment wanted more than once.
            while (next < count && wanted[next] == found)
                resumeAt[next++] = offset + (after - buffer);
            return true;
        });
        offset += got;
    }
    free(buffer);
    // Data that runs out before a closing marker leaves ended false and is refused.
    return ended && wellFormed && found >= expected && next == count;
}
