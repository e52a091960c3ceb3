// The memory the JPEG library is given for a frame: enough for the
// coefficients of every component of any picture under the pixel limit, and
// not much more than they take.
#include "jpeg_library_memory.h"
#include "picture_file.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// What the library's row buffers and tables may add to the coefficients.
const uint64_t kWorkingMemoryBound = UINT64_C(64) << 20;

TEST(JpegLibraryMemory, HoldsTheCoefficientsOfTheDeclaredFrame)
{
    const std::vector<JpegComponentSampling> full3 = {{1, 1}, {1, 1}, {1, 1}};
    const std::vector<JpegComponentSampling> full4 = {{1, 1}, {1, 1}, {1, 1}, {1, 1}};
    const struct {
        const char *name;
        uint32_t width;
        uint32_t height;
        std::vector<JpegComponentSampling> sampling;
        uint64_t coefficientBytes; // 128 bytes a block
    } cases[] = {
        {"13500 square, 4:4:4", 13500, 13500, full3, UINT64_C(3) * 1688 * 1688 * 128},
        {"CMYK, 12000 square", 12000, 12000, full4, UINT64_C(4) * 1500 * 1500 * 128},
        // Luma 3 x 2 blocks padded to 4 x 2; each chroma component 2 x 1.
        {"4:2:0 padded to whole sampling units", 17, 9, {{2, 2}, {1, 1}, {1, 1}}, (8 + 2 + 2) * 128},
        {"4:1:1 across, 4 x 1 luma", 1000, 8, {{4, 1}, {1, 1}, {1, 1}}, (128 + 32 + 32) * 128},
        {"CMYK at the pixel limit", 16384, 16384, full4, UINT64_C(4) * 2048 * 2048 * 128},
        {"greyscale, widest", 65535, 4096, {{1, 1}}, UINT64_C(8192) * 512 * 128},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t bytes = JpegLibraryMemory(c.width, c.height, c.sampling.data(),
                                                 (int)c.sampling.size());
        EXPECT_GE(bytes, c.coefficientBytes);
        EXPECT_LE(bytes, c.coefficientBytes + kWorkingMemoryBound);
    }
}

} // namespace
