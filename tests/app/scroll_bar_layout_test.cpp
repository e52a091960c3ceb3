// The scroll-bar layout for a given client size.
#include "viewer_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace viewer_test;

// Each test sets a picture size, calls Layout with the client size, and checks both the stored
// state and the real bar windows. Both bars are 20 thick here, so all expected numbers follow from
// a 400 by 300 client. Rectangles count from the lower-left corner.
class ScrollBarLayout : public ViewerSession {
protected:
    void SetUp() override
    {
        ViewerSession::SetUp();
        Start(nullptr);
        // Set after Start, so nothing done while the windows are created can replace these sizes.
        Bars().vertScrollCx = 20;
        Bars().horzScrollCy = 20;
    }

    ScrollBarState &Bars() { return viewerApp.scrollBars; }

    void Picture(LONG cx, LONG cy)
    {
        pictureCx = cx;
        pictureCy = cy;
    }

    LONG Layout(SHORT cx, SHORT cy) { return Bars().LayoutScrollBars(cx, cy, pictureCx, pictureCy); }

    LONG pictureCx = 0;
    LONG pictureCy = 0;

    // SWP holds a corner and a size, while the tests compare edges: x 380 with cx 20 gives a right
    // edge of 400.
    static RECTL Placement(HWND bar)
    {
        SWP swp = {};
        WinQueryWindowPos(bar, &swp);
        return RECTL{swp.x, swp.y, swp.x + swp.cx, swp.y + swp.cy};
    }

    // The reply packs the first and last position into its two halves. The last one is the picture
    // size less the view size, as in 500 - 300 = 200.
    static void ExpectRange(HWND bar, SHORT last)
    {
        MRESULT range = WinSendMsg(bar, SBM_QUERYRANGE, 0, 0);
        EXPECT_EQ((SHORT)SHORT1FROMMR(range), 0);
        EXPECT_EQ((SHORT)SHORT2FROMMR(range), last);
    }

    void ExpectView(LONG x, LONG y, LONG cx, LONG cy)
    {
        EXPECT_EQ(Bars().viewX, x);
        EXPECT_EQ(Bars().viewY, y);
        EXPECT_EQ(Bars().viewCx, cx);
        EXPECT_EQ(Bars().viewCy, cy);
    }
};

TEST_F(ScrollBarLayout, NoBarWhenThePictureFits)
{
    // Exactly as large as the client fits too.
    const SIZEL pictures[] = {{300, 200}, {400, 300}, {300, 300}, {400, 200}};
    for (const SIZEL &picture : pictures) {
        SCOPED_TRACE(testing::Message() << picture.cx << " x " << picture.cy);
        Picture(picture.cx, picture.cy);
        // Stale positions, so the zeros expected below can only come from the layout itself.
        Bars().vertPos = 7;
        Bars().horzPos = 9;
        EXPECT_EQ(Layout(400, 300), 0);
        EXPECT_EQ(Bars().vertScroll, NULLHANDLE);
        EXPECT_EQ(Bars().horzScroll, NULLHANDLE);
        ExpectView(0, 0, 400, 300);
        EXPECT_EQ(Bars().vertPos, 0);
        EXPECT_EQ(Bars().horzPos, 0);
    }
}

TEST_F(ScrollBarLayout, VerticalBarOnlyForATallPicture)
{
    // Exactly as wide as the room the vertical bar leaves needs no other bar.
    const SIZEL pictures[] = {{300, 500}, {380, 500}};
    for (const SIZEL &picture : pictures) {
        SCOPED_TRACE(testing::Message() << picture.cx << " x " << picture.cy);
        Picture(picture.cx, picture.cy);
        // 450 lies past the last position, 200, and must be pulled back to it. The 30 must drop to
        // 0, since no horizontal bar remains to scroll with.
        Bars().vertPos = 450;
        Bars().horzPos = 30;
        Layout(400, 300);
        ASSERT_NE(Bars().vertScroll, NULLHANDLE);
        EXPECT_EQ(Bars().horzScroll, NULLHANDLE);
        EXPECT_EQ(WinQueryWindow(Bars().vertScroll, QW_PARENT), viewerApp.clientWindow);
        EXPECT_EQ(WinWindowFromID(viewerApp.clientWindow, 1), Bars().vertScroll);
        EXPECT_RECT_EQ((RECTL{380, 0, 400, 300}), Placement(Bars().vertScroll));
        ExpectView(0, 0, 380, 300);
        ExpectRange(Bars().vertScroll, 200);
        EXPECT_EQ(Bars().vertPos, 200);
        EXPECT_EQ(Bars().horzPos, 0);
    }
}

