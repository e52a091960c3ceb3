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

// A frame a pixel wider or taller than a whole number of sampling units
// takes as much as one a whole unit bigger: every component's blocks, and the
// row buffers' columns, are rounded up to the sampling unit, so that no
// width or height just past a multiple falls short of the library's claim.
TEST(JpegLibraryMemory, RoundsTheFrameUpToWholeSamplingUnits)
{
    const struct {
        const char *name;
        std::vector<JpegComponentSampling> sampling;
        uint32_t unitWidth;
        uint32_t unitHeight;
    } cases[] = {
        {"greyscale", {{1, 1}}, 8, 8},
        {"4:4:4", {{1, 1}, {1, 1}, {1, 1}}, 8, 8},
        {"4:2:0", {{2, 2}, {1, 1}, {1, 1}}, 16, 16},
        {"4 x 1 luma", {{4, 1}, {1, 1}, {1, 1}}, 32, 8},
        {"2 x 4 luma", {{2, 4}, {1, 1}, {1, 1}}, 16, 32},
        {"3 x 1 luma, 2 x 1 chroma", {{3, 1}, {2, 1}, {2, 1}}, 24, 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int count = (int)c.sampling.size();
        uint64_t blocksPerUnit = 0;
        for (const JpegComponentSampling &s : c.sampling)
            blocksPerUnit += (uint64_t)s.horizontal * s.vertical;
        auto memory = [&](uint32_t width, uint32_t height) {
            return JpegLibraryMemory(width, height, c.sampling.data(), count);
        };
        // 7 x 5 whole units.
        const uint32_t width = 7 * c.unitWidth, height = 5 * c.unitHeight;
        const uint64_t wider = memory(width + c.unitWidth, height);
        const uint64_t taller = memory(width, height + c.unitHeight);
        for (uint32_t more = 1; more <= c.unitWidth; more++)
            ASSERT_EQ(memory(width + more, height), wider) << more << " columns more";
        for (uint32_t more = 1; more <= c.unitHeight; more++)
            ASSERT_EQ(memory(width, height + more), taller) << more << " rows more";
        // A column of units holds 5 of them, a row 7; 128 bytes a block.
        EXPECT_GE(wider - memory(width, height), 5 * blocksPerUnit * 128);
        EXPECT_GE(taller - memory(width, height), 7 * blocksPerUnit * 128);
    }
}

} // namespace
