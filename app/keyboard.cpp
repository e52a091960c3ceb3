// The keys the client answers: cursor and tab keys are swallowed, and the
// release of the main Enter key closes the viewer.
#include "viewer_app.h"

namespace {

struct KeyRule {
    USHORT virtualKey;
    bool swallowPress;
    bool swallowRelease;
    bool closeOnRelease;
};

const KeyRule keyRules[] = {
    {VK_TAB, true, false, false},
    {VK_BACKTAB, true, false, false},
    {VK_NEWLINE, true, true, true},
    {VK_PAGEUP, true, false, false},
    {VK_PAGEDOWN, true, false, false},
    {VK_LEFT, true, true, false},
    {VK_UP, true, true, false},
    {VK_RIGHT, true, true, false},
    {VK_DOWN, true, true, false},
};

}

MRESULT ViewerApp::OnChar(MPARAM mp1, MPARAM mp2)
{
    bool released = (SHORT1FROMMP(mp1) & KC_KEYUP) != 0;
    USHORT virtualKey = SHORT2FROMMP(mp2);

    for (const KeyRule &rule : keyRules) {
        if (rule.virtualKey != virtualKey)
            continue;
        if (!released)
            return rule.swallowPress ? MRFROMLONG(-1) : 0;
        if (rule.closeOnRelease)
            WinPostMsg(clientWindow, WM_CLOSE, 0, 0);
        return rule.swallowRelease ? MRFROMLONG(-1) : 0;
    }
    return 0;
}
