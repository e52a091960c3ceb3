/*
 * Keeps a block of 32-bit pixels together with its width and height. Allocation empties the
 * surface first and sets the sizes only once the pixels exist, so a failure leaves it zero by
 * zero. Filling clips to those sizes and so draws nothing on an empty surface.
 */
#include "surface.h"

#include <algorithm>
#include <new>
#include <stdexcept>

bool Surface::Allocate(LONG width, LONG height, uint32_t fill)
{
    Release();
    if (width < 0 || height < 0)
        return false;
    // Multiplied in 64 bits, as 65536 by 65536 would wrap to 0 in 32.
    uint64_t count = uint64_t(width) * uint64_t(height);
    if (count > (uint64_t(1) << 31) || count > SIZE_MAX / sizeof(uint32_t))
        return false;
    try {
        pixels_.assign(size_t(count), fill);
    } catch (const std::bad_alloc &) {
        Release();
        return false;
    } catch (const std::length_error &) {
        Release();
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

void Surface::Release()
{
    // Swapping with an empty vector gives up the memory, which clear() need not do.
    std::vector<uint32_t>().swap(pixels_);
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
