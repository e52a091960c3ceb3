// The window core as programs rely on it: creation, closing, frame placement,
// painting and the update region, keys and focus.
#include "window_core_support.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Compares the edges as they stand, so inverted rectangles, which the limit cases below expect,
// can be matched too.
bool SameRect(const RECTL &a, const RECTL &b)
{
    return a.xLeft == b.xLeft && a.yBottom == b.yBottom && a.xRight == b.xRight && a.yTop == b.yTop;
}

}  // namespace

TEST_F(WindowCoreTest, ClientIsCreatedInsideWinCreateStdWindowUnderItsFrame)
{
    HWND parentSeen = 0, sysmenuSeen = 0;
    bool returned = false;
    // Has to be set before the frame is made, because WM_CREATE is sent while WinCreateStdWindow
    // is still running.
    hook = [&](HWND hwnd, ULONG msg, MPARAM, MPARAM, bool *) -> MRESULT {
        // returned stays false until WinCreateStdWindow is back, so a WM_CREATE that came later
        // would leave both handles 0 and fail the checks.
        if (msg == WM_CREATE && !returned) {
            parentSeen = WinQueryWindow(hwnd, QW_PARENT);
            sysmenuSeen = WinWindowFromID(parentSeen, FID_SYSMENU);
        }
        return 0;
    };
    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU;
    frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "Recording", nullptr, 0, 0, 1, &client);
    returned = true;
    ASSERT_NE(frame, 0u);
    EXPECT_EQ(parentSeen, frame);
    EXPECT_NE(sysmenuSeen, 0u);
    EXPECT_EQ(WinWindowFromID(frame, FID_CLIENT), client);
    EXPECT_EQ(MessagesTo(client).front(), ULONG(WM_CREATE));
    // Created hidden: nothing on the display yet.
    EXPECT_FALSE(display.IsShown(frame));
}

TEST_F(WindowCoreTest, ClientRefusingCreationFailsTheFrame)
{
    // Only WM_CREATE is marked as handled; answering it with TRUE refuses the creation.
    hook = [](HWND, ULONG msg, MPARAM, MPARAM, bool *handled) -> MRESULT {
        *handled = msg == WM_CREATE;
        return MRFROMLONG(TRUE);
    };
    ULONG flags = FCF_TITLEBAR;
    EXPECT_EQ(WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "Recording", nullptr, 0, 0, 1, &client), 0u);
    EXPECT_EQ(client, 0u);
}

TEST_F(WindowCoreTest, CloseThroughTheDefaultProcedureEndsTheMessageLoop)
{
    CreateFrame(50, 40);
    // Drops the messages of the creation, so that the list at the end can be compared exactly.
    messages.clear();
    // Posted messages are handled in the order they were posted, so the ones
    // before the close are all handled before the loop ends.
    WinPostMsg(client, WM_USER, 0, 0);
    WinPostMsg(client, WM_USER + 1, 0, 0);
    WinPostMsg(client, WM_CLOSE, 0, 0);
    QMSG q;
    int dispatched = 0;
    // WinGetMsg returns FALSE when it takes WM_QUIT, which ends the loop with that message still
    // in q.
    while (WinGetMsg(hab, &q, 0, 0, 0)) {
        WinDispatchMsg(hab, &q);
        // Bounds the loop, so that a close which posts no WM_QUIT fails here while other messages
        // keep coming.
        ASSERT_LT(++dispatched, 100);
    }
    EXPECT_EQ(q.msg, ULONG(WM_QUIT));
    // WM_QUIT is absent from the client's list: it belongs to the queue and is not dispatched to a
    // window.
    EXPECT_EQ(MessagesTo(client), (std::vector<ULONG>{WM_USER, WM_USER + 1, WM_CLOSE}));
}

