// Dithering onto the few colours of an 8-bit screen.
#include "colour_cube.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

struct Shape {
    int reds, greens, blues;
};

// A cube whose pixel values are the indexes themselves, so that a pixel tells
// which level each channel took.
ColourCube IndexCube(const Shape &s)
{
    ColourCube cube;
    std::vector<unsigned long> pixels(size_t(s.reds) * size_t(s.greens) * size_t(s.blues));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = i;
    EXPECT_TRUE(cube.Init(s.reds, s.greens, s.blues, pixels));
    return cube;
}

// The level values a pixel of IndexCube stands for, as 0x00RRGGBB.
uint32_t Shown(const Shape &s, unsigned long pixel)
{
    const int b = int(pixel % unsigned(s.blues)), g = int(pixel / unsigned(s.blues) % unsigned(s.greens));
    const int r = int(pixel / unsigned(s.blues * s.greens));
    return ColourCube::LevelValue(r, s.reds) << 16 | ColourCube::LevelValue(g, s.greens) << 8 |
           ColourCube::LevelValue(b, s.blues);
}

int Channel(uint32_t rgb, int c) { return int(rgb >> (16 - 8 * c)) & 0xFF; }

class ColourCubeTest : public ::testing::TestWithParam<Shape> {};

// Every flat colour, over one 8 x 8 dither block: each point takes one of the
// two levels around the colour, and the block's mean is the colour.
TEST_P(ColourCubeTest, FlatAreasKeepTheirMeanFromTheNeighbouringLevels)
{
    const Shape s = GetParam();
    const ColourCube cube = IndexCube(s);
    ASSERT_FALSE(cube.Empty());
    const int levels[3] = {s.reds, s.greens, s.blues};
    for (unsigned v = 0; v < 256; ++v) {
        // Different values in the channels, so that a channel mixed up with another shows.
        const uint32_t rgb = v << 16 | (255 - v) << 8 | ((v * 7) & 0xFF);
        double sum[3] = {0, 0, 0};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const uint32_t shown = Shown(s, cube.Pixel(rgb, x + 16, y + 40));
                for (int c = 0; c < 3; ++c) {
                    const double step = 255.0 / (levels[c] - 1);
                    ASSERT_LT(std::abs(Channel(shown, c) - Channel(rgb, c)), step + 0.5)
                        << "channel " << c << " of " << std::hex << rgb << " at " << x << ", " << y;
                    sum[c] += Channel(shown, c);
                }
            }
        // 64 points mix the two levels around the value in steps of 1/64 of
        // their gap: the mean is the nearest such step. Above the second
        // highest level those are the top two, up to white itself.
        for (int c = 0; c < 3; ++c) {
            int below = 0;
            while (below + 2 < levels[c] && int(ColourCube::LevelValue(below + 1, levels[c])) <= Channel(rgb, c))
                ++below;
            const double gap = ColourCube::LevelValue(below + 1, levels[c]) - ColourCube::LevelValue(below, levels[c]);
            EXPECT_NEAR(sum[c] / 64, Channel(rgb, c), gap / 128) << "channel " << c << " of " << std::hex << rgb;
        }
    }
}

// Title bars, frames and text in the cube's own colours come out sharp.
TEST_P(ColourCubeTest, ColoursOnTheLevelsAreNotDithered)
{
    const Shape s = GetParam();
    const ColourCube cube = IndexCube(s);
    ASSERT_FALSE(cube.Empty());
    for (int r = 0; r < s.reds; ++r)
        for (int g = 0; g < s.greens; ++g)
            for (int b = 0; b < s.blues; ++b) {
                const uint32_t rgb = ColourCube::LevelValue(r, s.reds) << 16 |
                                     ColourCube::LevelValue(g, s.greens) << 8 | ColourCube::LevelValue(b, s.blues);
                const unsigned long index = (unsigned long)((r * s.greens + g) * s.blues + b);
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x)
                        ASSERT_EQ(cube.Pixel(rgb, x, y), index) << std::hex << rgb << " at " << x << ", " << y;
            }
}

// The pattern repeats every 8 points: a region presented on its own joins up
// with the whole window presented at once.
TEST_P(ColourCubeTest, ThePatternBelongsToTheWindowPoint)
{
    const ColourCube cube = IndexCube(GetParam());
    ASSERT_FALSE(cube.Empty());
    for (uint32_t rgb : {0x336699u, 0x808080u, 0xC0C0C0u, 0x0A141Eu})
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(cube.Pixel(rgb, x, y), cube.Pixel(rgb, x + 8 * 37, y + 8 * 5));
}

// The shapes the X11 driver allocates on shared colour maps, the masks of
// 8-bit true-colour visuals (3 bits of red and green, 2 of blue), gaps of 128
// and 127, and the most levels a channel may have, where nothing is dithered.
INSTANTIATE_TEST_SUITE_P(Shapes, ColourCubeTest,
                         ::testing::Values(Shape{6, 6, 6}, Shape{6, 6, 5}, Shape{5, 6, 5}, Shape{5, 5, 5},
                                           Shape{8, 8, 4}, Shape{2, 2, 2}, Shape{3, 3, 3}, Shape{256, 2, 3}),
                         [](const ::testing::TestParamInfo<Shape> &info) {
                             return std::to_string(info.param.reds) + "x" + std::to_string(info.param.greens) + "x" +
                                    std::to_string(info.param.blues);
                         });

TEST(ColourCube, RefusesCountsThatDoNotFit)
{
    struct Case {
        int reds, greens, blues;
        size_t pixels;
    } cases[] = {
        {1, 6, 6, 36}, {6, 0, 6, 0}, {6, 6, 257, 6 * 6 * 257}, {-2, 6, 6, 72}, {6, 6, 6, 215}, {6, 6, 6, 217},
    };
    for (const Case &c : cases) {
        ColourCube cube;
        EXPECT_FALSE(cube.Init(c.reds, c.greens, c.blues, std::vector<unsigned long>(c.pixels)))
            << c.reds << " x " << c.greens << " x " << c.blues << " with " << c.pixels;
        EXPECT_TRUE(cube.Empty());
    }
}

TEST(ColourCube, LevelsSpreadEvenlyFromBlackToWhite)
{
    struct Case {
        int levels;
        std::vector<unsigned> values;
    } cases[] = {
        {2, {0, 255}},
        {4, {0, 85, 170, 255}},
        {5, {0, 64, 128, 191, 255}},
        {6, {0, 51, 102, 153, 204, 255}},
        {8, {0, 36, 73, 109, 146, 182, 219, 255}},
    };
    for (const Case &c : cases)
        for (int level = 0; level < c.levels; ++level)
            EXPECT_EQ(ColourCube::LevelValue(level, c.levels), c.values[size_t(level)])
                << level << " of " << c.levels;
}

}  // namespace
