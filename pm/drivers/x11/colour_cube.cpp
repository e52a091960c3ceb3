#include "colour_cube.h"

#include <utility>

namespace {

// Bayer's 8 x 8 threshold order: every 2 x 2, 4 x 4 and 8 x 8 block holds
// thresholds spread evenly, so flat areas come out as fine, even patterns.
constexpr unsigned char kBayer[64] = {
    0,  32, 8,  40, 2,  34, 10, 42,
    48, 16, 56, 24, 50, 18, 58, 26,
    12, 44, 4,  36, 14, 46, 6,  38,
    60, 28, 52, 20, 62, 30, 54, 22,
    3,  35, 11, 43, 1,  33, 9,  41,
    51, 19, 59, 27, 49, 17, 57, 25,
    15, 47, 7,  39, 13, 45, 5,  37,
    63, 31, 55, 23, 61, 29, 53, 21,
};

}  // namespace

unsigned ColourCube::LevelValue(int level, int levels)
{
    return (unsigned(level) * 255 + unsigned(levels - 1) / 2) / unsigned(levels - 1);
}

bool ColourCube::Init(int reds, int greens, int blues, std::vector<unsigned long> pixels)
{
    *this = ColourCube();
    const int counts[3] = {reds, greens, blues};
    for (int count : counts)
        if (count < 2 || count > 256)
            return false;
    if (pixels.size() != size_t(reds) * size_t(greens) * size_t(blues))
        return false;
    const uint32_t strides[3] = {uint32_t(greens * blues), uint32_t(blues), 1};
    for (int c = 0; c < 3; ++c) {
        levels_[c] = counts[c];
        steps_[c].resize(64 * 256);
        // Between the levels below and above the value, the upper one where
        // the value's distance past the lower, as a fraction of their gap, and
        // the cell's threshold (k + 1/2) / 64 come to 1 or more: the cells of a
        // block round up in the proportion that makes up the value.
        unsigned lower = 0;
        for (unsigned v = 0; v < 256; ++v) {
            while (lower + 1 < unsigned(counts[c] - 1) && LevelValue(int(lower) + 1, counts[c]) <= v)
                ++lower;
            const unsigned from = LevelValue(int(lower), counts[c]);
            const unsigned gap = LevelValue(int(lower) + 1, counts[c]) - from;
            for (unsigned cell = 0; cell < 64; ++cell) {
                const bool up = (v - from) * 128 + (2 * kBayer[cell] + 1) * gap >= 128 * gap;
                steps_[c][cell * 256 + v] = (lower + (up ? 1 : 0)) * strides[c];
            }
        }
    }
    pixels_ = std::move(pixels);
    return true;
}
