// The title bar: the frame's title, in the active or inactive colours, and the
// handle by which the user moves the frame.
#include "control_pointer.h"
#include "controls.h"
#include "frame_control.h"
#include "layer_state.h"
#include "look.h"
#include "painter.h"
#include "pm.h"

namespace {

struct TitleBarState : ControlState {
    bool tracking = false;
    // Both positions are taken at the button press and stay fixed for the whole drag.
    LONG pointerStartX = 0, pointerStartY = 0;
    LONG frameStartX = 0, frameStartY = 0;
};

// Pointer messages are relative to the title bar, which itself moves during a drag. Desktop
// coordinates stay steady, so differences between them give the true distance.
void PointerOnDesktop(Window *w, MPARAM mp1, LONG *x, LONG *y)
{
    LONG ox, oy;
    WindowOriginOnDesktop(w, &ox, &oy);
    const POINTL at = PointerOf(mp1);
    *x = ox + at.x;
    *y = oy + at.y;
}

// A title bar has room for one line: "a\r\nb" shows as "a".
std::string FirstLine(const std::string &text)
{
    size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}

}  // namespace

MRESULT EXPENTRY TitleBarWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window *w = FindWindow(hwnd);
    if (!w)
        return 0;
    auto *state = EnsureControl<TitleBarState>(w);
    Window *frame = w->parent;
    switch (msg) {
    case WM_PAINT: {
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        {
            Painter painter(hps);
            Window *top = TopLevelOf(w);
            // Compares the top-level window, so the title bar of a frame inside another window
            // shows as active along with that window.
            bool active = top && WinQueryActiveWindow(HWND_DESKTOP) == top->handle;
            RECTL r = w->Rect();
            painter.Fill(r, active ? kActiveTitle : kInactiveTitle);
            RECTL text{r.xLeft + Scaled(4), r.yBottom, r.xRight - Scaled(4), r.yTop};
            painter.Text(text, FirstLine(w->text), active ? kActiveTitleText : kInactiveTitleText, TextCentre);
        }
        WinEndPaint(hps);
        return 0;
    }
    case WM_SETWINDOWPARAMS:
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return MRFROMLONG(TRUE);
    case WM_BUTTON1DOWN: {
        if (!frame)
            return 0;
        LONG px, py;
        PointerOnDesktop(w, mp1, &px, &py);
        WinSetActiveWindow(HWND_DESKTOP, frame->handle);
        // When the driver lets the window manager do the move, tracking stays off and the
        // WM_MOUSEMOVE case does nothing. Otherwise the drag is followed here.
        if (DriverBeginMove(TopLevelOf(w), px, py))
            return MRFROMLONG(TRUE);
        state->tracking = true;
        state->pointerStartX = px;
        state->pointerStartY = py;
        state->frameStartX = frame->x;
        state->frameStartY = frame->y;
        // Without the capture, moves and the release outside the title bar would go elsewhere and
        // the drag would not end.
        WinSetCapture(HWND_DESKTOP, hwnd);
        return MRFROMLONG(TRUE);
    }
    case WM_MOUSEMOVE:
        if (state->tracking && frame) {
            LONG px, py;
            PointerOnDesktop(w, mp1, &px, &py);
            // Worked out from the start, not the last move, so skipped moves add no error: with
            // the frame at 300 and the press at 500, a pointer at 530 puts the frame at 330.
            WinSetWindowPos(frame->handle, 0, state->frameStartX + px - state->pointerStartX,
                            state->frameStartY + py - state->pointerStartY, 0, 0, SWP_MOVE);
        }
        return MRFROMLONG(TRUE);
    case WM_BUTTON1UP:
        // Releases the capture only if a drag here took it.
        if (state->tracking) {
            state->tracking = false;
            WinSetCapture(HWND_DESKTOP, 0);
        }
        return MRFROMLONG(TRUE);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