TEST_F(WindowCoreTest, FrameAtTheOriginFitsItsClientAndStopsAtTheScreenEdges)
{
    CreateFrame(16, 16);
    const LONG title = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    struct Case {
        LONG cx, cy;
        // Expected after the cut to the 1024 x 768 screen. A client 100 x 760 would need 760 +
        // title rows, so its frame ends at 768 and the client gets less than it asked for.
        RECTL frameRect;
    } cases[] = {
        {16, 16, {0, 0, 16, 16 + title}},
        {640, 128, {0, 0, 640, 128 + title}},
        {2000, 100, {0, 0, 1024, 100 + title}},
        {100, 760, {0, 0, 100, 768}},
        {0, 0, {0, 0, 0, title}},
        // The title row cannot be added to the largest heights: the frame
        // stops at the screen all the same.
        {10, 2147483647, {0, 0, 10, 768}},
        {2147483647, 2147483647, {0, 0, 1024, 768}},
    };
    for (const Case &c : cases) {
        RECTL r{0, 0, c.cx, c.cy};
        // FALSE takes a client rectangle to the frame around it. The result may reach past the
        // screen; the two lines after it cut it, for example a right edge of 2000 to 1024.
        ASSERT_TRUE(WinCalcFrameRect(frame, &r, FALSE));
        r.xRight = std::min<LONG>(r.xRight, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN));
        r.yTop = std::min<LONG>(r.yTop, WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN));
        WinSetWindowPos(frame, HWND_TOP, r.xLeft, r.yBottom, r.xRight - r.xLeft, r.yTop - r.yBottom, 0x8F);
        display.RunUntilIdle();
        EXPECT_TRUE(SameRect(display.WindowRect(frame), c.frameRect)) << c.cx << " x " << c.cy;
        // The client fills the frame below the title bar.
        RECTL clientRect = DesktopRectOf(client);
        // The title bar keeps its full height when the frame is cut, so the client bears the loss:
        // at 100 x 760 its top is 768 - title.
        EXPECT_TRUE(SameRect(clientRect, RECTL{0, 0, c.frameRect.xRight, c.frameRect.yTop - title}));
        // And the calculation goes back the other way.
        RECTL back = display.WindowRect(frame);
        // TRUE takes the frame rectangle to its client, the reverse of the call above.
        WinCalcFrameRect(frame, &back, TRUE);
        EXPECT_TRUE(SameRect(back, clientRect));
    }
    EXPECT_EQ(display.ActiveWindow(), frame);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), client);
}

TEST_F(WindowCoreTest, ScreenSizeIsAskedOfTheDriverAtEveryQuery)
{
    // Each size differs from the one before it, the first from the fixture's 1024 x 768 by its
    // height, so a remembered value would fail. The last one restores the starting size.
    const struct {
        LONG cx, cy;
    } sizes[] = {{1024, 728}, {1280, 1024}, {1024, 768}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(testing::Message() << size.cx << " x " << size.cy);
        display.SetScreenSize(size.cx, size.cy);
        EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), size.cx);
        EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), size.cy);
        RECTL desktop{};
        // The desktop window's rectangle has to follow the driver as well, not just the system
        // values.
        WinQueryWindowRect(HWND_DESKTOP, &desktop);
        EXPECT_TRUE(SameRect(desktop, RECTL{0, 0, size.cx, size.cy}));
    }
}

TEST_F(WindowCoreTest, AMoveFromTheDriverIsTheWindowsNewPlaceWithOneWmMove)
{
    // A window directly on the desktop, without a frame, whose own messages are recorded.
    HWND top = WinCreateWindow(HWND_DESKTOP, "Recording", "", WS_VISIBLE, 10, 20, 100, 50, 0, HWND_TOP, 7,
                               nullptr, nullptr);
    ASSERT_NE(top, HWND(0));
    messages.clear();
    const struct {
        LONG x, y;
        // A running total: the second step repeats the first place and must add no WM_MOVE, so the
        // count stays at 1.
        int moves;   // WM_MOVE messages so far
    } steps[] = {{200, 150, 1}, {200, 150, 1}, {-30, 700, 2}};
    for (const auto &step : steps) {
        SCOPED_TRACE(testing::Message() << step.x << ", " << step.y);
        display.MoveWindowByUser(top, step.x, step.y);
        SWP swp{};
        // Asked right after the driver's move, without the test running the message loop first.
        // The size must stay at 100 x 50.
        WinQueryWindowPos(top, &swp);
        EXPECT_EQ(swp.x, step.x);
        EXPECT_EQ(swp.y, step.y);
        EXPECT_EQ(swp.cx, 100);
        EXPECT_EQ(swp.cy, 50);
        const std::vector<ULONG> got = MessagesTo(top);
        EXPECT_EQ(std::count(got.begin(), got.end(), ULONG(WM_MOVE)), step.moves);
    }
    // The last step put the window at x -30 to 70 and y 700 to 750, so this point lies inside the
    // new place and outside the former ones.
    POINTL inside{5, 705};
    EXPECT_EQ(WinWindowFromPoint(HWND_DESKTOP, &inside, FALSE), top);
    WinDestroyWindow(top);
}

