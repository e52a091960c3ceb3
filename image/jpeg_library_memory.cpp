#include "jpeg_library_memory.h"

namespace {

const uint64_t kBlockSide = 8;
const uint64_t kBlockBytes = 64 * 2;
// The library's tables and pool overhead, whatever the size.
const uint64_t kFixedWorkingMemory = (uint64_t)1 << 20;
// Per column of each component: the sample rows between the IDCT and the
// colour conversion, at most 10 groups of 4 rows and a few more for
// upsampling, with room to spare.
const uint64_t kWorkingBytesPerColumn = 128;

uint64_t DivideRoundingUp(uint64_t a, uint64_t b)
{
    return (a + b - 1) / b;
}

uint64_t RoundUp(uint64_t a, uint64_t multiple)
{
    return DivideRoundingUp(a, multiple) * multiple;
}

} // namespace

uint64_t JpegLibraryMemory(uint32_t width, uint32_t height, const JpegComponentSampling *components,
                           int count)
{
    uint64_t maxHorizontal = 1, maxVertical = 1;
    for (int i = 0; i < count; i++) {
        if ((uint64_t)components[i].horizontal > maxHorizontal)
            maxHorizontal = (uint64_t)components[i].horizontal;
        if ((uint64_t)components[i].vertical > maxVertical)
            maxVertical = (uint64_t)components[i].vertical;
    }
    uint64_t bytes = kFixedWorkingMemory;
    for (int i = 0; i < count; i++) {
        const uint64_t h = components[i].horizontal > 0 ? (uint64_t)components[i].horizontal : 1;
        const uint64_t v = components[i].vertical > 0 ? (uint64_t)components[i].vertical : 1;
        const uint64_t across = RoundUp(DivideRoundingUp(width * h, maxHorizontal * kBlockSide), h);
        const uint64_t down = RoundUp(DivideRoundingUp(height * v, maxVertical * kBlockSide), v);
        bytes += across * down * kBlockBytes;
        bytes += RoundUp(width, maxHorizontal * kBlockSide) * kWorkingBytesPerColumn;
    }
    return bytes;
}
