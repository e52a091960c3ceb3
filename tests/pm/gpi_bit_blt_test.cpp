/*
 * Checks GpiBitBlt and WinFillRect by comparing surfaces with pictures written out by hand. The
 * fixture gives each test a fresh 3 x 2 source and 5 x 4 target with known pixels, and a test then
 * copies between them, within one, or through a window's clip region. Points name the target's
 * lower left corner, its upper right corner, which is not included, and the source's lower left
 * corner, with y growing upwards.
 */
#include "gpi_test_support.h"
#include "pm_win.h"

#include <string>

namespace {

constexpr uint32_t U = kUnsetPixel;
constexpr uint32_t E = 0xEEEEEE;  // what the target held before

// A surface's pixels, top row first, as the expected pictures are written.
std::vector<uint32_t> TopDown(const Surface &surface)
{
    // Row 0 is the bottom one, so walking y down from the top makes the list read like the
    // picture: the source as set up gives 4 5 6 1 2 3.
    std::vector<uint32_t> pixels;
    for (LONG y = surface.Height() - 1; y >= 0; --y)
        for (LONG x = 0; x < surface.Width(); ++x)
            pixels.push_back(surface.Pixel(x, y));
    return pixels;
}

// A source bitmap of 3 x 2 pixels (1 2 3 on the bottom row, 4 5 6 above) and a
// target bitmap of 5 x 4 pixels filled with E, each in its own memory
// presentation space.
class BitBltTest : public ::testing::Test {
protected:
    struct MemoryPs {
        HDC dc = 0;
        HPS ps = 0;
        HBITMAP bitmap = 0;
        // Looks the surface up by handle each time and dereferences the result at once, so bitmap
        // must name a live bitmap when this is called.
        Surface &Pixels()
        {
            return FindBitmap(bitmap)->PixelsForDrawing();
        }
    };

