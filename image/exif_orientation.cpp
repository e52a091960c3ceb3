/*
 * Reads the orientation tag out of a JPEG's Exif segment. ExifOrientation checks the identifier,
 * takes the byte order from the mark after it, follows the header's offset to the first directory
 * and scans its entries for the tag. Each check comes before the reads that rely on it, because
 * TiffBytes tests no bounds itself.
 */
#include "exif_orientation.h"

#include <cstring>

namespace {

const size_t kExifIdentifierSize = 6; // "Exif" and two zero bytes
const size_t kTiffHeaderSize = 8;
const size_t kEntrySize = 12;
const uint16_t kOrientationTag = 0x0112;
const uint16_t kTypeShort = 3;

// Offsets count from the byte-order mark, not from the segment's start; bigEndian must be set
// before either getter is called.
struct TiffBytes {
    const uint8_t *at;
    size_t size;
    bool bigEndian;

    uint16_t Get16(size_t offset) const
    {
        const uint8_t *p = at + offset;
        return bigEndian ? (uint16_t)(p[0] << 8 | p[1]) : (uint16_t)(p[1] << 8 | p[0]);
    }
    uint32_t Get32(size_t offset) const
    {
        const uint8_t *p = at + offset;
        return bigEndian ? (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]
                         : (uint32_t)p[3] << 24 | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
    }
};

} // namespace

int ExifOrientation(const uint8_t *segment, size_t size)
{
    if (segment == NULL || size < kExifIdentifierSize + kTiffHeaderSize
        || memcmp(segment, "Exif\0\0", kExifIdentifierSize) != 0)
        return kExifNone;
    TiffBytes tiff;
    tiff.at = segment + kExifIdentifierSize;
    tiff.size = size - kExifIdentifierSize;
    if (tiff.at[0] == 'I' && tiff.at[1] == 'I')
        tiff.bigEndian = false;
    else if (tiff.at[0] == 'M' && tiff.at[1] == 'M')
        tiff.bigEndian = true;
    else
        return kExifNone;
    if (tiff.Get16(2) != 42)
        return kExifNone;
    const uint32_t directory = tiff.Get32(4);
    // The block holds at least 8 bytes here, so size - 2 cannot wrap; a directory at exactly size
    // - 2 still has room for its entry count.
    if (directory < kTiffHeaderSize || directory > tiff.size - 2)
        return kExifNone;
    const size_t entries = tiff.Get16(directory);
    // A directory that claims more entries than the block holds is damaged,
    // whatever the entries that are there say.
    if (entries > (tiff.size - directory - 2) / kEntrySize)
        return kExifNone;
    for (size_t i = 0; i < entries; i++) {
        const size_t entry = directory + 2 + i * kEntrySize;
        if (tiff.Get16(entry) != kOrientationTag)
            continue;
        if (tiff.Get16(entry + 2) != kTypeShort || tiff.Get32(entry + 4) != 1)
            return kExifNone;
        // A single short sits in the first two bytes of the entry's four-byte value field, in
        // either byte order.
        const uint16_t value = tiff.Get16(entry + 8);
        return value >= kExifTopLeft && value <= kExifLeftBottom ? (int)value : (int)kExifNone;
    }
    return kExifNone;
}
