// Pixels for screens of few colours: each channel of 0x00RRGGBB is cut to a
// few evenly spaced levels with an 8 x 8 ordered dither, so that an area keeps
// its mean colour, and every combination of levels has its own pixel value
// (a colour-map cell, or the bits of a small true-colour visual).
#ifndef PM_DRIVERS_COLOUR_CUBE_H
#define PM_DRIVERS_COLOUR_CUBE_H

#include <cstddef>
#include <cstdint>
#include <vector>

class ColourCube {
public:
    // Levels per channel, 2 to 256 each; pixels holds one value per
    // combination, index (red level × greens + green level) × blues + blue level.
    // False, leaving the cube empty, when the counts do not fit.
    bool Init(int reds, int greens, int blues, std::vector<unsigned long> pixels);
    bool Empty() const { return pixels_.empty(); }
    int Levels(int channel) const { return levels_[channel]; }

    // The 8-bit value that level stands for among that many.
    static unsigned LevelValue(int level, int levels);

    // The pixel for a colour at a window point; neighbouring points pick
    // neighbouring levels in the proportion that gives the colour.
    unsigned long Pixel(uint32_t rgb, int x, int y) const
    {
        const unsigned cell = unsigned((y & 7) * 8 + (x & 7)) * 256;
        return pixels_[size_t(steps_[0][cell + ((rgb >> 16) & 0xFF)]) + steps_[1][cell + ((rgb >> 8) & 0xFF)] +
                       steps_[2][cell + (rgb & 0xFF)]];
    }

private:
    int levels_[3] = {0, 0, 0};
    // Per channel, for each of the 64 dither cells and each 8-bit value, the
    // chosen level's share of the index into pixels_.
    std::vector<uint32_t> steps_[3];
    std::vector<unsigned long> pixels_;
};

#endif
