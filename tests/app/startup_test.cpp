// Whole runs of the viewer's main: the picture or region the first paint
// settles on, the frame it sizes, and the end on the released Enter key.
#include "surface.h"
#include "viewer_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace viewer_test;

// The title during a run. A direct LoadPicture call replaces it with the path and the picture's
// measurements, which some tests use to tell the two apart.
const char fixedTitle[] = "Pelmark ver.1.27c";

// Each test writes its picture, then gives RunViewer the arguments and a check. The check runs
// when the message loop first waits for input, while the windows still exist, so expectations
// about the frame, the document and the screen belong inside it. The frame sits at the screen's
// lower-left corner with the client at its bottom, so screen and client coordinates are the same.
class ViewerRun : public ::testing::Test {
protected:
    // ExpectedFrameRect clips to this same 1024 by 768, so the two have to change together.
    HeadlessDisplay display{1024, 768};

    HWND Frame() const { return viewerApp.frameWindow; }

    // The region is in picture coordinates and keeps the size asked for, even where the picture or
    // the screen is smaller.
    void ExpectRegion(LONG x, LONG y, LONG cx, LONG cy)
    {
        EXPECT_EQ(viewerApp.region.x, x);
        EXPECT_EQ(viewerApp.region.y, y);
        EXPECT_EQ(viewerApp.region.cx, cx);
        EXPECT_EQ(viewerApp.region.cy, cy);
    }
};

TEST_F(ViewerRun, WithoutAFileShowsTheBlankPicture)
{
    int status = RunViewer(display, {}, [&]() {
        EXPECT_EQ(viewerApp.document.displayWidth, 640);
        EXPECT_EQ(viewerApp.document.displayHeight, 128);
        EXPECT_EQ(viewerApp.document.colourBits, 24);
        EXPECT_STREQ(viewerApp.document.path, "");
        ExpectRegion(0, 0, 640, 128);
        EXPECT_RECT_EQ(ExpectedFrameRect(640, 128), display.WindowRect(Frame()));
        EXPECT_EQ(display.WindowTitle(Frame()), fixedTitle);
        EXPECT_EQ(display.ActiveWindow(), Frame());
        // A bitmap whose bits were never set shows the one fixed colour.
        int others = 0;
        // Every seventh pixel each way gives 19 rows of 92 samples. Counting the mismatches yields
        // one failure instead of up to 1748.
        for (LONG y = 0; y < 128; y += 7)
            for (LONG x = 0; x < 640; x += 7)
                others += display.ScreenPixel(x, y) != kUnsetPixel;
        EXPECT_EQ(others, 0);

        // With an empty path, only the space that follows it is left in front of the bracket.
        viewerApp.LoadPicture();
        EXPECT_EQ(display.WindowTitle(Frame()), " (x=640 , y=128, colour bit=24)");
    });
    EXPECT_EQ(status, 0);
}

