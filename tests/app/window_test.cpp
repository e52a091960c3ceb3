// The frame and client: creation, the system menu and About box, the
// dispatch of the quiet messages, and where SizeFrameToClient puts the frame.
#include "viewer_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace viewer_test;

// The title expected once a paint has run. Loading a picture puts an info line in its place until
// the next paint, so tests compare against this only after RunUntilIdle.
const char fixedTitle[] = "Pelmark ver.1.27c";

class ViewerWindow : public ViewerSession {};

// Start dispatches nothing, so the first half sees the state CreateWindows leaves behind and the
// second half what the first paint makes of it. The picture is already loaded in the first half,
// but the frame still surrounds a 16 x 16 client.
TEST_F(ViewerWindow, CreationShowsA16By16ClientThenTheFirstPaintSizesToThePicture)
{
    const std::string bmp = WriteBmp("window_start.bmp", 64, 40);
    Start(bmp.c_str());

    const HWND frame = viewerApp.frameWindow;
    ASSERT_NE(frame, NULLHANDLE);
    EXPECT_EQ(viewerApp.anchorBlock, hab);
    EXPECT_EQ(WinQueryWindow(viewerApp.clientWindow, QW_PARENT), frame);
    EXPECT_EQ(viewerApp.scrollBars.client, viewerApp.clientWindow);
    EXPECT_NE(viewerApp.document.picturePs, NULLHANDLE);
    EXPECT_TRUE(display.IsShown(frame));
    EXPECT_EQ(display.ActiveWindow(), frame);
    EXPECT_RECT_EQ(ExpectedFrameRect(16, 16), display.WindowRect(frame));
    // Creation consumes the start-up path: the pointer is cleared, and from then on the name is
    // found in document.path.
    EXPECT_EQ(viewerApp.initialFile, nullptr);
    EXPECT_STREQ(viewerApp.document.path, bmp.c_str());
    EXPECT_EQ(viewerApp.document.sourceKind, SOURCE_FILE);
    // Must still be set here, because it is the first paint that sizes the frame to the picture
    // and clears it.
    EXPECT_NE(viewerApp.firstPaintPending, 0);

    EXPECT_FALSE(display.RunUntilIdle());
    EXPECT_EQ(viewerApp.firstPaintPending, 0);
    EXPECT_RECT_EQ(ExpectedFrameRect(64, 40), display.WindowRect(frame));
    EXPECT_EQ(display.WindowTitle(frame), fixedTitle);
    EXPECT_EQ(viewerApp.region.x, 0);
    EXPECT_EQ(viewerApp.region.y, 0);
    EXPECT_EQ(viewerApp.region.cx, 64);
    EXPECT_EQ(viewerApp.region.cy, 40);
    // Samples both edges and the middle in each direction; the last row is 39 and the last column
    // 63. Screen and picture coordinates can be compared directly because the frame puts the
    // client's lower left corner at the desktop origin.
    for (LONG y : {0L, 17L, 39L})
        for (LONG x : {0L, 31L, 63L})
            EXPECT_EQ(display.ScreenPixel(x, y), PatternColour(x, y)) << x << ", " << y;
}

// LoadPicture is called directly and nothing is dispatched after it, so the info line stays
// readable until an invalidation brings the next paint.
TEST_F(ViewerWindow, TitleShowsTheInfoLineFromALoadUntilTheNextPaint)
{
    const std::string bmp = WriteBmp("window_title.bmp", 30, 20);
    Start(bmp.c_str());
    display.RunUntilIdle();
    const HWND frame = viewerApp.frameWindow;
    ASSERT_EQ(display.WindowTitle(frame), fixedTitle);

    viewerApp.LoadPicture();
    EXPECT_EQ(display.WindowTitle(frame), bmp + " (x=30 , y=20, colour bit=24)");

    WinInvalidateRect(viewerApp.clientWindow, nullptr, FALSE);
    display.RunUntilIdle();
    EXPECT_EQ(display.WindowTitle(frame), fixedTitle);
}

