#include "test_support.h"

#include <gtest/gtest.h>

using namespace pelmark_test;

namespace {

struct Source {
    BITMAPINFOHEADER2 header;
    std::vector<uint8_t> info; // header and colour table
    std::vector<uint8_t> bits;

    Source(ULONG cx, ULONG cy, USHORT bitCount, std::vector<uint8_t> pixels,
           std::vector<uint8_t> table = {})
        : bits(std::move(pixels))
    {
        memset(&header, 0, sizeof header);
        header.cbFix = 64;
        header.cx = cx;
        header.cy = cy;
        header.cPlanes = 1;
        header.cBitCount = bitCount;
        const uint8_t *h = reinterpret_cast<const uint8_t *>(&header);
        info.assign(h, h + 64);
        info.insert(info.end(), table.begin(), table.end());
        info.resize(std::max<size_t>(info.size(), 68), 0);
    }
};

struct Output {
    BITMAPINFOHEADER2 header;
    PBITMAPINFO2 info = nullptr;
    PBYTE bits = nullptr;
    Output() { memset(&header, 0xA5, sizeof header); }
    ~Output()
    {
        free(info);
        free(bits);
    }
    std::vector<uint8_t> Bits(size_t size) const { return std::vector<uint8_t>(bits, bits + size); }
};

int Resample(const Source &src, ULONG width, ULONG height, Output &out)
{
    return ResampleAspect(&out.info, &out.header, &out.bits,
                          reinterpret_cast<const BITMAPINFO2 *>(src.info.data()), &src.header,
                          src.bits.data(), width, height);
}

TEST(ResampleAspect, WideningRepeatsTheLastColumn)
{
    const Source src(2, 1, 24, {0, 0, 0, 255, 255, 255, 0, 0});
    Output out;
    ASSERT_EQ(Resample(src, 4, 1, out), 1);
    EXPECT_EQ(out.Bits(12), (std::vector<uint8_t>{0, 0, 0, 127, 127, 127, 255, 255, 255, 255, 255, 255}));
}

TEST(ResampleAspect, HeighteningBlendsRowsBottomUp)
{
    const Source src(1, 2, 24, {0, 0, 0, 0, 200, 200, 200, 0});
    Output out;
    DirtyHeap({12});
    ASSERT_EQ(Resample(src, 1, 3, out), 1);
    EXPECT_EQ(out.Bits(12), (std::vector<uint8_t>{0, 0, 0, 0, 133, 133, 133, 0, 200, 200, 200, 0}));
}

TEST(ResampleAspect, EightBitSourcesGoThroughTheColourTable)
{
    std::vector<uint8_t> table = {10, 20, 30, 99, 110, 120, 130, 99};
    table.resize(1024, 7);
    const Source src(2, 1, 8, {0, 1, 0, 0}, table);
    Output out;
    ASSERT_EQ(Resample(src, 3, 1, out), 1);
    EXPECT_EQ(out.Bits(12), (std::vector<uint8_t>{10, 20, 30, 76, 86, 96, 110, 120, 130, 0, 0, 0}));
}

TEST(ResampleAspect, UnchangedSidesAreCopiedWithoutMixing)
{
    std::vector<uint8_t> pixels;
    for (int row = 0; row < 3; row++) {
        for (int i = 0; i < 9; i++)
            pixels.push_back((uint8_t)(row * 80 + i * 9 + 1));
        pixels.push_back(0);
        pixels.push_back(0);
        pixels.push_back(0);
    }
    const Source src(3, 3, 24, pixels);
    Output out;
    ASSERT_EQ(Resample(src, 3, 3, out), 1);
    EXPECT_EQ(out.Bits(36), pixels);
}

TEST(ResampleAspect, OtherDepthsComeOutWhiteWithZeroPadding)
{
    for (USHORT bitCount : {1, 4, 16, 32}) {
        SCOPED_TRACE(bitCount);
        const Source src(4, 2, bitCount, std::vector<uint8_t>(32, 0x11));
        Output out;
        DirtyHeap({32});
        ASSERT_EQ(Resample(src, 5, 2, out), 1);
        EXPECT_TRUE(BlockSizeIs(out.bits, 32)); // stride 16 for 5 pixels
        std::vector<uint8_t> expected(32, 255);
        expected[15] = expected[31] = 0;
        EXPECT_EQ(out.Bits(32), expected);
    }
}

// With no planes or no bits per pixel the reader's block holds no pixel bytes
// (it is 1 byte long), whatever the other field says.
TEST(ResampleAspect, ZeroDepthSourcesAreNotRead)
{
    const struct {
        USHORT planes;
        USHORT bitCount;
    } cases[] = {{8, 0}, {0, 8}, {0, 24}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.planes << " planes of " << c.bitCount << " bits");
        Source src(4, 3, c.bitCount, {0x23});
        src.header.cPlanes = c.planes;
        Output out;
        ASSERT_EQ(Resample(src, 4, 6, out), 1);
        EXPECT_EQ(out.Bits(72), std::vector<uint8_t>(72, 255));
    }
}

TEST(ResampleAspect, OutputHeaderAndInfoBlockAgree)
{
    const Source src(2, 1, 24, std::vector<uint8_t>(8, 50));
    Output out;
    ASSERT_EQ(Resample(src, 5, 7, out), 1);
    BITMAPINFOHEADER2 expected;
    memset(&expected, 0, sizeof expected);
    expected.cbFix = 64;
    expected.cx = 5;
    expected.cy = 7;
    expected.cPlanes = 1;
    expected.cBitCount = 24;
    EXPECT_EQ(memcmp(&out.header, &expected, 64), 0);
    EXPECT_TRUE(BlockSizeIs(out.info, 68));
    EXPECT_EQ(memcmp(out.info, &expected, 64), 0);
    EXPECT_TRUE(BlockSizeIs(out.bits, 16 * 7));
}

TEST(ResampleAspect, RefusesEmptyAndUnrepresentableSizes)
{
    const Source src(2, 1, 24, std::vector<uint8_t>(8, 50));
    const struct {
        ULONG width, height;
    } cases[] = {
        {0, 5},
        {5, 0},
        {0x40000000u, 2}, // stride 0xC0000000, twice that exceeds 32 bits
        {0x60000000u, 1}, // the stride itself exceeds 32 bits
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Output out;
        EXPECT_EQ(Resample(src, c.width, c.height, out), 0);
        EXPECT_EQ(out.info, nullptr);
        EXPECT_EQ(out.bits, nullptr);
    }
}

} // namespace