TEST_F(ViewerRun, ShowsAWholeBmpPicture)
{
    const std::string bmp = WriteBmp("run_whole.bmp", 96, 60);
    // The -x in front must neither be taken for the picture nor keep the next argument from being
    // read.
    int status = RunViewer(display, {"-x", bmp}, [&]() {
        ExpectRegion(0, 0, 96, 60);
        EXPECT_RECT_EQ(ExpectedFrameRect(96, 60), display.WindowRect(Frame()));
        EXPECT_EQ(display.WindowTitle(Frame()), fixedTitle);
        // Rows count from the bottom, so 0 and 59 are the lowest and highest, and a picture shown
        // upside down would fail here.
        for (LONG y : {0L, 30L, 59L})
            for (LONG x : {0L, 50L, 95L})
                EXPECT_EQ(display.ScreenPixel(x, y), PatternColour(x, y)) << x << ", " << y;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(ViewerRun, ShowsAJpegPictureAtItsOwnSize)
{
    const std::string jpg = WriteFlatJpeg("run_flat.jpg", 48, 24, 0x2080c0);
    // The fixture depends on the external cjpeg program, so its absence skips the test instead of
    // failing it.
    if (jpg.empty())
        GTEST_SKIP() << "cjpeg could not make the fixture";
    RunViewer(display, {jpg}, [&]() {
        EXPECT_RECT_EQ(ExpectedFrameRect(48, 24), display.WindowRect(Frame()));
        EXPECT_EQ(viewerApp.document.colourBits, 24);
        const uint32_t pixel = display.ScreenPixel(20, 10);
        // JPEG is lossy, so each channel may be off by up to 3.
        EXPECT_NEAR((int)(pixel >> 16 & 0xff), 0x20, 3);
        EXPECT_NEAR((int)(pixel >> 8 & 0xff), 0x80, 3);
        EXPECT_NEAR((int)(pixel & 0xff), 0xc0, 3);
    });
}

TEST_F(ViewerRun, StretchesNonSquarePixelsOfABmp)
{
    // y resolution twice x: twice as wide, resampled.
    const std::string bmp = WriteBmp("run_aspect.bmp", 20, 10, 0x40, 1000, 2000);
    RunViewer(display, {bmp}, [&]() {
        // 20 columns times 2000 / 1000 gives 40, and the height stays 10.
        EXPECT_EQ(viewerApp.document.displayWidth, 40);
        EXPECT_EQ(viewerApp.document.displayHeight, 10);
        EXPECT_RECT_EQ(ExpectedFrameRect(40, 10), display.WindowRect(Frame()));
        EXPECT_EQ(display.ScreenPixel(0, 0), PatternColour(0, 0));
        // Each source column now covers two, so column 38 comes from 38 / 2 = 19, the last one in
        // the file.
        EXPECT_EQ(display.ScreenPixel(38, 9), PatternColour(19, 9));
    });
}

TEST_F(ViewerRun, RegionOptionSizesTheClientAndShowsThatRectangle)
{
    // The bitmap of the larger picture keeps the reader's rows as they came.
    for (LONG width : {64L, 600L}) {
        SCOPED_TRACE(width);
        const std::string bmp = WriteBmp("run_region.bmp", width, 40);
        RunViewer(display, {"-r8_4_20_10", bmp}, [&]() {
            ExpectRegion(8, 4, 20, 10);
            EXPECT_RECT_EQ(ExpectedFrameRect(20, 10), display.WindowRect(Frame()));
            // The region limits what is shown, not what is loaded: the document keeps the full
            // width.
            EXPECT_EQ(viewerApp.document.displayWidth, width);
            // The region's offset is added to each client position, so client pixel (19, 9) must
            // show picture pixel (27, 13).
            for (LONG y : {0L, 5L, 9L})
                for (LONG x : {0L, 11L, 19L})
                    EXPECT_EQ(display.ScreenPixel(x, y), PatternColour(8 + x, 4 + y))
                        << x << ", " << y;
        });
    }
}

TEST_F(ViewerRun, RegionReachingPastThePictureKeepsItsSize)
{
    const std::string bmp = WriteBmp("run_past.bmp", 64, 40);
    // Here the option follows the path, while other tests put it first: both orders have to work.
    RunViewer(display, {bmp, "-r50_30_40_25"}, [&]() {
        ExpectRegion(50, 30, 40, 25);
        EXPECT_RECT_EQ(ExpectedFrameRect(40, 25), display.WindowRect(Frame()));
        // The part inside the picture: x 50..63, y 30..39 of the picture.
        EXPECT_EQ(display.ScreenPixel(0, 0), PatternColour(50, 30));
        // The picture's last pixel, (63, 39), lies at 63 - 50 = 13 and 39 - 30 = 9.
        EXPECT_EQ(display.ScreenPixel(13, 9), PatternColour(63, 39));
    });
}

TEST_F(ViewerRun, RegionWithAZeroSizeIsReplacedByTheWholePicture)
{
    const std::string bmp = WriteBmp("run_zero.bmp", 64, 40);
    // The last option leaves out the fourth number and must end the same way as a zero height. The
    // offset 8, 4 is dropped along with the size.
    for (const char *option : {"-r8_4_0_10", "-r8_4_20_0", "-r8_4_20"}) {
        SCOPED_TRACE(option);
        RunViewer(display, {option, bmp}, [&]() {
            ExpectRegion(0, 0, 64, 40);
            EXPECT_RECT_EQ(ExpectedFrameRect(64, 40), display.WindowRect(Frame()));
            EXPECT_EQ(display.ScreenPixel(3, 2), PatternColour(3, 2));
        });
    }
}

TEST_F(ViewerRun, RegionLargerThanTheScreenStopsAtItsEdges)
{
    const std::string bmp = WriteBmp("run_large.bmp", 64, 40);
    // The region is expected exactly as the option names it, and only the frame is cut to the
    // screen.
    struct Case {
        const char *option;
        DisplayRegion region;
        RECTL frame;
    } cases[] = {
        {"-r2_3_3000_2000", {2, 3, 3000, 2000}, {0, 0, 1024, 768}},
        // The largest sizes the option can name: the title row cannot be added
        // to them, and the frame stops at the screen all the same.
        {"-r2_3_30_2147483647", {2, 3, 30, 2147483647}, {0, 0, 30, 768}},
        {"-r2_3_2147483647_2147483647", {2, 3, 2147483647, 2147483647}, {0, 0, 1024, 768}},
        {"-r2_3_2147483647_30", {2, 3, 2147483647, 30}, {0, 0, 1024, 30 + TitleBarHeight()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option);
        RunViewer(display, {c.option, bmp}, [&]() {
            ExpectRegion(c.region.x, c.region.y, c.region.cx, c.region.cy);
            EXPECT_RECT_EQ(c.frame, display.WindowRect(Frame()));
            // Anchored at the client's lower-left corner.
            EXPECT_EQ(display.ScreenPixel(0, 0), PatternColour(2, 3));
            // This point lies inside the smallest client of the four cases, which is 30 wide or 30
            // high.
            EXPECT_EQ(display.ScreenPixel(10, 20), PatternColour(12, 23));
        });
    }
}

TEST_F(ViewerRun, UnreadableFirstFileLeavesANothingSizedPicture)
{
    const std::string missing = TempPath("run_missing.bmp");
    // Clears a file left by an earlier run. The result is ignored, since there is usually nothing
    // to remove.
    remove(missing.c_str());
    RunViewer(display, {missing}, [&]() {
        EXPECT_EQ(viewerApp.document.displayWidth, 0);
        EXPECT_EQ(viewerApp.document.displayHeight, 0);
        ExpectRegion(0, 0, 0, 0);
        // An empty picture gives a client of no height, yet the frame must stay wide enough for
        // its title.
        EXPECT_TRUE(HoldsTheWholeTitle(display.WindowRect(Frame())));
        EXPECT_EQ(display.WindowTitle(Frame()), fixedTitle);

        // The second attempt fails as well, but the path still reaches the title, with zeros for
        // the measurements.
        viewerApp.LoadPicture();
        EXPECT_EQ(display.WindowTitle(Frame()), missing + " (x=0 , y=0, colour bit=0)");
    });
}

TEST_F(ViewerRun, FileWithAnotherExtensionTakesTheFallback)
{
    // A real BMP, but named so that no reader is chosen.
    const std::string bmp = WriteBmp("run_named.jpeg", 64, 40);
    // The reader is picked by the file's suffix and not by its content, so the valid BMP data
    // inside makes no difference.
    RunViewer(display, {bmp}, [&]() {
        EXPECT_EQ(viewerApp.document.displayWidth, 0);
        ExpectRegion(0, 0, 0, 0);
        EXPECT_TRUE(HoldsTheWholeTitle(display.WindowRect(Frame())));
    });
}

TEST_F(ViewerRun, LastPathWinsAndIsHandedToTheDocument)
{
    const std::string first = WriteBmp("run_first.bmp", 20, 10);
    const std::string last = WriteBmp("run_last.bmp", 30, 12);
    RunViewer(display, {first, last}, [&]() {
        EXPECT_STREQ(viewerApp.document.path, last.c_str());
        // The start file is used up by now: the document has the path and this pointer is null
        // again.
        EXPECT_EQ(viewerApp.initialFile, nullptr);
        EXPECT_RECT_EQ(ExpectedFrameRect(30, 12), display.WindowRect(Frame()));
    });
}

TEST_F(ViewerRun, MainEndsWithStatusZeroAndDestroysTheFrame)
{
    // Taken while the loop runs, because the handle is needed after main has returned. The check
    // against NULLHANDLE proves that it was really filled in, without which the search below would
    // show nothing.
    HWND frame = NULLHANDLE;
    int status = RunViewer(display, {}, [&]() { frame = Frame(); });
    EXPECT_EQ(status, 0);
    EXPECT_NE(frame, NULLHANDLE);
    for (HWND window : display.TopLevelWindows())
        EXPECT_NE(window, frame);
}

}
