/*
 * Checks region arithmetic against a simple model: each rectangle list is painted into a bit set
 * with one bit per pixel, and the set operations on bits give the expected result. How a region
 * splits itself into rectangles is left open; what counts is that the right pixels are covered and
 * that the rectangles are neither empty nor overlapping. The bits cannot show overlaps, so most
 * tests pair the comparison with ExpectWellFormed.
 */
#include "region.h"

#include <gtest/gtest.h>

#include <bitset>
#include <string>
#include <vector>

namespace {

// The model sees only coordinates from 0 to 19; whatever lies outside is ignored on both sides of
// a comparison.
constexpr int kGrid = 20;

// The pixels a region covers, on a small grid, checked pixel by pixel.
using Cover = std::bitset<kGrid * kGrid>;

// Left and bottom edges are included, right and top excluded, so {2, 2, 5, 5} covers 9 pixels and
// an empty rectangle none. Clamping to the grid matters because a column outside it would set a
// bit that belongs to another row.
Cover CoverOf(const std::vector<RECTL> &rects)
{
    Cover cover;
    for (const RECTL &r : rects)
        for (LONG y = std::max<LONG>(r.yBottom, 0); y < std::min<LONG>(r.yTop, kGrid); ++y)
            for (LONG x = std::max<LONG>(r.xLeft, 0); x < std::min<LONG>(r.xRight, kGrid); ++x)
                cover.set(size_t(y * kGrid + x));
    return cover;
}

Cover CoverOf(const RECTL &r) { return CoverOf(std::vector<RECTL>{r}); }

// Compares each pair of rectangles once. A pixel covered twice sets the same bit as one covered
// once, so only this check notices it.
void ExpectWellFormed(const Region &region)
{
    const auto &rects = region.Rects();
    for (size_t i = 0; i < rects.size(); ++i) {
        EXPECT_FALSE(Region::IsEmptyRect(rects[i])) << "empty rectangle kept at " << i;
        for (size_t j = i + 1; j < rects.size(); ++j)
            EXPECT_TRUE(Region::IsEmptyRect(Region::Intersection(rects[i], rects[j])))
                << "rectangles " << i << " and " << j << " overlap";
    }
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct SubtractCase {
    std::string name;
    RECTL cut;
};

class RegionSubtractTest : public ::testing::TestWithParam<SubtractCase> {};

TEST_P(RegionSubtractTest, LeavesExactlyTheUncutPixels)
{
    // The rectangle is 10 by 8, or 80 pixels. The case "Hole" takes 3 by 3 out of its middle and
    // must leave 71, while "Disjoint" and "Empty" must leave all 80.
    const RECTL outer{4, 4, 14, 12};
    Region region(outer);
    region.Subtract(GetParam().cut);

    ExpectWellFormed(region);
    EXPECT_EQ(CoverOf(region.Rects()), CoverOf(outer) & ~CoverOf(GetParam().cut));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RegionSubtractTest,
    ::testing::Values(SubtractCase{"Hole", {7, 6, 10, 9}},
                      SubtractCase{"LeftEdge", {0, 6, 6, 9}},
                      SubtractCase{"RightEdge", {12, 6, 18, 9}},
                      SubtractCase{"TopBand", {0, 10, 20, 20}},
                      SubtractCase{"BottomBand", {0, 0, 20, 5}},
                      SubtractCase{"LowerLeftCorner", {2, 2, 6, 7}},
                      SubtractCase{"UpperRightCorner", {10, 9, 16, 14}},
                      SubtractCase{"VerticalSlice", {8, 0, 9, 20}},
                      SubtractCase{"Everything", {0, 0, 20, 20}},
                      SubtractCase{"Disjoint", {15, 0, 19, 3}},
                      SubtractCase{"Empty", {8, 8, 8, 10}}),
    [](const auto &info) { return info.param.name; });

TEST(RegionTest, AddOfOverlappingRectanglesCoversTheirUnionOnce)
{
    Region region;
    region.Add(RECTL{2, 2, 10, 6});
    region.Add(RECTL{6, 4, 12, 14});
    region.Add(RECTL{0, 0, 3, 3});
    region.Add(RECTL{5, 5, 5, 9});  // empty: ignored

    ExpectWellFormed(region);
    EXPECT_EQ(CoverOf(region.Rects()),
              CoverOf(RECTL{2, 2, 10, 6}) | CoverOf(RECTL{6, 4, 12, 14}) | CoverOf(RECTL{0, 0, 3, 3}));
    EXPECT_EQ(region.Bounds().xLeft, 0);
    EXPECT_EQ(region.Bounds().yBottom, 0);
    EXPECT_EQ(region.Bounds().xRight, 12);
    EXPECT_EQ(region.Bounds().yTop, 14);
}

TEST(RegionTest, SubtractingARegionWithSeveralHoles)
{
    Region region(RECTL{0, 0, 16, 16});
    Region holes;
    holes.Add(RECTL{2, 2, 5, 5});
    // Overlaps the first hole in the single pixel (4, 4), which must still be cut only once.
    holes.Add(RECTL{4, 4, 9, 7});
    holes.Add(RECTL{12, 0, 16, 3});
    region.Subtract(holes);

    ExpectWellFormed(region);
    EXPECT_EQ(CoverOf(region.Rects()), CoverOf(RECTL{0, 0, 16, 16}) & ~CoverOf(holes.Rects()));
    EXPECT_FALSE(region.Contains(4, 4));
    EXPECT_FALSE(region.Contains(8, 6));
    // Column 9 is the excluded right edge of the second hole, so it stays while column 8 is gone.
    EXPECT_TRUE(region.Contains(9, 6));
    EXPECT_TRUE(region.Contains(0, 15));
    EXPECT_FALSE(region.Contains(16, 15));

    // Here the argument is the object being changed, so the result must not depend on reading
    // rectangles already altered.
    region.Subtract(region);
    EXPECT_TRUE(region.IsEmpty());
}

TEST(RegionTest, IntersectWithRectangleAndRegion)
{
    Region lShape;
    lShape.Add(RECTL{0, 0, 4, 12});
    lShape.Add(RECTL{0, 0, 12, 4});

    Region clipped = lShape;
    clipped.IntersectWith(RECTL{2, 2, 8, 8});
    ExpectWellFormed(clipped);
    EXPECT_EQ(CoverOf(clipped.Rects()), CoverOf(lShape.Rects()) & CoverOf(RECTL{2, 2, 8, 8}));

    Region other;
    other.Add(RECTL{3, 3, 14, 14});
    // Cuts a slice out of the middle, so that the intersection below has several rectangles on
    // both sides.
    other.Subtract(RECTL{6, 0, 8, 20});
    Region both = lShape;
    both.IntersectWith(other);
    ExpectWellFormed(both);
    EXPECT_EQ(CoverOf(both.Rects()), CoverOf(lShape.Rects()) & CoverOf(other.Rects()));

    both.IntersectWith(RECTL{15, 15, 18, 18});
    EXPECT_TRUE(both.IsEmpty());
    RECTL bounds = both.Bounds();
    EXPECT_TRUE(Region::IsEmptyRect(bounds));
}

TEST(RegionTest, OffsetMovesEveryRectangle)
{
    Region region;
    region.Add(RECTL{0, 0, 3, 3});
    region.Add(RECTL{5, 1, 7, 2});
    region.Offset(4, -1);
    // The first rectangle now starts at row -1, which the grid leaves out, so only its rows 0 and
    // 1 are compared.
    EXPECT_EQ(CoverOf(region.Rects()), CoverOf(RECTL{4, -1, 7, 2}) | CoverOf(RECTL{9, 0, 11, 1}));
    EXPECT_TRUE(region.Contains(4, 0));
    EXPECT_FALSE(region.Contains(3, 0));
}

}  // namespace