TEST_F(WindowCoreTest, WindowFromPointFindsTheVisibleWindowUnderThePoint)
{
    CreateFrame(200, 100, FCF_TITLEBAR | FCF_SYSMENU | FCF_BORDER);
    const HWND titlebar = WinWindowFromID(frame, FID_TITLEBAR);
    SWP f{}, c{}, t{};
    ASSERT_TRUE(WinQueryWindowPos(frame, &f));
    ASSERT_TRUE(WinQueryWindowPos(client, &c));
    ASSERT_TRUE(WinQueryWindowPos(titlebar, &t));
    // The border has to set the client in from the frame's edge, or the points below would not
    // tell the two apart.
    ASSERT_GT(c.x, 0);
    // With children TRUE the search goes down to the deepest window, with FALSE it stops at a
    // direct child of from. A point inside from but in none of its visible children gives from
    // itself, a point outside it gives 0. Right and top edges are exclusive: x = f.cx is the first
    // column outside the frame.
    const struct Case {
        const char *name;
        HWND from;
        POINTL at;   // in from's coordinates
        BOOL children;
        bool clientHidden;
        HWND expected;
    } cases[] = {
        {"client, deepest", HWND_DESKTOP, {f.x + c.x + 5, f.y + c.y + 5}, TRUE, false, client},
        {"client, one level", HWND_DESKTOP, {f.x + c.x + 5, f.y + c.y + 5}, FALSE, false, frame},
        {"title bar", HWND_DESKTOP, {f.x + t.x + 5, f.y + t.y + 2}, TRUE, false, titlebar},
        {"border", HWND_DESKTOP, {f.x + c.x + 5, f.y + f.cy - 1}, TRUE, false, frame},
        {"nothing there", HWND_DESKTOP, {f.x + f.cx + 10, f.y + 5}, TRUE, false, HWND_DESKTOP},
        {"hidden client", HWND_DESKTOP, {f.x + c.x + 5, f.y + c.y + 5}, TRUE, true, frame},
        {"from the frame", frame, {c.x + 5, c.y + 5}, FALSE, false, client},
        {"outside the frame", frame, {f.cx, 5}, TRUE, false, 0},
        {"below the frame", frame, {5, -1}, TRUE, false, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Set anew for each case, so that the hidden client of one does not carry over to the
        // next.
        WinShowWindow(client, !k.clientHidden);
        // A copy, since the call takes a pointer to a point that may be changed and the cases are
        // const.
        POINTL at = k.at;
        EXPECT_EQ(WinWindowFromPoint(k.from, &at, k.children), k.expected);
    }
    POINTL any{1, 1};
    // A handle that names no window gives 0, not the desktop.
    EXPECT_EQ(WinWindowFromPoint(0x7777, &any, TRUE), HWND(0));
}

TEST_F(WindowCoreTest, AnchorBlockIsTheSessionsForAnyWindow)
{
    CreateFrame(60, 40);
    EXPECT_EQ(WinQueryAnchorBlock(HWND_DESKTOP), hab);
    EXPECT_EQ(WinQueryAnchorBlock(client), hab);
    // An unknown handle has no anchor block, so the session's is not handed out for it.
    EXPECT_EQ(WinQueryAnchorBlock(HWND(0x7777)), HAB(0));
}

TEST_F(WindowCoreTest, FrameCalculationStopsAtTheLimitsOfALong)
{
    CreateFrame(60, 40, FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER);
    RECTL ordinary{0, 0, 100, 100};
    WinCalcFrameRect(frame, &ordinary, FALSE);
    // The border b and title height t are measured on a rectangle with room to spare. With a
    // border of 4 and a title of 20, the client 0..100 gives a left edge of -4 and a top of 124,
    // and 124 - 100 - 4 is 20 again.
    const LONG b = -ordinary.xLeft, t = ordinary.yTop - 100 - b;
    ASSERT_GT(b, 0);
    const LONG lo = std::numeric_limits<LONG>::min(), hi = std::numeric_limits<LONG>::max();
    struct Case {
        RECTL given;
        BOOL fClient;
        // An edge that would pass the range of a LONG stops at its limit, while the other edges
        // move as usual. In the first case the top stays at hi and the right edge still grows to
        // 10 + b. In the last one the right and top edges reach lo exactly, without being cut.
        RECTL expected;
    } cases[] = {
        {{0, 0, 10, hi}, FALSE, {-b, -b, 10 + b, hi}},
        {{lo, lo, hi, hi - b}, FALSE, {lo, lo, hi, hi}},
        {{lo, lo, lo, lo}, TRUE, {lo + b, lo + b, lo, lo}},
        {{hi, hi, lo + b, lo + b + t}, TRUE, {hi, hi, lo, lo}},
    };
    for (const Case &c : cases) {
        RECTL r = c.given;
        EXPECT_TRUE(WinCalcFrameRect(frame, &r, c.fClient));
        EXPECT_TRUE(SameRect(r, c.expected))
            << (c.fClient ? "client of " : "frame of ") << c.given.xLeft << ", " << c.given.yBottom << ", "
            << c.given.xRight << ", " << c.given.yTop << ": " << r.xLeft << ", " << r.yBottom << ", " << r.xRight
            << ", " << r.yTop;
    }
}

TEST_F(WindowCoreTest, PaintingIsClippedToTheUpdateRegion)
{
    CreateFrame(100, 80);
    ASSERT_EQ(display.ScreenPixel(10, 10), 0x00FF0000u);
    // Changing the colour repaints nothing by itself; it marks which pixels the next paint
    // reaches.
    paintColour = 0x000000FF;
    RECTL part{20, 30, 40, 50};
    WinInvalidateRect(client, &part, FALSE);
    display.RunUntilIdle();
    for (LONG y = 0; y < 80; ++y)
        for (LONG x = 0; x < 100; ++x) {
            // The client lies at the desktop origin, so display and client coordinates agree. The
            // right and top edges are excluded: column 39 is repainted, column 40 keeps the old
            // colour.
            bool inside = x >= 20 && x < 40 && y >= 30 && y < 50;
            ASSERT_EQ(display.ScreenPixel(x, y), inside ? 0x000000FFu : 0x00FF0000u) << x << ", " << y;
        }
}

TEST_F(WindowCoreTest, ResizeRepaintsTheWholeClientOnlyWhenItsSizeChanges)
{
    CreateFrame(60, 40);
    int paints = Count(WM_PAINT);
    RECTL r = display.WindowRect(frame);
    // The frame stands at the origin, so xRight and yTop are its width and height and this call
    // changes neither place nor size.
    WinSetWindowPos(frame, HWND_TOP, 0, 0, r.xRight, r.yTop, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    display.RunUntilIdle();
    EXPECT_EQ(Count(WM_PAINT), paints);
    // Ten columns wider: one WM_PAINT must cover the change, however many steps the resize takes
    // inside.
    WinSetWindowPos(frame, HWND_TOP, 0, 0, r.xRight + 10, r.yTop, SWP_SIZE | SWP_MOVE);
    display.RunUntilIdle();
    EXPECT_EQ(Count(WM_PAINT), paints + 1);
    // Column 65 lies in the new strip, 60 to 69.
    EXPECT_EQ(display.ScreenPixel(65, 5), 0x00FF0000u);
}

TEST_F(WindowCoreTest, UncoveringRepaintsTheExposedPart)
{
    CreateFrame(60, 40);
    int paints = Count(WM_PAINT);
    // The exposed corner belongs to the client, so the client has to get one WM_PAINT for it.
    display.Expose(frame, RECTL{0, 0, 10, 10});
    display.RunUntilIdle();
    EXPECT_EQ(Count(WM_PAINT), paints + 1);
}

// As the X server exposes the part that a window has just grown by: the
// paints there have not been presented yet.
TEST_F(WindowCoreTest, ExposingWhatIsPaintedButNotYetShownPresentsItWithoutRepainting)
{
    CreateFrame(60, 40);
    RECTL r = display.WindowRect(frame);
    paintColour = 0x0000FF00;
    WinSetWindowPos(frame, HWND_TOP, 0, 0, r.xRight + 10, r.yTop, SWP_SIZE | SWP_MOVE);
    QMSG q;
    // Dispatches what is queued, the paint included, but does not go through RunUntilIdle, so the
    // result is not presented yet.
    while (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE))
        WinDispatchMsg(hab, &q);
    ASSERT_EQ(display.ScreenPixel(65, 5), 0u) << "painted but not presented";
    const int paints = Count(WM_PAINT);
    // Exposes just the new strip. Its pixels are already painted, so they have to be presented
    // without another WM_PAINT.
    display.Expose(frame, RECTL{r.xRight, 0, r.xRight + 10, r.yTop});
    display.RunUntilIdle();
    EXPECT_EQ(Count(WM_PAINT), paints);
    EXPECT_EQ(display.ScreenPixel(65, 5), 0x0000FF00u);
    // The old part shows the new colour as well, since growing repainted the whole client and not
    // just the strip.
    EXPECT_EQ(display.ScreenPixel(5, 5), 0x0000FF00u);
}

TEST_F(WindowCoreTest, KeysCarryTheirFlagsAndAReleaseFollowsItsPress)
{
    CreateFrame(60, 40);
    struct Case {
        const char *what;
        std::function<void()> input;
        // A release follows only a press that was seen here: the last case releases a key that is
        // not down and expects no WM_CHAR at all. A repeated press carries KC_PREVDOWN, and the
        // character case carries KC_CHAR in place of KC_VIRTUALKEY.
        std::vector<USHORT> flags;   // of the WM_CHAR messages the client gets
    } cases[] = {
        {"press and release", [&] { display.TypeKey(VK_TAB); },
         {KC_VIRTUALKEY, KC_VIRTUALKEY | KC_KEYUP}},
        {"repeated press", [&] { display.PressKey(VK_NEWLINE); display.PressKey(VK_NEWLINE, 0, 0, true);
                                 display.ReleaseKey(VK_NEWLINE); },
         {KC_VIRTUALKEY, KC_VIRTUALKEY | KC_PREVDOWN, KC_VIRTUALKEY | KC_KEYUP}},
        {"shifted character", [&] { display.TypeKey(0, KC_SHIFT, 'A'); },
         {KC_CHAR | KC_SHIFT, KC_CHAR | KC_SHIFT | KC_KEYUP}},
        {"release without a press here", [&] { display.ReleaseKey(VK_NEWLINE); }, {}},
    };
    for (const Case &c : cases) {
        messages.clear();
        c.input();
        display.RunUntilIdle();
        std::vector<USHORT> seen;
        // The flags are the low word of mp1. Messages to other windows are left out, so a key
        // passed on is not counted twice.
        for (const RecordedMessage &m : messages)
            if (m.msg == WM_CHAR && m.hwnd == client)
                seen.push_back(SHORT1FROMMP(m.mp1));
        EXPECT_EQ(seen, c.flags) << c.what;
    }
    const RecordedMessage *last = nullptr;
    messages.clear();
    display.PressKey(VK_F7);
    display.RunUntilIdle();
    last = Last(WM_CHAR);
    ASSERT_NE(last, nullptr);
    // The virtual key is the high word of mp2.
    EXPECT_EQ(SHORT2FROMMP(last->mp2), VK_F7);
}

TEST_F(WindowCoreTest, KeysTheClientLeavesGoToTheFrameWhichClosesOnAltF4)
{
    CreateFrame(60, 40);
    display.TypeKey(VK_F4, KC_ALT);
    // The close makes RunUntilIdle answer true; in the next test, where the client takes the key,
    // it answers false.
    EXPECT_TRUE(display.RunUntilIdle());
    EXPECT_EQ(Count(WM_CLOSE), 1);
}

TEST_F(WindowCoreTest, KeysTheClientTakesDoNotReachTheFrame)
{
    // The TRUE counts just for WM_CHAR, which is marked as handled. WM_CREATE gets the same value
    // with handled false, so it does not refuse the creation.
    hook = [](HWND, ULONG msg, MPARAM, MPARAM, bool *handled) -> MRESULT {
        *handled = msg == WM_CHAR;
        return MRFROMLONG(TRUE);
    };
    CreateFrame(60, 40);
    display.TypeKey(VK_F4, KC_ALT);
    EXPECT_FALSE(display.RunUntilIdle());
    EXPECT_EQ(Count(WM_CLOSE), 0);
}

TEST_F(WindowCoreTest, CloseRequestFromTheDisplayReachesTheClientAsClose)
{
    CreateFrame(60, 40);
    // The request names the frame, yet the client is the one that must get WM_CLOSE, and just
    // once.
    display.RequestClose(frame);
    EXPECT_TRUE(display.RunUntilIdle());
    EXPECT_EQ(Count(WM_CLOSE), 1);
}

TEST_F(WindowCoreTest, CloseRequestToAWindowWithoutAFrameIsAClose)
{
    HWND top = WinCreateWindow(HWND_DESKTOP, "Recording", "", WS_VISIBLE, 300, 300, 50, 50, 0, HWND_TOP, 7,
                               nullptr, nullptr);
    ASSERT_NE(top, NULLHANDLE);
    display.RunUntilIdle();
    messages.clear();
    display.RequestClose(top);
    display.RunUntilIdle();
    std::vector<ULONG> got = MessagesTo(top);
    EXPECT_NE(std::find(got.begin(), got.end(), ULONG(WM_CLOSE)), got.end());
    // Without a frame there is no system command on the way: the window gets WM_CLOSE directly.
    EXPECT_EQ(std::find(got.begin(), got.end(), ULONG(WM_SYSCOMMAND)), got.end());
}

TEST_F(WindowCoreTest, TitleBarDragMovesTheFrame)
{
    CreateFrame(200, 40);
    RECTL r = display.WindowRect(frame);
    // Five rows below the frame's top edge, which is inside the title bar.
    display.PressButton(100, r.yTop - 5);
    display.RunUntilIdle();
    // 30 to the right and 20 up from the press, from yTop - 5 to yTop + 15. The frame has to move
    // by the same amount, to (30, 20).
    display.MovePointer(130, r.yTop + 15);
    display.RunUntilIdle();
    display.ReleaseButton(130, r.yTop + 15);
    display.RunUntilIdle();
    RECTL moved = display.WindowRect(frame);
    EXPECT_EQ(moved.xLeft, 30);
    EXPECT_EQ(moved.yBottom, 20);
    EXPECT_EQ(moved.xRight - moved.xLeft, r.xRight - r.xLeft);
}

TEST_F(WindowCoreTest, KeyboardMoveStepsWithTheArrowsAndGivesTheFocusBack)
{
    CreateFrame(200, 40);
    // Away from the screen edges, so that steps to the left and down have room. SWP_MOVE alone
    // leaves the size as it is, and the zeros for it are not used.
    WinSetWindowPos(frame, 0, 300, 200, 0, 0, SWP_MOVE);
    display.RunUntilIdle();
    struct Case {
        const char *what;
        std::vector<USHORT> keys;   // after Alt+F7
        LONG dx, dy;
    } cases[] = {
        {"Right, Enter", {VK_RIGHT, VK_NEWLINE}, 8, 0},
        {"Left, Enter", {VK_LEFT, VK_NEWLINE}, -8, 0},
        {"Up, Up, keypad Enter", {VK_UP, VK_UP, VK_ENTER}, 0, 16},
        {"Down, Enter", {VK_DOWN, VK_NEWLINE}, 0, -8},
        {"Esc puts it back", {VK_RIGHT, VK_DOWN, VK_ESC}, 0, 0},
    };
    for (const Case &c : cases) {
        // Read again for each case, because the moves add up from one case to the next.
        const RECTL before = display.WindowRect(frame);
        display.TypeKey(VK_F7, KC_ALT);
        display.RunUntilIdle();
        // During the move the frame holds the focus, which is how the arrow keys reach it and not
        // the client.
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), frame) << c.what;
        for (USHORT vk : c.keys)
            display.TypeKey(vk);
        display.RunUntilIdle();
        const RECTL after = display.WindowRect(frame);
        EXPECT_EQ(after.xLeft - before.xLeft, c.dx) << c.what;
        EXPECT_EQ(after.yBottom - before.yBottom, c.dy) << c.what;
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), client) << c.what;
    }
    // Ended by losing the activation, the move still hands the focus back when
    // the frame is activated again.
    display.TypeKey(VK_F7, KC_ALT);
    display.RunUntilIdle();
    display.FocusElsewhere();
    display.RunUntilIdle();
    // Taken after the move has ended, as the place the frame must still have at the end of the
    // test.
    RECTL r = display.WindowRect(frame);
    display.Click(r.xLeft + 50, r.yBottom + 20);
    display.RunUntilIdle();
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), client);
    // The move mode must be over: an arrow key typed now goes to the client and leaves the frame
    // where it is.
    display.TypeKey(VK_RIGHT);
    display.RunUntilIdle();
    EXPECT_TRUE(SameRect(display.WindowRect(frame), r));
}

