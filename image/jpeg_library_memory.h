// How much memory the JPEG library is allowed for one picture.
#ifndef IMAGE_JPEG_LIBRARY_MEMORY_H
#define IMAGE_JPEG_LIBRARY_MEMORY_H

#include <cstdint>

// One component of a frame: its sampling factors (1 to 4) as the frame
// header declares them.
struct JpegComponentSampling {
    int horizontal;
    int vertical;
};

// The library's memory for a width x height frame of these components: a
// progressive or multi-scan file keeps every component's coefficients, 64 of
// 2 bytes for each 8 x 8 block, the blocks padded to whole sampling units,
// and the row buffers of the output side come on top. The result is what
// such a frame can need, so that any picture under the pixel limit decodes
// and a header cannot make the library take more than its own claim.
uint64_t JpegLibraryMemory(uint32_t width, uint32_t height, const JpegComponentSampling *components,
                           int count);

#endif
