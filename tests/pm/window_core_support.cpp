/*
 * Runs a whole PM session around each test: SetUp starts the session, its queue and the window
 * class, CreateFrame shows a frame on request, and TearDown undoes it all. The window procedure
 * logs each message, lets the test's hook answer it, and otherwise paints or takes the default.
 * Log, hook and colour are static because a plain window procedure has no fixture object to reach
 * them through.
 */
#include "window_core_support.h"

uint32_t WindowCoreTest::paintColour = 0x00FF0000;
std::vector<RecordedMessage> WindowCoreTest::messages;
std::function<MRESULT(HWND, ULONG, MPARAM, MPARAM, bool *)> WindowCoreTest::hook;

namespace {

MRESULT EXPENTRY RecordingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // Logged before the hook runs, so messages that the hook answers are counted too.
    WindowCoreTest::messages.push_back(RecordedMessage{hwnd, msg, mp1, mp2});
    if (WindowCoreTest::hook) {
        // A hook that leaves this false only watches: its result is dropped and the message goes
        // on as usual.
        bool handled = false;
        MRESULT result = WindowCoreTest::hook(hwnd, msg, mp1, mp2, &handled);
        if (handled)
            return result;
    }
    if (msg == WM_PAINT) {
        RECTL all;
        WinQueryWindowRect(hwnd, &all);
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        // Fills the whole window, not just the invalid part, so tests can see what the clipping
        // holds back.
        WinFillRect(hps, &all, LONG(WindowCoreTest::paintColour));
        WinEndPaint(hps);
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void WindowCoreTest::SetUp()
{
    // Static members outlive the fixture object, so the last test's values are cleared before
    // WinInitialize can lead to new messages.
    messages.clear();
    hook = nullptr;
    paintColour = 0x00FF0000;
    hab = WinInitialize(0);
    ASSERT_NE(hab, 0u);
    hmq = WinCreateMsgQueue(hab, 0);
    ASSERT_TRUE(WinRegisterClass(hab, "Recording", RecordingProc, CS_SIZEREDRAW, 0));
}

void WindowCoreTest::TearDown()
{
    // Hooks often capture locals of the test body, which are gone by now, while destroying the
    // frame still sends messages.
    hook = nullptr;
    // A test that has ended its frame itself must have set this to 0.
    if (frame)
        WinDestroyWindow(frame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}

void WindowCoreTest::CreateFrame(LONG cx, LONG cy, ULONG flags)
{
    frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "Recording", "Test", 0, 0, 1, &client);
    ASSERT_NE(frame, 0u);
    ASSERT_NE(client, 0u);
    RECTL r{0, 0, cx, cy};
    // FALSE turns the client rectangle into that of the frame around it.
    WinCalcFrameRect(frame, &r, FALSE);
    WinSetWindowPos(frame, HWND_TOP, r.xLeft, r.yBottom, r.xRight - r.xLeft, r.yTop - r.yBottom,
                    SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW | SWP_ACTIVATE);
    display.RunUntilIdle();
}

std::vector<ULONG> WindowCoreTest::MessagesTo(HWND hwnd) const
{
    std::vector<ULONG> result;
    for (const RecordedMessage &m : messages)
        if (m.hwnd == hwnd)
            result.push_back(m.msg);
    return result;
}

int WindowCoreTest::Count(ULONG msg) const
{
    int n = 0;
    for (const RecordedMessage &m : messages)
        n += m.msg == msg;
    return n;
}

// The pointer goes into the log, so it holds only until the next message is recorded or the log is
// cleared.
const RecordedMessage *WindowCoreTest::Last(ULONG msg) const
{
    for (auto it = messages.rbegin(); it != messages.rend(); ++it)
        if (it->msg == msg)
            return &*it;
    return nullptr;
}

RECTL WindowCoreTest::DesktopRectOf(HWND hwnd) const
{
    SWP swp;
    WinQueryWindowPos(hwnd, &swp);
    POINTL p{0, 0};
    // The window's own origin is mapped, as WinQueryWindowPos gives a place relative to the
    // parent.
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &p, 1);
    return RECTL{p.x, p.y, p.x + swp.cx, p.y + swp.cy};
}
