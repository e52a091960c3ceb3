#include "surface.h"

#include "memory_block.h"
#include "pm_memory.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

// Blocks that span two huge pages get them, but a part of one at the end is
// faulted in a small page at a time, which costs more than all the huge pages
// before it: such pixels ask for whole huge pages.
size_t BlockBytes(size_t pixelBytes)
{
    if (pixelBytes < 2 * kHugePage || pixelBytes > SIZE_MAX - kHugePage)
        return pixelBytes;
    return (pixelBytes + kHugePage - 1) / kHugePage * kHugePage;
}

}  // namespace

bool Surface::Allocate(LONG width, LONG height, uint32_t fill)
{
    if (!AllocateUnfilled(width, height))
        return false;
    std::fill(pixels_, pixels_ + size_t(width) * size_t(height), fill);
    return true;
}

bool Surface::AllocateUnfilled(LONG width, LONG height)
{
    Release();
    if (width < 0 || height < 0)
        return false;
    uint64_t count = uint64_t(width) * uint64_t(height);
    if (count > (uint64_t(1) << 31) || count > SIZE_MAX / sizeof(uint32_t))
        return false;
    pixels_ = static_cast<uint32_t *>(PmAllocatePrivateBlock(BlockBytes(size_t(count) * sizeof(uint32_t))));
    if (!pixels_)
        return false;
    width_ = width;
    height_ = height;
    return true;
}

void Surface::Release()
{
    PmFreeBlock(pixels_);
    pixels_ = nullptr;
    width_ = 0;
    height_ = 0;
}

void Surface::Fill(const RECTL &rect, uint32_t colour)
{
    LONG left = std::max<LONG>(rect.xLeft, 0);
    LONG right = std::min<LONG>(rect.xRight, width_);
    LONG bottom = std::max<LONG>(rect.yBottom, 0);
    LONG top = std::min<LONG>(rect.yTop, height_);
    if (left >= right || bottom >= top)
        return;
    for (LONG y = bottom; y < top; ++y) {
        uint32_t *row = PixelRow(y);
        std::fill(row + left, row + right, colour);
    }
}
