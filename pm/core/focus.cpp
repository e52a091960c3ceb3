// Keyboard focus, the active top-level window and pointer capture.
#include "layer_state.h"
#include "pm.h"
#include "window.h"

namespace {

// Keeps the focus, the active top-level window and the capture as handles in the layer's state,
// and sends the windows concerned WM_SETFOCUS and WM_ACTIVATE when the first two change. Moving
// the focus also activates the top-level window around it, but activation leaves the focus alone.
// New state is stored before the messages go out, because the procedures they run may query or
// change it again. ForgetWindowInput takes a window out of all this state, for which a window
// counts as within itself.
bool IsWithin(const Window *w, const Window *ancestor)
{
    for (; w; w = w->parent)
        if (w == ancestor)
            return true;
    return false;
}

}  // namespace

BOOL ActivateTopLevel(Window *top, bool fromDriver)
{
    LayerState &layer = Layer();
    if (!top || !top->top)
        return FALSE;
    // A popup never becomes active, so the window that was active stays so while a menu is used.
    if (top->top->info.kind == PmWindowPopup)
        return FALSE;
    HWND previous = layer.active;
    // Skipped when the driver reported the activation, as the native window has it already.
    // Otherwise the window is raised even if it is active, since this comes before the test below.
    if (!fromDriver)
        DriverRaise(top, true);
    if (previous == top->handle)
        return TRUE;
    layer.active = top->handle;
    if (previous)
        WinSendMsg(previous, WM_ACTIVATE, MPFROMSHORT(FALSE), MPFROMHWND(top->handle));
    WinSendMsg(top->handle, WM_ACTIVATE, MPFROMSHORT(TRUE), MPFROMHWND(previous));
    return TRUE;
}

void ForgetWindowInput(Window *w)
{
    LayerState &layer = Layer();
    // The focus also goes when it is inside w or its handle finds nothing; the other handles are
    // compared with w alone.
    if (Window *f = FindWindow(layer.focus); !f || f == w || IsWithin(f, w))
        layer.focus = 0;
    if (layer.active == w->handle)
        layer.active = 0;
    if (layer.capture == w->handle)
        layer.capture = 0;
    if (layer.dragTarget == w->handle)
        layer.dragTarget = 0;
    // With its entry gone, the later release of a key that w was given is dropped by KeyMessage.
    for (auto it = layer.keysDown.begin(); it != layer.keysDown.end();)
        it = it->second == w->handle ? layer.keysDown.erase(it) : ++it;
}

BOOL APIENTRY WinSetFocus(HWND, HWND hwndSetFocus)
{
    LayerState &layer = Layer();
    // Both 0 and HWND_DESKTOP take the focus away from every window; another handle that finds
    // nothing fails without changing it.
    Window *w = hwndSetFocus && hwndSetFocus != HWND_DESKTOP ? FindWindow(hwndSetFocus) : nullptr;
    if (hwndSetFocus && hwndSetFocus != HWND_DESKTOP && !w)
        return FALSE;
    HWND previous = layer.focus;
    HWND next = w ? w->handle : 0;
    if (previous == next)
        return TRUE;
    layer.focus = next;
    if (previous)
        WinSendMsg(previous, WM_SETFOCUS, MPFROMHWND(next), MPFROMSHORT(FALSE));
    // The window losing the focus may have moved it elsewhere while handling its message; next is
    // then not told that it has it.
    if (next && layer.focus == next)
        WinSendMsg(next, WM_SETFOCUS, MPFROMHWND(previous), MPFROMSHORT(TRUE));
    if (w)
        if (Window *top = TopLevelOf(w); top && top->handle != layer.active)
            ActivateTopLevel(top, false);
    return TRUE;
}

HWND APIENTRY WinQueryFocus(HWND) { return Layer().focus; }

HWND APIENTRY WinQueryActiveWindow(HWND) { return Layer().active; }

BOOL APIENTRY WinSetActiveWindow(HWND, HWND hwnd)
{
    Window *w = FindWindow(hwnd);
    return w ? ActivateTopLevel(TopLevelOf(w), false) : FALSE;
}

BOOL APIENTRY WinSetCapture(HWND, HWND hwnd)
{
    if (hwnd && !FindWindow(hwnd))
        return FALSE;
    HWND previous = Layer().capture;
    Layer().capture = hwnd == HWND_DESKTOP ? 0 : hwnd;
    // The driver hears only of changes, and gets the top-level window around the capturing one, or
    // null on release.
    if (Layer().capture != previous) {
        Window *top = TopLevelOf(FindWindow(Layer().capture));
        DriverSetCapture(top);
    }
    return TRUE;
}

HWND APIENTRY WinQueryCapture(HWND) { return Layer().capture; }