TEST_F(WindowCoreTest, DestroyingTheFrameDestroysChildrenFirst)
{
    CreateFrame(60, 40);
    std::vector<HWND> destroyed;
    // Notes the windows in the order they get WM_DESTROY; handled is left alone, so the messages
    // are otherwise processed as usual.
    hook = [&](HWND hwnd, ULONG msg, MPARAM, MPARAM, bool *) -> MRESULT {
        if (msg == WM_DESTROY)
            destroyed.push_back(hwnd);
        return 0;
    };
    HWND child = WinCreateWindow(client, "Recording", nullptr, WS_VISIBLE, 0, 0, 5, 5, client, HWND_TOP, 7,
                                 nullptr, nullptr);
    ASSERT_NE(child, 0u);
    EXPECT_TRUE(WinDestroyWindow(frame));
    // The innermost window comes first. The frame is not of the recording class, so it does not
    // appear in the list.
    EXPECT_EQ(destroyed, (std::vector<HWND>{child, client}));
    EXPECT_FALSE(WinIsWindow(hab, client));
    EXPECT_FALSE(display.IsShown(frame));
    // The member would otherwise go on naming a window that is gone.
    frame = 0;
}

TEST_F(WindowCoreTest, ANewSessionKnowsNothingOfTheLastOnesClassesOrPresentationSpaces)
{
    CreateFrame(60, 40);
    // Left unreleased on purpose, so that a presentation space of the first session is still held
    // when that session ends.
    HPS hps = WinGetPS(client);
    ASSERT_NE(hps, 0u);
    frame = 0;
    WinTerminate(hab);
    // The new handles go into the fixture's members, in place of those of the ended session.
    hab = WinInitialize(0);
    ASSERT_NE(hab, 0u);
    hmq = WinCreateMsgQueue(hab, 0);
    EXPECT_FALSE(WinReleasePS(hps));
    // The class was registered in the ended session, so creating a window of it must fail until it
    // is registered again.
    EXPECT_EQ(WinCreateWindow(HWND_DESKTOP, "Recording", nullptr, 0, 0, 0, 5, 5, 0, HWND_TOP, 1, nullptr,
                              nullptr),
              0u);
}

