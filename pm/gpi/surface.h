// A block of 32-bit pixels (0x00RRGGBB), stored top row first, as the drawing
// library and the displays expect. Bitmaps and top-level windows own one each.
// Callers speak PM coordinates (y upwards); PixelRow converts.
#ifndef PM_SURFACE_H
#define PM_SURFACE_H

#include "pm_types.h"

#include <cstddef>
#include <cstdint>

// What a bitmap shows where no bits have been set, and what a bit-block transfer
// reads from outside its source bitmap.
constexpr uint32_t kUnsetPixel = 0x00808080;
// What a top-level window shows where nothing has been drawn yet.
constexpr uint32_t kUndrawnPixel = 0x00000000;

class Surface {
public:
    Surface() = default;
    ~Surface() { Release(); }
    Surface(const Surface &) = delete;
    Surface &operator=(const Surface &) = delete;
    // Returns false, leaving the surface empty, when the pixels cannot be allocated.
    bool Allocate(LONG width, LONG height, uint32_t fill);
    // The same without writing the pixels: the caller fills them before use.
    bool AllocateUnfilled(LONG width, LONG height);
    void Release();

    LONG Width() const { return width_; }
    LONG Height() const { return height_; }
    bool IsEmpty() const { return width_ <= 0 || height_ <= 0; }
    uint32_t *Data() { return pixels_; }
    const uint32_t *Data() const { return pixels_; }
    // Bytes from one row to the next.
    int Stride() const { return int(width_) * 4; }

    // The row that holds PM row y (0 = bottom).
    uint32_t *PixelRow(LONG y) { return pixels_ + size_t(height_ - 1 - y) * size_t(width_); }
    const uint32_t *PixelRow(LONG y) const { return pixels_ + size_t(height_ - 1 - y) * size_t(width_); }
    uint32_t Pixel(LONG x, LONG y) const { return PixelRow(y)[x]; }
    void Fill(const RECTL &rect, uint32_t colour);

private:
    LONG width_ = 0;
    LONG height_ = 0;
    uint32_t *pixels_ = nullptr;
};

#endif
