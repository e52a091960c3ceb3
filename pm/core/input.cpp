// Native input from the display driver, turned into PM messages.
#include "layer_state.h"
#include "pm.h"
#include "window.h"

#include <vector>

namespace {

// Takes input from the driver in two stages: keys and pointer events are queued raw, and
// TakeInputMessage later routes them by the focus, capture and active window of that moment. An
// earlier message can therefore still change where later input goes. Exposure, close requests,
// moves and activation skip the queue and act at once. Presses are remembered in keysDown under
// the identity computed here, which must come out the same for a key's press and release.
ULONG KeyIdentity(const PmKeyEvent &key)
{
    // The high bits keep the three sources apart: virtual key 0x1B gives 0x1001B, scancode 0x1B
    // gives 0x3001B and character 0x41 gives 0x20000041.
    if (key.vk)
        return 0x10000u | key.vk;
    if (key.character)
        return 0x20000000u | (key.character & 0xFFFFFFu);
    return 0x30000u | key.scancode;
}

}  // namespace

namespace {

bool KeyMessage(const PmKeyEvent &key, PQMSG pqmsg)
{
    LayerState &layer = Layer();
    // Without a live focus window, keys go to the active window.
    HWND target = FindWindow(layer.focus) ? layer.focus : layer.active;
    if (!FindWindow(target))
        return false;
    const ULONG identity = KeyIdentity(key);
    if (key.up) {
        // A release is delivered only to the window that was given the press,
        // so that a key pressed elsewhere (in another program, or in a menu that
        // has since closed) does not act here on its release.
        auto it = layer.keysDown.find(identity);
        if (it == layer.keysDown.end())
            return false;
        HWND pressedTo = it->second;
        // Erased before the comparison, so the press is forgotten even when its release is not
        // delivered.
        layer.keysDown.erase(it);
        if (pressedTo != target)
            return false;
    } else {
        // A repeat overwrites the entry: if the focus moves while a key is held, the window that
        // gets the repeats also gets the release.
        layer.keysDown[identity] = target;
    }
    USHORT flags = USHORT(key.modifiers & (KC_SHIFT | KC_CTRL | KC_ALT));
    if (key.vk)
        flags |= KC_VIRTUALKEY;
    if (key.character)
        flags |= KC_CHAR;
    if (key.scancode)
        flags |= KC_SCANCODE;
    if (key.up)
        flags |= KC_KEYUP;
    if (key.repeat && !key.up)
        flags |= KC_PREVDOWN;
    pqmsg->hwnd = target;
    pqmsg->msg = WM_CHAR;
    pqmsg->mp1 = MPFROMSH2CH(flags, 1, key.scancode);
    pqmsg->mp2 = MPFROM2SHORT(USHORT(key.character & 0xFFFF), key.vk);
    return true;
}

bool PointerMessage(const RawInput &in, PQMSG pqmsg)
{
    LayerState &layer = Layer();
    // A capturing window gets the pointer wherever it is, even while disabled; otherwise the
    // window under the point must be enabled.
    Window *target = layer.capture ? FindWindow(layer.capture) : WindowAtDesktopPoint(in.x, in.y);
    if (!target || target == DesktopWindow())
        return false;
    if (!layer.capture && !IsEnabledForInput(target))
        return false;
    if (in.action == PmPointerDown && !layer.capture) {
        Window *top = TopLevelOf(target);
        if (top && top->handle != layer.active) {
            // Activation runs window procedures that may destroy the target, so it is looked up
            // again by handle and the click dropped if it has gone.
            HWND h = target->handle;
            ActivateTopLevel(top, false);
            if (!(target = FindWindow(h)))
                return false;
        }
    }
    LONG ox, oy;
    WindowOriginOnDesktop(target, &ox, &oy);
    ULONG msg = WM_MOUSEMOVE;
    if (in.action != PmPointerMove) {
        if (in.button < 1 || in.button > 3)
            return false;
        // The messages of successive buttons are three apart: button 3 down is WM_BUTTON1DOWN + 6.
        msg = (in.action == PmPointerDown ? WM_BUTTON1DOWN : WM_BUTTON1UP) + ULONG(in.button - 1) * 3;
    }
    pqmsg->hwnd = target->handle;
    pqmsg->msg = msg;
    // Relative to the target's lower-left corner, and negative left of or below it, as capture
    // allows: a point at 90, 70 with the origin at 100, 50 gives -10, 20.
    pqmsg->mp1 = MPFROM2SHORT(SHORT(in.x - ox), SHORT(in.y - oy));
    pqmsg->mp2 = MPFROM2SHORT(0, in.modifiers);
    pqmsg->ptl = POINTL{in.x, in.y};
    return true;
}

}  // namespace

