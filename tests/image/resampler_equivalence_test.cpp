// ResampleAspect against the bilinear rule computed plainly, byte by byte with
// 64-bit divisions, on random 24-bit and palette pictures of many shapes.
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

Picture RandomPicture(ULONG width, ULONG height, USHORT bitCount, std::mt19937 &random)
{
    Picture p;
    memset(&p.header, 0, sizeof p.header);
    p.header.cbFix = 64;
    p.header.cx = width;
    p.header.cy = height;
    p.header.cPlanes = 1;
    p.header.cBitCount = bitCount;
    p.info.assign(64 + 256 * 4, 0);
    memcpy(p.info.data(), &p.header, 64);
    for (size_t i = 64; i < p.info.size(); i++)
        p.info[i] = (uint8_t)random();
    p.bits.resize((size_t)BitmapStride(bitCount, 1, width) * height);
    for (uint8_t &b : p.bits)
        b = (uint8_t)random();
    return p;
}

std::vector<uint8_t> PlainResample(const Picture &p, ULONG newWidth, ULONG newHeight)
{
    const uint64_t w = p.header.cx, h = p.header.cy, w2 = newWidth, h2 = newHeight;
    const size_t bpp = p.header.cBitCount / 8;
    const size_t srcStride = BitmapStride(p.header.cBitCount, 1, p.header.cx);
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
                const uint64_t upper = (sample(sx1, sy1, k) * fx + sample(sx, sy1, k) * gx) / w2;
                const uint64_t lower = (sample(sx1, sy, k) * fx + sample(sx, sy, k) * gx) / w2;
                out[outStride * y + 3 * x + k] = (uint8_t)((upper * fy + lower * gy) / h2);
            }
        }
    }
    return out;
}

TEST(ResamplerEquivalence, EveryByteFollowsThePlainRule)
{
    const struct {
        ULONG width, height;
        USHORT bitCount;
        ULONG newWidth, newHeight;
    } cases[] = {
        {1, 1, 24, 1, 3},      {1, 1, 8, 5, 1},       {3, 2, 24, 4, 2},     {3, 2, 24, 3, 7},
        {7, 5, 8, 7, 9},       {7, 5, 8, 13, 5},      {33, 17, 24, 33, 45}, {33, 17, 24, 101, 17},
        {64, 48, 8, 64, 64},   {64, 48, 8, 85, 48},   {50, 31, 24, 17, 9},  {9, 40, 8, 23, 97},
        {257, 3, 24, 257, 11}, {2, 255, 8, 3, 255},   {123, 77, 24, 245, 154},
    };
    std::mt19937 random(11);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bitCount << " -> "
                                        << c.newWidth << "x" << c.newHeight);
        const Picture p = RandomPicture(c.width, c.height, c.bitCount, random);
        const std::vector<uint8_t> expected = PlainResample(p, c.newWidth, c.newHeight);
        PBITMAPINFO2 outInfo = nullptr;
        BITMAPINFOHEADER2 outHeader;
        PBYTE outBits = nullptr;
        DirtyHeap({expected.size()});
        ASSERT_EQ(ResampleAspect(&outInfo, &outHeader, &outBits, (const BITMAPINFO2 *)p.info.data(),
                                 &p.header, p.bits.data(), c.newWidth, c.newHeight),
                  1);
        EXPECT_EQ(memcmp(outBits, expected.data(), expected.size()), 0);
        PmFreeBlock(outBits);
        free(outInfo);
    }
}

} // namespace
