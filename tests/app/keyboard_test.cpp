// The client's keys: what each press and release answers, and that only the
// release of the main Enter key closes the viewer.
#include "viewer_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using viewer_test::ViewerSession;

const LONG swallowed = -1;

struct KeyCase {
    USHORT virtualKey;
    LONG pressResult;
    LONG releaseResult;
    bool closesOnRelease;
};

// The rows fall into four kinds: swallowed at the press only (tabs and page keys), swallowed both
// ways (arrows), swallowed both ways with a close at the release (VK_NEWLINE), and answered with 0
// throughout. In the last row 0x0108 has 0x08 as its low byte, so a comparison of that byte alone
// would take it for key 0x08.
const KeyCase keyCases[] = {
    {VK_TAB, swallowed, 0, false},
    {VK_BACKTAB, swallowed, 0, false},
    {VK_NEWLINE, swallowed, swallowed, true},
    {VK_PAGEUP, swallowed, 0, false},
    {VK_PAGEDOWN, swallowed, 0, false},
    {VK_LEFT, swallowed, swallowed, false},
    {VK_UP, swallowed, swallowed, false},
    {VK_RIGHT, swallowed, swallowed, false},
    {VK_DOWN, swallowed, swallowed, false},
    {VK_ENTER, 0, 0, false},
    {VK_ESC, 0, 0, false},
    {VK_SPACE, 0, 0, false},
    {VK_HOME, 0, 0, false},
    {VK_END, 0, 0, false},
    {0, 0, 0, false},
    {0x0108, 0, 0, false},
};

class ViewerKeys : public ViewerSession {
protected:
    LONG SendChar(USHORT flags, USHORT virtualKey)
    {
        // The handler is called directly, with no message queue between, so its own answer can be
        // compared.
        MRESULT result = viewerApp.OnChar(MPFROMSH2CH(flags, 1, 0), MPFROM2SHORT(0, virtualKey));
        return (LONG)(intptr_t)result;
    }

    bool CloseWasPosted()
    {
        QMSG message;
        // Both ends of the filter are WM_CLOSE, so other messages stay queued. PM_REMOVE takes the
        // close out, which keeps it from being counted again for the next key.
        return WinPeekMsg(hab, &message, viewerApp.clientWindow, WM_CLOSE, WM_CLOSE, PM_REMOVE) !=
               FALSE;
    }
};

TEST_F(ViewerKeys, AnswersPressesAndReleasesByTheTable)
{
    Start(nullptr);
    // Neither KC_VIRTUALKEY nor the other flags play a part; only KC_KEYUP does.
    const USHORT pressFlags[] = {KC_VIRTUALKEY, 0, KC_VIRTUALKEY | KC_SHIFT | KC_PREVDOWN};
    for (const KeyCase &c : keyCases) {
        for (USHORT flags : pressFlags) {
            SCOPED_TRACE(testing::Message() << "key " << c.virtualKey << " flags " << flags);
            EXPECT_EQ(SendChar(flags, c.virtualKey), c.pressResult);
            // Asked before the release, so that a close found afterwards can only come from the
            // release.
            EXPECT_FALSE(CloseWasPosted());
            EXPECT_EQ(SendChar(flags | KC_KEYUP, c.virtualKey), c.releaseResult);
            EXPECT_EQ(CloseWasPosted(), c.closesOnRelease);
        }
    }
}

TEST_F(ViewerKeys, HoldingEnterClosesOnlyAtItsRelease)
{
    Start(nullptr);
    // Works off the start-up messages first; a true answer later on is then due to the keys.
    EXPECT_FALSE(display.RunUntilIdle());

    display.PressKey(VK_NEWLINE);
    // Further presses with no release between them, as a held key gives.
    display.PressKey(VK_NEWLINE, 0, 0, true);
    display.PressKey(VK_NEWLINE, 0, 0, true);
    EXPECT_FALSE(display.RunUntilIdle());

    display.ReleaseKey(VK_NEWLINE);
    EXPECT_TRUE(display.RunUntilIdle());
}

TEST_F(ViewerKeys, KeypadEnterDoesNotClose)
{
    Start(nullptr);
    EXPECT_FALSE(display.RunUntilIdle());
    display.TypeKey(VK_ENTER);
    EXPECT_FALSE(display.RunUntilIdle());
    // The main Enter then closes the same session, so the false answer above does not come from
    // keys getting lost.
    display.TypeKey(VK_NEWLINE);
    EXPECT_TRUE(display.RunUntilIdle());
}

TEST_F(ViewerKeys, EnterClosesAgainOnceAKeyboardMoveHasEnded)
{
    struct Case {
        const char *what;
        std::function<void(HeadlessDisplay &)> startMove;
        USHORT endKey;
    } cases[] = {
        {"Alt+F7, ended by Enter", [](HeadlessDisplay &d) { d.TypeKey(VK_F7, KC_ALT); }, VK_NEWLINE},
        {"Alt+F7, ended by Esc", [](HeadlessDisplay &d) { d.TypeKey(VK_F7, KC_ALT); }, VK_ESC},
        {"Move from the system menu, ended by Enter",
         [](HeadlessDisplay &d) { d.TypeKey(VK_SPACE, KC_ALT); d.TypeCharacter('m'); }, VK_NEWLINE},
    };
    Start(nullptr);
    EXPECT_FALSE(display.RunUntilIdle());
    // The cases share one session, so the later ones also run after an earlier close request.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.startMove(display);
        display.TypeKey(VK_RIGHT);
        display.TypeKey(VK_UP);
        // The key that ends the move does not also close.
        display.TypeKey(c.endKey);
        EXPECT_FALSE(display.RunUntilIdle());
        // The Enter below reaches the client only if the focus is back on it after the move.
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), viewerApp.clientWindow);
        display.TypeKey(VK_NEWLINE);
        EXPECT_TRUE(display.RunUntilIdle());
    }
}

}
