// ResampleAspect against the bilinear rule computed plainly, byte by byte with
// 64-bit divisions, on random 24-bit and palette pictures of many shapes.
#include "aspect_kernels.h"
#include "pm_cpu.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <random>

using namespace pelmark_test;

namespace {

struct Picture {
    BITMAPINFOHEADER2 header;
    std::vector<uint8_t> info; // header and colour table
    std::vector<uint8_t> bits;
};

Picture RandomPicture(ULONG width, ULONG height, USHORT planes, USHORT bitCount, std::mt19937 &random)
{
    Picture p;
    memset(&p.header, 0, sizeof p.header);
    p.header.cbFix = 64;
    p.header.cx = width;
    p.header.cy = height;
    p.header.cPlanes = planes;
    p.header.cBitCount = bitCount;
    p.info.assign(64 + 256 * 4, 0);
    memcpy(p.info.data(), &p.header, 64);
    for (size_t i = 64; i < p.info.size(); i++)
        p.info[i] = (uint8_t)random();
    p.bits.resize((size_t)BitmapStride(bitCount, planes, width) * height);
    for (uint8_t &b : p.bits)
        b = (uint8_t)random();
    return p;
}

// The resampler as it was first written: four samples and three 64-bit
// divisions for every byte, white for depths it does not read.
std::vector<uint8_t> PlainResample(const Picture &p, ULONG newWidth, ULONG newHeight)
{
    const uint64_t w = p.header.cx, h = p.header.cy, w2 = newWidth, h2 = newHeight;
    const size_t bpp = (size_t)p.header.cPlanes * p.header.cBitCount / 8;
    const size_t srcStride = BitmapStride(p.header.cBitCount, p.header.cPlanes, p.header.cx);
    const size_t outStride = BitmapStride(24, 1, newWidth);
    std::vector<uint8_t> out(outStride * newHeight, 0);
    auto sample = [&](uint64_t x, uint64_t y, int k) -> uint64_t {
        const uint8_t *at = p.bits.data() + srcStride * y + bpp * x;
        return bpp == 3 ? at[k] : p.info[64 + 4 * (size_t)*at + k];
    };
    for (uint64_t y = 0; y < h2; y++) {
        const uint64_t sy = y * h / h2, sy1 = sy + 1 < h ? sy + 1 : sy;
        const uint64_t fy = y * h - sy * h2, gy = (sy + 1) * h2 - y * h;
        for (uint64_t x = 0; x < w2; x++) {
            const uint64_t sx = x * w / w2, sx1 = sx + 1 < w ? sx + 1 : sx;
            const uint64_t fx = x * w - sx * w2, gx = (sx + 1) * w2 - x * w;
            for (int k = 0; k < 3; k++) {
                uint8_t &o = out[outStride * y + 3 * x + k];
                if (bpp != 1 && bpp != 3) {
                    o = 255;
                    continue;
                }
                const uint64_t upper = (sample(sx1, sy1, k) * fx + sample(sx, sy1, k) * gx) / w2;
                const uint64_t lower = (sample(sx1, sy, k) * fx + sample(sx, sy, k) * gx) / w2;
                o = (uint8_t)((upper * fy + lower * gy) / h2);
            }
        }
    }
    return out;
}

struct Case {
    ULONG width, height;
    USHORT planes, bitCount;
    ULONG newWidth, newHeight;
};

// Through the given kernels, or those ResampleAspect picks.
void ExpectPlainBytes(const Picture &p, ULONG newWidth, ULONG newHeight, const AspectKernels *kernels = nullptr)
{
    SCOPED_TRACE(testing::Message() << p.header.cx << "x" << p.header.cy << ", " << p.header.cPlanes
                                    << "x" << p.header.cBitCount << " bits -> " << newWidth << "x"
                                    << newHeight);
    const std::vector<uint8_t> expected = PlainResample(p, newWidth, newHeight);
    PBITMAPINFO2 outInfo = nullptr;
    BITMAPINFOHEADER2 outHeader;
    PBYTE outBits = nullptr;
    DirtyHeap({expected.size()});
    const BITMAPINFO2 *info = (const BITMAPINFO2 *)p.info.data();
    ASSERT_EQ(kernels != nullptr ? ResampleAspectWith(*kernels, &outInfo, &outHeader, &outBits, info, &p.header,
                                                      p.bits.data(), newWidth, newHeight)
                                 : ResampleAspect(&outInfo, &outHeader, &outBits, info, &p.header, p.bits.data(),
                                                  newWidth, newHeight),
              1);
    EXPECT_EQ(memcmp(outBits, expected.data(), expected.size()), 0);
    PmFreeBlock(outBits);
    free(outInfo);
}

void ExpectPlainBytes(const Case &c, std::mt19937 &random, const AspectKernels *kernels = nullptr)
{
    ExpectPlainBytes(RandomPicture(c.width, c.height, c.planes, c.bitCount, random), c.newWidth,
                     c.newHeight, kernels);
}

const Case kCases[] = {
    // Small and odd shapes, 1-pixel sources, both ways in both directions.
    {1, 1, 1, 24, 1, 3},        {1, 1, 1, 8, 5, 1},         {3, 2, 1, 24, 4, 2},
    {3, 2, 1, 24, 3, 7},        {7, 5, 1, 8, 7, 9},         {7, 5, 1, 8, 13, 5},
    {33, 17, 1, 24, 33, 45},    {33, 17, 1, 24, 101, 17},   {64, 48, 1, 8, 64, 64},
    {64, 48, 1, 8, 85, 48},     {50, 31, 1, 24, 17, 9},     {9, 40, 1, 8, 23, 97},
    {257, 3, 1, 24, 257, 11},   {2, 255, 1, 8, 3, 255},     {123, 77, 1, 24, 245, 154},
    {1, 9, 1, 24, 1, 4},        {40, 1, 1, 8, 13, 1},       {99, 70, 1, 8, 99, 31},
    {101, 67, 1, 24, 37, 67},   {3, 1, 3, 8, 7, 2},
    // Palette rows made straight into their place, up to the block's last byte.
    {8, 3, 1, 8, 8, 3},         {9, 2, 1, 8, 9, 2},         {21, 4, 1, 8, 21, 4},
    // Other depths come out white.
    {5, 4, 1, 1, 9, 4},         {5, 4, 1, 4, 5, 7},         {5, 4, 1, 16, 6, 4},
    {5, 4, 1, 32, 5, 6},        {5, 4, 2, 8, 8, 4},
    // Huge factors, and weights whose fractions have denominators above
    // what 16-bit products keep exact.
    {1, 1, 1, 24, 100003, 1},   {2, 1, 1, 8, 70001, 1},     {3, 2, 1, 24, 3, 70001},
    {70001, 1, 1, 24, 5, 2},    {100000, 2, 1, 8, 99991, 1}, {1, 70001, 1, 8, 2, 9},
    // Narrowing: rows shuffled whole (by three quarters), up to a group
    // whose source bytes pass the 16 one shuffle takes, and with groups
    // that need the 17th of them.
    {400, 30, 1, 24, 300, 30},  {400, 30, 1, 8, 300, 30},   {401, 7, 1, 24, 299, 7},
    {400, 5, 1, 24, 252, 5},
    // Several bands of rows.
    {700, 500, 1, 24, 700, 2100}, {1000, 900, 1, 8, 1333, 900}, {640, 900, 1, 8, 1707, 1201},
};

TEST(ResamplerEquivalence, EveryByteFollowsThePlainRule)
{
    std::mt19937 random(11);
    for (const Case &c : kCases)
        ExpectPlainBytes(c, random);
}

// Each set of kernels the processor runs, not only the one ResampleAspect picks.
TEST(ResamplerEquivalence, EveryKernelSetFollowsThePlainRule)
{
    for (size_t k = 0; k < kAspectKernelChoiceCount; k++) {
        const AspectKernelChoice &choice = kAspectKernelChoices[k];
        if ((PmCpuFeatures() & choice.needs) != choice.needs)
            continue;
        SCOPED_TRACE(choice.name);
        std::mt19937 random(13);
        for (const Case &c : kCases)
            ExpectPlainBytes(c, random, &choice.kernels);
    }
}

TEST(ResamplerEquivalence, RandomShapesFollowThePlainRule)
{
    std::mt19937 random(15);
    for (int i = 0; i < 200; i++) {
        auto side = [&](ULONG most) { return 1 + (ULONG)(random() % most); };
        const Case c = {side(40), side(40), 1, (USHORT)(random() % 2 ? 24 : 8), side(90), side(90)};
        ExpectPlainBytes(c, random);
    }
}

// Blends of 0 and 217 by 15206 / 99991 go one too high where the weights are
// taken as 16-bit products (2^24 / 255 is about 65793); the source's two
// columns, or rows, are 0 and 217 one way and 217 and 0 the other.
TEST(ResamplerEquivalence, WeightsWithLargeDenominatorsStayExact)
{
    std::mt19937 random(3);
    const uint8_t twoPixels[] = {0, 217, 90, 217, 0, 91};
    Picture across = RandomPicture(2, 1, 1, 24, random);
    memcpy(across.bits.data(), twoPixels, 6);
    ExpectPlainBytes(across, 99991, 1);
    Picture down = RandomPicture(1, 2, 1, 24, random);
    memcpy(down.bits.data(), twoPixels, 3);
    memcpy(down.bits.data() + 4, twoPixels + 3, 3);
    ExpectPlainBytes(down, 1, 99991);
}

} // namespace