// Only the first paint sizes the frame by itself. Later paints must leave a window where the user
// put it, and an explicit SizeFrameToClient brings it back to the origin.
TEST_F(ViewerWindow, MovedWindowReturnsToTheOriginOnlyWhenSizedAgain)
{
    const std::string bmp = WriteBmp("window_moved.bmp", 50, 30);
    Start(bmp.c_str());
    display.RunUntilIdle();
    const HWND frame = viewerApp.frameWindow;

    display.MoveWindowByUser(frame, 200, 150);
    display.Expose(frame, RECTL{0, 0, 50, 30});
    display.RunUntilIdle();
    // The client keeps its 50 x 30 size, so the right edge is 200 + 50 and the top is 150 + 30
    // plus the title bar. The frame adds nothing at the sides or at the bottom.
    const RECTL moved = {200, 150, 250, 180 + TitleBarHeight()};
    EXPECT_RECT_EQ(moved, display.WindowRect(frame));
    EXPECT_EQ(display.WindowTitle(frame), fixedTitle);
    // The same region is copied again at the new place.
    EXPECT_EQ(display.ScreenPixel(200 + 7, 150 + 9), PatternColour(7, 9));

    // Besides moving the frame back, sizing must leave it shown and active.
    viewerApp.SizeFrameToClient(frame, 50, 30);
    EXPECT_RECT_EQ(ExpectedFrameRect(50, 30), display.WindowRect(frame));
    EXPECT_TRUE(display.IsShown(frame));
    EXPECT_EQ(display.ActiveWindow(), frame);
}

// The left and bottom edges stay at the origin for oversized clients, and only the far edges stop
// at the screen's. A client of 2000 x 100 therefore gives a frame 1024 wide with its full height.
// The size 1024 x (768 - title bar) fills the screen exactly and needs no clamping.
TEST_F(ViewerWindow, SizeFrameToClientKeepsRealSizesExactlyAndClampsOnlyTheRightAndTopEdges)
{
    Start(nullptr);
    display.RunUntilIdle();
    const HWND frame = viewerApp.frameWindow;
    struct {
        LONG cx, cy;
    } sizes[] = {{2000, 100}, {100, 2000}, {5000, 5000}, {1024, 768 - TitleBarHeight()},
                 // However small.
                 {1, 1}, {0, 5}, {5, 0}, {16, 16}};
    for (const auto &s : sizes) {
        SCOPED_TRACE(testing::Message() << s.cx << " x " << s.cy);
        viewerApp.SizeFrameToClient(frame, s.cx, s.cy);
        EXPECT_RECT_EQ(ExpectedFrameRect(s.cx, s.cy), display.WindowRect(frame));
    }
}

// A frame with a border reaches below and left of the desktop's origin, so
// that its client sits at the origin; its height and width run between both
// edges of the calculated rectangle.
TEST_F(ViewerWindow, SizeFrameToClientPutsTheClientOfABorderedFrameAtTheOrigin)
{
    Start(nullptr);
    display.RunUntilIdle();
    ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER;
    const HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, nullptr, "Bordered", 0, 0, 1, nullptr);
    ASSERT_NE(frame, NULLHANDLE);
    // An empty client rectangle grows into the frame around it, so the distance its bottom edge
    // drops below zero is the border's thickness b.
    RECTL around{0, 0, 0, 0};
    WinCalcFrameRect(frame, &around, FALSE);
    const LONG b = -around.yBottom;
    ASSERT_GT(b, 0);
    struct {
        LONG cx, cy;
    } sizes[] = {{100, 50}, {2000, 100}, {100, 2000}};
    for (const auto &s : sizes) {
        SCOPED_TRACE(testing::Message() << s.cx << " x " << s.cy);
        viewerApp.SizeFrameToClient(frame, s.cx, s.cy);
        // For 2000 x 100 the right edge stops at 1024, while the left and bottom edges stay at -b.
        // Moving those to 0 would push the client away from the origin by the border's width.
        const RECTL expected{-b, -b, std::min<LONG>(s.cx + b, 1024),
                             std::min<LONG>(s.cy + TitleBarHeight() + b, 768)};
        EXPECT_RECT_EQ(expected, display.WindowRect(frame));
    }
    // This frame is the test's own and not one of viewerApp's windows, so the test destroys it
    // itself.
    WinDestroyWindow(frame);
}