    void SetUp() override
    {
        source_ = Open(3, 2);
        source_.Pixels().PixelRow(0)[0] = 1;
        source_.Pixels().PixelRow(0)[1] = 2;
        source_.Pixels().PixelRow(0)[2] = 3;
        source_.Pixels().PixelRow(1)[0] = 4;
        source_.Pixels().PixelRow(1)[1] = 5;
        source_.Pixels().PixelRow(1)[2] = 6;
        target_ = Open(5, 4);
        target_.Pixels().Fill(RECTL{0, 0, 5, 4}, E);
    }
    void TearDown() override
    {
        for (MemoryPs *m : {&source_, &target_}) {
            // GpiSetBitmap hands back the bitmap selected until now, so selecting none yields the
            // handle to delete. The presentation space then goes before the device context it is
            // tied to.
            GpiDeleteBitmap(GpiSetBitmap(m->ps, NULLHANDLE));
            GpiDestroyPS(m->ps);
            DevCloseDC(m->dc);
        }
    }
    static MemoryPs Open(ULONG cx, ULONG cy)
    {
        MemoryPs m;
        m.dc = DevOpenDC(kTestHab, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
        SIZEL page{0, 0};
        m.ps = GpiCreatePS(kTestHab, m.dc, &page, PU_PELS | GPIF_LONG | GPIT_NORMAL | GPIA_ASSOC);
        BITMAPINFOHEADER2 header = BitmapHeader(cx, cy);
        m.bitmap = GpiCreateBitmap(m.ps, &header, 0, nullptr, nullptr);
        GpiSetBitmap(m.ps, m.bitmap);
        return m;
    }

    MemoryPs source_;
    MemoryPs target_;
};

TEST_F(BitBltTest, CopiesAtAnOffsetIntoAnotherBitmap)
{
    POINTL points[3] = {{1, 1}, {4, 3}, {0, 0}};
    EXPECT_EQ(GpiBitBlt(target_.ps, source_.ps, 3, points, ROP_SRCCOPY, BBO_AND), GPI_OK);
    EXPECT_EQ(TopDown(target_.Pixels()), (std::vector<uint32_t>{
                                             E, E, E, E, E,  //
                                             E, 4, 5, 6, E,  //
                                             E, 1, 2, 3, E,  //
                                             E, E, E, E, E}));
}

TEST_F(BitBltTest, SourcePointsOutsideTheBitmapReadAsUnset)
{
    // Target (x, y) reads source (x - 1, y - 1): (1, 1) reads the 1 at (0, 0), and the outer rows
    // and columns fall outside the source. All 20 pixels are written, so no E remains.
    POINTL points[3] = {{0, 0}, {5, 4}, {-1, -1}};
    EXPECT_EQ(GpiBitBlt(target_.ps, source_.ps, 3, points, ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
    EXPECT_EQ(TopDown(target_.Pixels()), (std::vector<uint32_t>{
                                             U, U, U, U, U,  //
                                             U, 4, 5, 6, U,  //
                                             U, 1, 2, 3, U,  //
                                             U, U, U, U, U}));
}

TEST_F(BitBltTest, TargetRectanglePastTheBitmapIsClipped)
{
    // Only columns 3 and 4 of rows 0 and 1 exist in the target. The source must shift with the
    // clipped edge: target (3, 0) reads source (0, 1), which is 4, and row 1 reads past the
    // source's top.
    POINTL points[3] = {{3, -1}, {7, 2}, {0, 0}};
    EXPECT_EQ(GpiBitBlt(target_.ps, source_.ps, 3, points, ROP_SRCCOPY, BBO_AND), GPI_OK);
    EXPECT_EQ(TopDown(target_.Pixels()), (std::vector<uint32_t>{
                                             E, E, E, E, E,  //
                                             E, E, E, E, E,  //
                                             E, E, E, U, U,  //
                                             E, E, E, 4, 5}));
}

TEST_F(BitBltTest, SourceWithoutABitmapReadsAsUnset)
{
    GpiDeleteBitmap(GpiSetBitmap(source_.ps, NULLHANDLE));
    // The handle is cleared because the bitmap is gone; from here source_.Pixels() must not be
    // called, though TearDown can still release the rest.
    source_.bitmap = 0;
    POINTL points[3] = {{0, 0}, {2, 1}, {0, 0}};
    EXPECT_EQ(GpiBitBlt(target_.ps, source_.ps, 3, points, ROP_SRCCOPY, BBO_AND), GPI_OK);
    EXPECT_EQ(TopDown(target_.Pixels()), (std::vector<uint32_t>{
                                             E, E, E, E, E,  //
                                             E, E, E, E, E,  //
                                             E, E, E, E, E,  //
                                             U, U, E, E, E}));
}

TEST_F(BitBltTest, OverlappingCopyWithinOneBitmapReadsTheOriginal)
{
    Surface &pixels = target_.Pixels();
    for (LONG y = 0; y < 4; ++y)
        pixels.PixelRow(y)[0] = 10 + ULONG(y);
    // Rows 0 to 2 move up to rows 1 to 3. Copying in place from the bottom would carry the 10 into
    // every row instead of giving 10, 10, 11, 12.
    POINTL up[3] = {{0, 1}, {1, 4}, {0, 0}};
    EXPECT_EQ(GpiBitBlt(target_.ps, target_.ps, 3, up, ROP_SRCCOPY, BBO_AND), GPI_OK);
    EXPECT_EQ(pixels.Pixel(0, 0), 10u);
    EXPECT_EQ(pixels.Pixel(0, 1), 10u);
    EXPECT_EQ(pixels.Pixel(0, 2), 11u);
    EXPECT_EQ(pixels.Pixel(0, 3), 12u);

    POINTL right[3] = {{1, 0}, {3, 2}, {0, 0}};
    EXPECT_EQ(GpiBitBlt(source_.ps, source_.ps, 3, right, ROP_SRCCOPY, BBO_AND), GPI_OK);
    EXPECT_EQ(TopDown(source_.Pixels()), (std::vector<uint32_t>{4, 4, 5, 1, 1, 2}));
}

TEST_F(BitBltTest, IntoAWindowPresentationSpaceThroughItsClip)
{
    Surface window;
    ASSERT_TRUE(window.Allocate(8, 6, E));
    // The window sits at (2, 1) of its top-level surface; it may change its own
    // 4 x 3 pixels except one, covered by something else.
    Region clip(RECTL{2, 1, 6, 4});
    // The clip is in the surface's coordinates, so the hole at (3, 2) is window pixel (1, 1),
    // where the source's 5 would land; E stays there.
    clip.Subtract(RECTL{3, 2, 4, 3});
    HPS hps = CreateWindowPresentationSpace(0x1234, &window, 2, 1, clip);
    ASSERT_NE(hps, NULLHANDLE);

    // The rectangle is one column wider than the window, and the clip ends it at surface column 5.
    // Window column 3 and row 2 lie beyond the source and become U.
    POINTL points[3] = {{0, 0}, {5, 3}, {0, 0}};
    EXPECT_EQ(GpiBitBlt(hps, source_.ps, 3, points, ROP_SRCCOPY, BBO_AND), GPI_OK);
    EXPECT_EQ(TopDown(window), (std::vector<uint32_t>{
                                   E, E, E, E, E, E, E, E,  //
                                   E, E, E, E, E, E, E, E,  //
                                   E, E, U, U, U, U, E, E,  //
                                   E, E, 4, E, 6, U, E, E,  //
                                   E, E, 1, 2, 3, U, E, E,  //
                                   E, E, E, E, E, E, E, E}));

    // And back out of the window into a bitmap, from a negative source point.
    POINTL back[3] = {{0, 0}, {5, 4}, {-1, -1}};
    EXPECT_EQ(GpiBitBlt(target_.ps, hps, 3, back, ROP_SRCCOPY, BBO_AND), GPI_OK);
    EXPECT_EQ(TopDown(target_.Pixels()), (std::vector<uint32_t>{
                                             E, U, U, U, U,  //
                                             E, 4, E, 6, U,  //
                                             E, 1, 2, 3, U,  //
                                             E, E, E, E, E}));

    // The presentation space was given a pointer to window, a local, so it is destroyed before
    // that surface goes out of scope.
    DestroyWindowPresentationSpace(hps);
    EXPECT_EQ(FindPresentationSpace(hps), nullptr);
}

struct RopCase {
    std::string name;
    LONG rop;
    LONG count;
    LONG result;
    std::vector<uint32_t> bottomRow;  // the target's bottom row afterwards
};

class BitBltRopTest : public BitBltTest, public ::testing::WithParamInterface<RopCase> {};

TEST_P(BitBltRopTest, BottomRow)
{
    const RopCase &c = GetParam();
    // With a count of 4 the last point gives the source rectangle, 3 x 1 like the target's, so
    // nothing is stretched.
    POINTL points[4] = {{0, 0}, {3, 1}, {0, 0}, {3, 1}};
    EXPECT_EQ(GpiBitBlt(target_.ps, source_.ps, c.count, points, c.rop, BBO_AND), c.result);
    const Surface &pixels = target_.Pixels();
    std::vector<uint32_t> row(pixels.PixelRow(0), pixels.PixelRow(0) + pixels.Width());
    EXPECT_EQ(row, c.bottomRow);
}

// Inversion stays within the low 24 bits: source 1 becomes 0xFFFFFE. The last two cases must fail
// and leave the whole row at E; two points name only the target, and ROP_SRCCOPY needs a source
// point.
INSTANTIATE_TEST_SUITE_P(
    Rops, BitBltRopTest,
    ::testing::Values(RopCase{"Zero", ROP_ZERO, 3, GPI_OK, {0, 0, 0, E, E}},
                      RopCase{"One", ROP_ONE, 3, GPI_OK, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, E, E}},
                      RopCase{"NotSource", ROP_NOTSRCCOPY, 3, GPI_OK, {0xFFFFFE, 0xFFFFFD, 0xFFFFFC, E, E}},
                      RopCase{"FourPointsOfOneSize", ROP_SRCCOPY, 4, GPI_OK, {1, 2, 3, E, E}},
                      RopCase{"OtherRop", ROP_SRCAND, 3, GPI_ERROR, {E, E, E, E, E}},
                      RopCase{"TwoPointsWithASource", ROP_SRCCOPY, 2, GPI_ERROR, {E, E, E, E, E}}),
    [](const auto &info) { return info.param.name; });

TEST_F(BitBltTest, StretchingAndUnknownHandlesFail)
{
    POINTL stretch[4] = {{0, 0}, {4, 2}, {0, 0}, {2, 1}};
    EXPECT_EQ(GpiBitBlt(target_.ps, source_.ps, 4, stretch, ROP_SRCCOPY, BBO_AND), GPI_ERROR);
    POINTL points[3] = {{0, 0}, {3, 2}, {0, 0}};
    EXPECT_EQ(GpiBitBlt(target_.ps, 0x30FFFFFF, 3, points, ROP_SRCCOPY, BBO_AND), GPI_ERROR);
    EXPECT_EQ(GpiBitBlt(0x30FFFFFF, source_.ps, 3, points, ROP_SRCCOPY, BBO_AND), GPI_ERROR);
    EXPECT_EQ(GpiBitBlt(target_.ps, source_.bitmap, 3, points, ROP_SRCCOPY, BBO_AND), GPI_ERROR);
    EXPECT_EQ(GpiBitBlt(target_.ps, source_.ps, 3, nullptr, ROP_SRCCOPY, BBO_AND), GPI_ERROR);
    EXPECT_EQ(TopDown(target_.Pixels()), std::vector<uint32_t>(20, E));
}

TEST_F(BitBltTest, FillRectIsClippedLikeACopy)
{
    Surface window;
    ASSERT_TRUE(window.Allocate(4, 3, E));
    Region clip(RECTL{1, 0, 4, 3});
    clip.Subtract(RECTL{2, 1, 3, 2});
    HPS hps = CreateWindowPresentationSpace(0x1234, &window, 1, 0, clip);

    // Reaches past the window on every side, so the clip alone decides what turns white; surface
    // column 0 and the hole at (2, 1) keep E.
    RECTL all{-5, -5, 10, 10};
    EXPECT_TRUE(WinFillRect(hps, &all, CLR_WHITE));
    RECTL top{0, 2, 2, 3};
    EXPECT_TRUE(WinFillRect(hps, &top, 0x123456));
    // Left equals right, so the rectangle is empty: the call succeeds and paints nothing.
    RECTL none{1, 1, 1, 3};
    EXPECT_TRUE(WinFillRect(hps, &none, CLR_BLACK));
    EXPECT_FALSE(WinFillRect(hps, &all, -7));
    EXPECT_FALSE(WinFillRect(0x30FFFFFF, &all, CLR_BLACK));
    constexpr uint32_t W = 0xFFFFFF, C = 0x123456;
    EXPECT_EQ(TopDown(window), (std::vector<uint32_t>{
                                   E, C, C, W,  //
                                   E, W, E, W,  //
                                   E, W, W, W}));

    // The right and top edges are excluded: this paints columns 3 and 4 of rows 2 and 3, the
    // bitmap's upper right corner.
    RECTL corner{3, 2, 5, 4};
    EXPECT_TRUE(WinFillRect(target_.ps, &corner, CLR_BLACK));
    EXPECT_EQ(target_.Pixels().Pixel(4, 3), 0u);
    EXPECT_EQ(target_.Pixels().Pixel(3, 2), 0u);
    EXPECT_EQ(target_.Pixels().Pixel(2, 2), E);
    DestroyWindowPresentationSpace(hps);
}

}  // namespace
