// The scroll-bar layout for a given client size.
#include "viewer_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace viewer_test;

// Fixture that calls LayoutScrollBars directly on a document with windows, then compares the
// document's fields with what the window system reports for the bars. Pictures are given as sizes
// only; no bitmap is needed to decide which bars appear.
class ScrollBarLayout : public ViewerSession {
protected:
    void SetUp() override
    {
        // The base SetUp rebuilds viewerApp and makes the hab and queue that Start needs. The
        // thicknesses come last because that rebuild would wipe them; fixing them at 20 keeps the
        // expected rectangles independent of system values.
        ViewerSession::SetUp();
        Start(nullptr);
        Doc().vertScrollCx = 20;
        Doc().horzScrollCy = 20;
    }

    ImageDocument &Doc() { return viewerApp.document; }

    void Picture(LONG cx, LONG cy)
    {
        Doc().displayWidth = cx;
        Doc().displayHeight = cy;
    }

    // SWP holds an origin and a size, so the far edges are sums. Coordinates are relative to the
    // parent, with y growing upwards.
    static RECTL Placement(HWND bar)
    {
        SWP swp = {};
        WinQueryWindowPos(bar, &swp);
        return RECTL{swp.x, swp.y, swp.x + swp.cx, swp.y + swp.cy};
    }

    // The reply packs the first and last positions as two shorts. The last one is the picture's
    // size less the visible part, so scrolling stops at the picture's edge.
    static void ExpectRange(HWND bar, SHORT last)
    {
        MRESULT range = WinSendMsg(bar, SBM_QUERYRANGE, 0, 0);
        EXPECT_EQ((SHORT)SHORT1FROMMR(range), 0);
        EXPECT_EQ((SHORT)SHORT2FROMMR(range), last);
    }

    void ExpectView(LONG x, LONG y, LONG cx, LONG cy)
    {
        EXPECT_EQ(Doc().viewX, x);
        EXPECT_EQ(Doc().viewY, y);
        EXPECT_EQ(Doc().viewCx, cx);
        EXPECT_EQ(Doc().viewCy, cy);
    }
};

TEST_F(ScrollBarLayout, NoBarWhenThePictureFits)
{
    // Exactly as large as the client fits too.
    const SIZEL pictures[] = {{300, 200}, {400, 300}, {300, 300}, {400, 200}};
    for (const SIZEL &picture : pictures) {
        SCOPED_TRACE(testing::Message() << picture.cx << " x " << picture.cy);
        Picture(picture.cx, picture.cy);
        // Leftover positions from an earlier, larger picture must return to 0 once nothing can
        // scroll.
        Doc().vertPos = 7;
        Doc().horzPos = 9;
        EXPECT_EQ(Doc().LayoutScrollBars(400, 300), 0);
        EXPECT_EQ(Doc().vertScroll, NULLHANDLE);
        EXPECT_EQ(Doc().horzScroll, NULLHANDLE);
        ExpectView(0, 0, 400, 300);
        EXPECT_EQ(Doc().vertPos, 0);
        EXPECT_EQ(Doc().horzPos, 0);
    }
}

TEST_F(ScrollBarLayout, VerticalBarOnlyForATallPicture)
{
    // Exactly as wide as the room the vertical bar leaves needs no other bar.
    const SIZEL pictures[] = {{300, 500}, {380, 500}};
    for (const SIZEL &picture : pictures) {
        SCOPED_TRACE(testing::Message() << picture.cx << " x " << picture.cy);
        Picture(picture.cx, picture.cy);
        // 450 is past the end of the range, 500 - 300 = 200, and must be pulled back to it. The 30
        // must become 0 because no horizontal bar remains.
        Doc().vertPos = 450;
        Doc().horzPos = 30;
        Doc().LayoutScrollBars(400, 300);
        // Fatal on failure, because the queries below need a real window handle.
        ASSERT_NE(Doc().vertScroll, NULLHANDLE);
        EXPECT_EQ(Doc().horzScroll, NULLHANDLE);
        EXPECT_EQ(WinQueryWindow(Doc().vertScroll, QW_PARENT), viewerApp.clientWindow);
        EXPECT_EQ(WinWindowFromID(viewerApp.clientWindow, 1), Doc().vertScroll);
        EXPECT_RECT_EQ((RECTL{380, 0, 400, 300}), Placement(Doc().vertScroll));
        ExpectView(0, 0, 380, 300);
        ExpectRange(Doc().vertScroll, 200);
        EXPECT_EQ(Doc().vertPos, 200);
        EXPECT_EQ(Doc().horzPos, 0);
    }
}