TEST_F(ScrollBarLayout, VerticalBarsWidthCanCallForTheHorizontalOne)
{
    // 390 fits the client's 400 but not the 380 left beside the vertical bar. The horizontal bar
    // this brings takes 20 from the height, so the ranges become 500 - 280 = 220 and 390 - 380 =
    // 10.
    Picture(390, 500);
    Layout(400, 300);
    ASSERT_NE(Bars().vertScroll, NULLHANDLE);
    ASSERT_NE(Bars().horzScroll, NULLHANDLE);
    EXPECT_EQ(WinWindowFromID(viewerApp.clientWindow, 2), Bars().horzScroll);
    // The bars do not overlap: the vertical one starts above the horizontal one, which ends at
    // 380, leaving the 20 by 20 corner to neither.
    EXPECT_RECT_EQ((RECTL{380, 20, 400, 300}), Placement(Bars().vertScroll));
    EXPECT_RECT_EQ((RECTL{0, 0, 380, 20}), Placement(Bars().horzScroll));
    ExpectView(0, 20, 380, 280);
    ExpectRange(Bars().vertScroll, 220);
    ExpectRange(Bars().horzScroll, 10);
}

TEST_F(ScrollBarLayout, HorizontalBarOnlyForAWidePicture)
{
    // Exactly as tall as the room the horizontal bar leaves needs no other bar.
    const SIZEL pictures[] = {{600, 250}, {600, 280}};
    for (const SIZEL &picture : pictures) {
        SCOPED_TRACE(testing::Message() << picture.cx << " x " << picture.cy);
        Picture(picture.cx, picture.cy);
        // Past the end again: 600 - 400 leaves 200 as the last position.
        Bars().horzPos = 999;
        Layout(400, 300);
        EXPECT_EQ(Bars().vertScroll, NULLHANDLE);
        ASSERT_NE(Bars().horzScroll, NULLHANDLE);
        EXPECT_RECT_EQ((RECTL{0, 0, 400, 20}), Placement(Bars().horzScroll));
        ExpectView(0, 20, 400, 280);
        ExpectRange(Bars().horzScroll, 200);
        EXPECT_EQ(Bars().horzPos, 200);
    }
}

TEST_F(ScrollBarLayout, NegativeSizesKeepTheStoredClientAndBarsComeAndGo)
{
    Picture(390, 500);
    Layout(400, 300);
    const HWND vert = Bars().vertScroll;
    Bars().vertPos = 100;
    Bars().horzPos = 5;

    // Still needed: the same windows, moved.
    Picture(300, 500);
    // One negative size is enough to keep both stored ones, so the 50 must be ignored too.
    Layout(-1, 50);
    EXPECT_EQ(Bars().clientCx, 400);
    EXPECT_EQ(Bars().clientCy, 300);
    EXPECT_EQ(Bars().vertScroll, vert);
    EXPECT_EQ(Bars().horzScroll, NULLHANDLE);
    EXPECT_EQ(Bars().horzPos, 0);
    // 100 is still inside the new range of 200, so the position survives the change of layout.
    EXPECT_EQ(Bars().vertPos, 100);
    EXPECT_RECT_EQ((RECTL{380, 0, 400, 300}), Placement(vert));

    Picture(300, 200);
    Layout(-1, -1);
    EXPECT_EQ(Bars().vertScroll, NULLHANDLE);
    // The bar's window must be destroyed, not just hidden or forgotten.
    EXPECT_FALSE(WinIsWindow(hab, vert));
    EXPECT_EQ(Bars().vertPos, 0);
}

}
