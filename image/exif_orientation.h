// The orientation that a JPEG file's Exif block gives its picture: how the
// stored rows are to be turned or mirrored to stand upright.
#ifndef IMAGE_EXIF_ORIENTATION_H
#define IMAGE_EXIF_ORIENTATION_H

#include <cstddef>
#include <cstdint>

// Exif's orientation values: where the stored picture's first row and first
// column belong in the upright picture.
enum ExifOrientationValue {
    kExifNone = 0, // no usable tag: the picture as stored
    kExifTopLeft = 1, // as stored
    kExifTopRight = 2, // mirrored left to right
    kExifBottomRight = 3, // turned half round
    kExifBottomLeft = 4, // mirrored top to bottom
    kExifLeftTop = 5, // mirrored about the diagonal from the top left
    kExifRightTop = 6, // turned a quarter clockwise
    kExifRightBottom = 7, // mirrored about the diagonal from the top right
    kExifLeftBottom = 8, // turned a quarter anticlockwise
};

// The orientation that an APP1 marker segment's data (what follows its
// length field) records in its first image directory, 1 to 8; kExifNone when
// the segment is no Exif block, or its tag is missing, malformed, out of
// range or lies past the segment's end.
int ExifOrientation(const uint8_t *segment, size_t size);

// Whether the upright picture's width is the stored height.
inline bool OrientationSwapsSides(int orientation)
{
    return orientation >= kExifLeftTop && orientation <= kExifLeftBottom;
}

#endif
