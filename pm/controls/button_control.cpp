// Push buttons: clicked with the pointer, or with Space or Enter while focused.
#include "control_pointer.h"
#include "controls.h"
#include "look.h"
#include "painter.h"
#include "pm.h"
#include "window.h"

namespace {

// The two flags for a press in progress are kept apart from pressed, because a press can still be
// on while the button is drawn up, as when the pointer slides off it.
struct ButtonState : ControlState {
    bool pressed = false;    // drawn pushed in
    bool tracking = false;   // pointer pressed on it
    bool keyArmed = false;   // Space or Enter pressed on it
};

// The command is posted, so the button finishes its own message before the program acts on it. It
// goes to the owner, or to the parent when there is no owner.
void Click(Window *w)
{
    HWND target = w->owner ? w->owner->handle : (w->parent ? w->parent->handle : 0);
    WinPostMsg(target, WM_COMMAND, MPFROMSHORT(w->id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
}

void SetPressed(HWND hwnd, ButtonState *s, bool pressed)
{
    // Mouse moves call this over and over during a press; only a real change costs a repaint.
    if (s->pressed != pressed) {
        s->pressed = pressed;
        WinInvalidateRect(hwnd, nullptr, FALSE);
    }
}

}  // namespace

MRESULT EXPENTRY ButtonWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window *w = FindWindow(hwnd);
    if (!w)
        return 0;
    auto *s = EnsureControl<ButtonState>(w);
    switch (msg) {
    case WM_PAINT: {
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        {
            // The painter lives in an inner block so that it is destroyed before WinEndPaint ends
            // the paint.
            Painter painter(hps);
            RECTL r = w->Rect();
            painter.Fill(r, kFaceColour);
            const LONG one = Scaled(1);
            RECTL inner = r;
            if (w->style & BS_DEFAULT) {
                painter.Frame(r, kBlackEdge, one);
                // The default button's extra frame takes the outermost unit and the bevel moves
                // inside it: with a unit of 1, a rectangle from 0 to 80 leaves 1 to 79.
                inner = RECTL{r.xLeft + one, r.yBottom + one, r.xRight - one, r.yTop - one};
            }
            painter.Bevel(inner, !s->pressed, 2 * one);
            RECTL text = inner;
            if (s->pressed) {
                // y grows upward, so the pushed-in label moves right and down.
                text.xLeft += one;
                text.xRight += one;
                text.yBottom -= one;
                text.yTop -= one;
            }
            painter.Text(text, w->text, (w->style & WS_DISABLED) ? kDisabledText : kTextColour, TextCentre, true);
            const LONG focusInset = 4 * one;
            if (WinQueryFocus(HWND_DESKTOP) == hwnd)
                painter.Frame(RECTL{inner.xLeft + focusInset, inner.yBottom + focusInset, inner.xRight - focusInset,
                                    inner.yTop - focusInset},
                              kDarkEdge, one);
        }
        WinEndPaint(hps);
        return 0;
    }
    case WM_SETFOCUS:
    case WM_SETWINDOWPARAMS:
        WinInvalidateRect(hwnd, nullptr, FALSE);
        // Losing the focus drops a key press, so that its later release does not click. The button
        // stays pushed in only if a pointer press is still going on.
        if (msg == WM_SETFOCUS && !SHORT1FROMMP(mp2)) {
            s->keyArmed = false;
            SetPressed(hwnd, s, s->tracking);
        }
        return MRFROMLONG(TRUE);
    case WM_BUTTON1DOWN:
        WinSetFocus(HWND_DESKTOP, hwnd);
        s->tracking = true;
        // The capture brings moves and the release here even when they happen outside the window.
        WinSetCapture(HWND_DESKTOP, hwnd);
        SetPressed(hwnd, s, true);
        return MRFROMLONG(TRUE);
    case WM_MOUSEMOVE:
        if (s->tracking)
            SetPressed(hwnd, s, PointerInside(hwnd, mp1));
        return MRFROMLONG(TRUE);
    case WM_BUTTON1UP:
        if (s->tracking) {
            // A release outside ends the press without a click.
            s->tracking = false;
            WinSetCapture(HWND_DESKTOP, 0);
            SetPressed(hwnd, s, false);
            if (PointerInside(hwnd, mp1))
                Click(w);
        }
        return MRFROMLONG(TRUE);
    case WM_CHAR: {
        USHORT flags = SHORT1FROMMP(mp1);
        USHORT vk = (flags & KC_VIRTUALKEY) ? SHORT2FROMMP(mp2) : 0;
        if (vk != VK_SPACE && vk != VK_NEWLINE && vk != VK_ENTER)
            return 0;
        // Auto-repeat just arms the button again, and the click waits for the release. A release
        // with no press here, such as Enter pressed before the focus arrived, does nothing.
        if (!(flags & KC_KEYUP)) {
            s->keyArmed = true;
            SetPressed(hwnd, s, true);
        } else if (s->keyArmed) {
            s->keyArmed = false;
            SetPressed(hwnd, s, false);
            Click(w);
        }
        return MRFROMLONG(TRUE);
    }
    case BM_CLICK:
        Click(w);
        return 0;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT EXPENTRY StaticWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window *w = FindWindow(hwnd);
    if (!w)
        return 0;
    switch (msg) {
    case WM_PAINT: {
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        {
            Painter painter(hps);
            painter.Fill(w->Rect(), kFaceColour);
            painter.Text(w->Rect(), w->text, kTextColour, TextLeft);
        }
        WinEndPaint(hps);
        return 0;
    }
    case WM_SETWINDOWPARAMS:
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return MRFROMLONG(TRUE);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