TEST_F(WindowCoreTest, LosingTheKeyboardShowsTheTitleInactiveUntilClickedAgain)
{
    CreateFrame(200, 60);
    RECTL r = display.WindowRect(frame);
    const LONG titleY = r.yTop - 2;
    // The colour of the active title bar, sampled two rows below the top edge to compare with
    // later.
    const uint32_t active = display.ScreenPixel(100, titleY);
    display.FocusElsewhere();
    display.RunUntilIdle();
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), 0u);
    EXPECT_NE(display.ScreenPixel(100, titleY), active);
    // A click inside the client, which has to bring back both the active frame and the client's
    // focus.
    display.Click(50, 20);
    display.RunUntilIdle();
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), frame);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), client);
    EXPECT_EQ(display.ScreenPixel(100, titleY), active);
}

// The text and its terminator fit the caller's buffer: a text one shorter
// than the buffer is whole, a longer one is cut to leave the terminator its
// place, and nothing past the buffer's end is written.
TEST_F(WindowCoreTest, WindowTextAndItsTerminatorStayInsideTheCallersBuffer)
{
    CreateFrame(60, 40);
    ASSERT_TRUE(WinSetWindowText(frame, "Picture"));
    struct Case {
        LONG size;
        LONG length;
        const char *text;
    };
    // A size of 7 holds six characters and the terminator, so "Picture" is cut to "Pictur"; 8 is
    // the first size that holds it whole. With a size of 0 there is no room even for the
    // terminator, and the null text stands for a buffer left untouched.
    for (const Case &c : {Case{0, 0, nullptr}, Case{1, 0, ""}, Case{2, 1, "P"}, Case{7, 6, "Pictur"},
                          Case{8, 7, "Picture"}, Case{20, 7, "Picture"}}) {
        SCOPED_TRACE(c.size);
        char buffer[24];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(WinQueryWindowText(frame, c.size, buffer), c.length);
        if (c.text != nullptr) {
            EXPECT_STREQ(buffer, c.text);
        }
        // Starts after the terminator where one is written: at byte 7 for a size of 7, at byte 0
        // for a size of 0.
        for (size_t at = size_t(c.length) + (c.text != nullptr); at < sizeof buffer; ++at)
            ASSERT_EQ(buffer[at], '#') << "byte " << at;
    }
    EXPECT_EQ(WinQueryWindowTextLength(frame), 7);
}