// A client of 0 x 0 is the exception to exact sizes: the frame must be wider than its client, or
// the title and the system-menu button would be cut off.
TEST_F(ViewerWindow, SizeFrameToClientKeepsAFrameAroundNoPictureAsWideAsItsTitle)
{
    Start(nullptr);
    display.RunUntilIdle();
    const HWND frame = viewerApp.frameWindow;
    viewerApp.SizeFrameToClient(frame, 0, 0);
    EXPECT_TRUE(HoldsTheWholeTitle(display.WindowRect(frame)));
}

TEST_F(ViewerWindow, SystemMenuEndsWithASeparatorAndTheAboutItem)
{
    Start(nullptr);
    const std::vector<std::string> items = SystemMenuItems(viewerApp.frameWindow);
    // Stops the test on a shorter menu, since size() - 2 is unsigned and would wrap round to a
    // huge index. The tilde in the last item marks A as its mnemonic, which the About test types.
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[items.size() - 2], "<separator>");
    EXPECT_EQ(items[items.size() - 1], "1:~About This");
}

// The About box runs its own modal loop; this collects what it shows and
// dismisses it from the first wait for input inside that loop.
struct AboutBoxSeen {
    int waits = 0;
    bool seen = false;
    std::string caption;
    std::vector<std::string> texts;
};

// The handler keeps references to display and seen, so both must outlive it; callers remove it
// before seen goes out of scope. On the first wait it records the visible windows other than the
// viewer's frame and types Enter. On later waits it only counts and returns false, so no further
// Enter reaches the viewer.
void WatchForAboutBox(HeadlessDisplay &display, AboutBoxSeen &seen)
{
    display.SetIdleHandler([&display, &seen]() {
        ++seen.waits;
        if (seen.waits > 1)
            return false;
        for (HWND window : display.TopLevelWindows()) {
            if (window == viewerApp.frameWindow || !display.IsShown(window))
                continue;
            seen.seen = true;
            seen.caption = display.WindowTitle(window);
            // Walks the dialog's children from the topmost one down through its siblings, which
            // collects the static text as well as the button.
            for (HWND child = WinQueryWindow(window, QW_TOP); child != NULLHANDLE;
                 child = WinQueryWindow(child, QW_NEXT))
                seen.texts.push_back(WindowText(child));
        }
        display.TypeKey(VK_NEWLINE);
        return true;
    });
}

// The trailing newline is part of the caption and is compared exactly.
const char aboutCaption[] = "Pelmark, a Vellbright 62 catalog jpeg image viewer\n";
const char aboutText[] =
    "Pelmark picture viewer, 2026, the Pelmark developers\n"
    "See README.md of the Pelmark project\n"
    "\n"
    "This software is based in part on the work of the Independent JPEG Group.\n";

TEST_F(ViewerWindow, ChoosingAboutFromTheSystemMenuShowsTheAboutBox)
{
    Start(nullptr);
    display.RunUntilIdle();

    // Open the pull-down with a click on the system-menu button, then take the
    // item by its mnemonic.
    const HWND systemMenu = WinWindowFromID(viewerApp.frameWindow, FID_SYSMENU);
    SWP button = {};
    WinQueryWindowPos(systemMenu, &button);
    // The centre is worked out in the button's own coordinates and then mapped to the desktop's,
    // which the click uses.
    POINTL centre = {button.cx / 2, button.cy / 2};
    WinMapWindowPoints(systemMenu, HWND_DESKTOP, &centre, 1);
    display.Click(centre.x, centre.y);
    EXPECT_FALSE(display.RunUntilIdle());

    AboutBoxSeen seen;
    // Installed only after the pull-down is open, so that the first wait it handles is the About
    // box's and not the one that ended the opening click.
    WatchForAboutBox(display, seen);
    display.TypeCharacter('a');
    EXPECT_FALSE(display.RunUntilIdle());
    display.SetIdleHandler(nullptr);

    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.caption, aboutCaption);
    // Any child may hold the text, so the test does not depend on the order of the dialog's
    // controls.
    bool textFound = false;
    for (const std::string &text : seen.texts)
        textFound = textFound || text == aboutText;
    EXPECT_TRUE(textFound);
    // Dismissed, and the Enter that did it did not close the viewer.
    for (HWND window : display.TopLevelWindows()) {
        if (window != viewerApp.frameWindow) {
            EXPECT_FALSE(display.IsShown(window));
        }
    }
    EXPECT_TRUE(WinIsWindow(hab, viewerApp.frameWindow));
}