TEST_F(ScrollBarLayout, VerticalBarsWidthCanCallForTheHorizontalOne)
{
    // 390 fits in 400 but not in the 380 left beside the vertical bar. The horizontal bar then
    // takes 20 from the height, so the view is 380 by 280 and the ranges end at 500 - 280 = 220
    // and 390 - 380 = 10.
    Picture(390, 500);
    Doc().LayoutScrollBars(400, 300);
    ASSERT_NE(Doc().vertScroll, NULLHANDLE);
    ASSERT_NE(Doc().horzScroll, NULLHANDLE);
    EXPECT_EQ(WinWindowFromID(viewerApp.clientWindow, 2), Doc().horzScroll);
    // The bars do not overlap: the 20 by 20 corner at the lower right belongs to neither.
    EXPECT_RECT_EQ((RECTL{380, 20, 400, 300}), Placement(Doc().vertScroll));
    EXPECT_RECT_EQ((RECTL{0, 0, 380, 20}), Placement(Doc().horzScroll));
    ExpectView(0, 20, 380, 280);
    ExpectRange(Doc().vertScroll, 220);
    ExpectRange(Doc().horzScroll, 10);
}

TEST_F(ScrollBarLayout, HorizontalBarOnlyForAWidePicture)
{
    // Exactly as tall as the room the horizontal bar leaves needs no other bar.
    const SIZEL pictures[] = {{600, 250}, {600, 280}};
    for (const SIZEL &picture : pictures) {
        SCOPED_TRACE(testing::Message() << picture.cx << " x " << picture.cy);
        Picture(picture.cx, picture.cy);
        Doc().horzPos = 999;
        Doc().LayoutScrollBars(400, 300);
        EXPECT_EQ(Doc().vertScroll, NULLHANDLE);
        ASSERT_NE(Doc().horzScroll, NULLHANDLE);
        EXPECT_RECT_EQ((RECTL{0, 0, 400, 20}), Placement(Doc().horzScroll));
        // The origin is the lower-left corner, so a bar along the bottom lifts the view to y = 20.
        ExpectView(0, 20, 400, 280);
        ExpectRange(Doc().horzScroll, 200);
        EXPECT_EQ(Doc().horzPos, 200);
    }
}

TEST_F(ScrollBarLayout, NegativeSizesKeepTheStoredClientAndBarsComeAndGo)
{
    Picture(390, 500);
    Doc().LayoutScrollBars(400, 300);
    const HWND vert = Doc().vertScroll;
    Doc().vertPos = 100;
    Doc().horzPos = 5;

    // Still needed: the same windows, moved.
    Picture(300, 500);
    // One negative argument is enough to keep both stored sizes: the 50 is ignored and the height
    // stays 300. The vertical range becomes 200, so position 100 survives.
    Doc().LayoutScrollBars(-1, 50);
    EXPECT_EQ(Doc().clientCx, 400);
    EXPECT_EQ(Doc().clientCy, 300);
    EXPECT_EQ(Doc().vertScroll, vert);
    EXPECT_EQ(Doc().horzScroll, NULLHANDLE);
    EXPECT_EQ(Doc().horzPos, 0);
    EXPECT_EQ(Doc().vertPos, 100);
    EXPECT_RECT_EQ((RECTL{380, 0, 400, 300}), Placement(vert));

    Picture(300, 200);
    Doc().LayoutScrollBars(-1, -1);
    EXPECT_EQ(Doc().vertScroll, NULLHANDLE);
    // An unneeded bar is destroyed rather than hidden, so its old handle must not be used again.
    EXPECT_FALSE(WinIsWindow(hab, vert));
    EXPECT_EQ(Doc().vertPos, 0);
}

}