bool TakeInputMessage(PQMSG pqmsg)
{
    LayerState &layer = Layer();
    while (!layer.input.empty()) {
        RawInput in = layer.input.front();
        layer.input.pop_front();
        *pqmsg = QMSG{};
        // A counter and not a clock: it rises by one for each input taken, including those then
        // dropped.
        pqmsg->time = ++layer.messageTime;
        if (in.key ? KeyMessage(in.keyEvent, pqmsg) : PointerMessage(in, pqmsg))
            return true;
    }
    return false;
}

void PmInputKey(const PmKeyEvent &key)
{
    if (!Layer().hab)
        return;
    RawInput in;
    in.key = true;
    in.keyEvent = key;
    Layer().input.push_back(in);
}

void PmInputPointer(PmPointerAction action, int button, LONG x, LONG y, USHORT modifiers)
{
    LayerState &layer = Layer();
    if (!layer.hab)
        return;
    // Successive moves merge into the last one queued, but not across a key or button, which keeps
    // their order: move, move, down, move leaves three entries.
    if (action == PmPointerMove && !layer.input.empty() && !layer.input.back().key &&
        layer.input.back().action == PmPointerMove) {
        layer.input.back().x = x;
        layer.input.back().y = y;
        layer.input.back().modifiers = modifiers;
        return;
    }
    RawInput in;
    in.action = action;
    in.button = button;
    in.x = x;
    in.y = y;
    in.modifiers = modifiers;
    layer.input.push_back(in);
}

void PmInputExpose(HWND topLevel, const RECTL *rect)
{
    Window *w = FindWindow(topLevel);
    if (!w || !w->top)
        return;
    Region region(rect ? *rect : w->Rect());
    // The surface still holds every pixel: show them again at once, and let the
    // windows there repaint as well, except where they have painted what has
    // not been shown yet (a window that has just grown is exposed there): the
    // next present shows that as it is.
    Region repaint = region;
    // Must come before MarkDirty, which adds the region to dirty; subtracting afterwards would
    // leave nothing to repaint.
    repaint.Subtract(w->top->dirty);
    MarkDirty(w, region);
    InvalidateWindow(w, repaint, true);
}

void PmInputCloseRequest(HWND topLevel)
{
    Window *w = FindWindow(topLevel);
    if (!w || !w->top)
        return;
    if (w->windowClass && w->windowClass->closeRequest)
        w->windowClass->closeRequest(topLevel);
    else
        WinPostMsg(topLevel, WM_CLOSE, 0, 0);
}

void PmInputMoved(HWND topLevel, LONG x, LONG y)
{
    Window *w = FindWindow(topLevel);
    // A report of the position already held sends no WM_MOVE. A real move is only recorded, not
    // sent back to the driver, which made it.
    if (!w || !w->top || (w->x == x && w->y == y))
        return;
    w->x = x;
    w->y = y;
    WinSendMsg(topLevel, WM_MOVE, 0, 0);
}

void PmInputDesktopShrunk()
{
    if (!Layer().hab)
        return;
    QueryScreenSize();
    const LayerState &layer = Layer();
    std::vector<HWND> larger;
    for (const Window *w : DesktopWindow()->children)
        if (w->top && w->top->info.kind == PmWindowFrame && w->IsVisible() &&
            (w->cx > layer.screenCx || w->cy > layer.screenCy))
            larger.push_back(w->handle);
    // Each call may run window procedures, which may destroy windows.
    for (HWND hwnd : larger)
        if (const Window *w = FindWindow(hwnd)) {
            const bool wide = w->cx > layer.screenCx, tall = w->cy > layer.screenCy;
            WinSetWindowPos(hwnd, NULLHANDLE, wide ? 0 : w->x, tall ? 0 : w->y, wide ? layer.screenCx : w->cx,
                            tall ? layer.screenCy : w->cy, SWP_MOVE | SWP_SIZE);
        }
}

void PmInputActivate(HWND topLevel)
{
    Window *w = FindWindow(topLevel);
    if (w && w->top && IsEnabledForInput(w))
        ActivateTopLevel(w, true);
}

void PmInputDisplayLost()
{
    LayerState &layer = Layer();
    if (!layer.hab)
        return;
    layer.inputEnded = true;
    RecordError(PMERR_DISPLAY_LOST);
}

void PmInputDeactivate(HWND topLevel)
{
    LayerState &layer = Layer();
    // Only the window still active is deactivated, so a late report cannot undo the activation of
    // another.
    if (!layer.hab || layer.active != topLevel || !FindWindow(topLevel))
        return;
    // The focus is kept. The second parameter below is 0 because no window of this layer takes
    // over.
    layer.active = 0;
    WinSendMsg(topLevel, WM_ACTIVATE, MPFROMSHORT(FALSE), 0);
}
