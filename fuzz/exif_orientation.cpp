// ExifOrientation on any bytes, as the data of an APP1 segment.
#include "exif_orientation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int orientation = ExifOrientation(data, size);
    if (orientation < kExifNone || orientation > kExifLeftBottom)
        __builtin_trap();
    return 0;
}