// WinSendMsg returns only when the command has been handled, so a modal box would have run its
// loop and raised waits meanwhile. The count of top-level windows also catches a window that opens
// without a loop.
TEST_F(ViewerWindow, OtherCommandsShowNothing)
{
    Start(nullptr);
    display.RunUntilIdle();
    AboutBoxSeen seen;
    WatchForAboutBox(display, seen);
    const size_t windows = display.TopLevelWindows().size();
    for (USHORT id : {0, 2, 100, 0xffff}) {
        EXPECT_EQ(WinSendMsg(viewerApp.clientWindow, WM_COMMAND, MPFROMSHORT(id),
                             MPFROM2SHORT(CMDSRC_MENU, FALSE)),
                  (MRESULT)0);
    }
    display.SetIdleHandler(nullptr);
    EXPECT_EQ(seen.waits, 0);
    EXPECT_EQ(display.TopLevelWindows().size(), windows);
}

// The messages go straight to Dispatch with non-zero parameters, so a handler that took them for a
// size or a scroll position would show up in the frame, the region or the scroll bars. WM_DESTROY
// is included, and the frame must still exist afterwards.
TEST_F(ViewerWindow, QuietMessagesAnswerZeroAndChangeNothing)
{
    const std::string bmp = WriteBmp("window_quiet.bmp", 40, 30);
    Start(bmp.c_str());
    display.RunUntilIdle();
    const HWND frame = viewerApp.frameWindow;
    const RECTL before = display.WindowRect(frame);
    const ULONG messages[] = {WM_SIZE, WM_VSCROLL, WM_HSCROLL, DM_DRAGLEAVE, WM_DESTROY};
    for (ULONG msg : messages) {
        SCOPED_TRACE(msg);
        EXPECT_EQ(viewerApp.Dispatch(viewerApp.clientWindow, msg, MPFROM2SHORT(5, 6),
                                     MPFROM2SHORT(7, 8)),
                  (MRESULT)0);
        EXPECT_RECT_EQ(before, display.WindowRect(frame));
        EXPECT_EQ(viewerApp.document.displayWidth, 40);
        EXPECT_EQ(viewerApp.region.cx, 40);
        EXPECT_EQ(viewerApp.scrollBars.vertScroll, NULLHANDLE);
        EXPECT_EQ(viewerApp.scrollBars.horzScroll, NULLHANDLE);
    }
    EXPECT_FALSE(display.RunUntilIdle());
    EXPECT_TRUE(WinIsWindow(hab, frame));
    EXPECT_EQ(display.WindowTitle(frame), fixedTitle);
}

// Runs without Start, because creation itself is being refused. The result is -1, no handle is
// stored, and the waiting initialFile is not loaded.
TEST_F(ViewerWindow, CreateWindowsWithoutAnAnchorBlockCreatesNothing)
{
    viewerApp.initialFile = "a.bmp";
    EXPECT_EQ(viewerApp.CreateWindows(NULLHANDLE, ClientWindowProc), -1);
    EXPECT_EQ(viewerApp.frameWindow, NULLHANDLE);
    EXPECT_EQ(viewerApp.anchorBlock, NULLHANDLE);
    EXPECT_TRUE(display.TopLevelWindows().empty());
    EXPECT_EQ(viewerApp.document.sourceKind, SOURCE_NONE);
}

TEST_F(ViewerWindow, DestroyWindowsTakesTheClientWithTheFrame)
{
    Start(nullptr);
    display.RunUntilIdle();
    const HWND frame = viewerApp.frameWindow;
    const HWND client = viewerApp.clientWindow;
    EXPECT_EQ(viewerApp.DestroyWindows(), 0);
    // The windows are already gone, so the flag is cleared before TearDown runs.
    started = false;
    EXPECT_FALSE(WinIsWindow(hab, frame));
    EXPECT_FALSE(WinIsWindow(hab, client));
}

}