// Eight bytes of window words: values that lie inside them are kept; an
// index whose value would reach past their end, or lies before them, reads
// as 0 and writes nothing.
TEST_F(WindowCoreTest, WindowWordsHoldWhatLiesInsideThemAndNothingPastTheirEnd)
{
    ASSERT_TRUE(WinRegisterClass(hab, "Worded", WinDefWindowProc, 0, 8));
    HWND w = WinCreateWindow(HWND_DESKTOP, "Worded", nullptr, 0, 0, 0, 5, 5, 0, HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(WinQueryWindowULong(w, 4), 0u);
    // Every byte marked, so that a read reaching past the end shows some of them.
    ASSERT_TRUE(WinSetWindowULong(w, 0, 0x44332211));
    // Stored with the low byte first, the words hold the bytes 11 to 88 (hex) in rising order.
    ASSERT_TRUE(WinSetWindowULong(w, 4, 0x88776655));
    struct Case {
        LONG index;
        ULONG ulong;
        USHORT ushort;
        bool holdsPointer;
    };
    // At index 5 a USHORT takes bytes 5 and 6, 66 and 77, and reads 0x7766, while a ULONG would
    // need byte 8 and reads 0. Index 7 has no room even for a USHORT. A pointer takes all eight
    // bytes, so it fits at index 0 alone.
    for (const Case &c : {Case{0, 0x44332211, 0x2211, true}, Case{4, 0x88776655, 0x6655, false},
                          Case{5, 0, 0x7766, false}, Case{6, 0, 0x8877, false}, Case{7, 0, 0, false},
                          Case{8, 0, 0, false}, Case{-4, 0, 0, false}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(WinQueryWindowULong(w, c.index), c.ulong);
        EXPECT_EQ(WinQueryWindowUShort(w, c.index), c.ushort);
        // The marked values are not 0, so a ULONG other than 0 in the table also says that the
        // index is inside and the write must succeed.
        EXPECT_EQ(WinSetWindowULong(w, c.index, 0x01020304), c.ulong != 0);
        EXPECT_EQ(WinQueryWindowPtr(w, c.index) != nullptr, c.holdsPointer);
        // Puts the marks back, since the write above changes them where it succeeds.
        ASSERT_TRUE(WinSetWindowULong(w, 0, 0x44332211));
        ASSERT_TRUE(WinSetWindowULong(w, 4, 0x88776655));
    }
    int mark = 0;
    // One byte too far for a pointer: it must be refused as a whole, with the upper word still
    // intact.
    EXPECT_FALSE(WinSetWindowPtr(w, 1, &mark));
    EXPECT_EQ(WinQueryWindowULong(w, 4), 0x88776655u);
    EXPECT_TRUE(WinSetWindowPtr(w, 0, &mark));
    EXPECT_EQ(WinQueryWindowPtr(w, 0), &mark);
    EXPECT_TRUE(WinDestroyWindow(w));
}

// Destroying a window takes the focus from it and from every window inside
// it, however deep; the focus elsewhere stays where it is.
TEST_F(WindowCoreTest, DestroyingAWindowTakesTheFocusFromItAndEveryWindowInsideIt)
{
    CreateFrame(60, 40);
    struct Case {
        const char *focused;
        int depth;  // below the destroyed window; -1 for the client, outside it
        bool keeps;
    };
    for (const Case &c : {Case{"the window", 0, false}, Case{"its child", 1, false},
                          Case{"its grandchild", 2, false}, Case{"the client", -1, true}}) {
        SCOPED_TRACE(c.focused);
        HWND chain[3];
        HWND parent = client;
        // Each window is made inside the one before it, the first inside the client, so an index
        // into chain is the depth below chain[0].
        for (HWND &w : chain) {
            w = WinCreateWindow(parent, "Recording", nullptr, WS_VISIBLE, 0, 0, 5, 5, parent, HWND_TOP, 7, nullptr,
                                nullptr);
            ASSERT_NE(w, 0u);
            parent = w;
        }
        const HWND focused = c.depth < 0 ? client : chain[c.depth];
        ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, focused));
        ASSERT_EQ(WinQueryFocus(HWND_DESKTOP), focused);
        EXPECT_TRUE(WinDestroyWindow(chain[0]));
        // The focus is not handed on to the client, though it is the parent of the destroyed
        // window: it becomes 0.
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), c.keeps ? focused : 0u);
    }
}
