// Native input from the display driver, turned into PM messages.
#include "frame_control.h"
#include "layer_state.h"
#include "pm.h"
#include "window.h"

namespace {

// Builds the key under which a press is remembered until its release. The virtual key wins, then
// the character, then the scan code, and each source sets its own high bits so that equal numbers
// from different sources stay apart: vk 0x20 gives 0x10020, character 0x61 gives 0x20000061.
ULONG KeyIdentity(const PmKeyEvent &key)
{
    if (key.vk)
        return 0x10000u | key.vk;
    if (key.character)
        return 0x20000000u | (key.character & 0xFFFFFFu);
    return 0x30000u | key.scancode;
}

}  // namespace

void PmInputKey(const PmKeyEvent &key)
{
    LayerState &layer = Layer();
    if (!layer.hab)
        return;
    // Keys fall back to the active window when the focus window no longer exists.
    HWND target = FindWindow(layer.focus) ? layer.focus : layer.active;
    if (!FindWindow(target))
        return;
    const ULONG identity = KeyIdentity(key);
    if (key.up) {
        // A release is delivered only to the window that was given the press,
        // so that a key pressed elsewhere (in another program, or in a menu that
        // has since closed) does not act here on its release.
        auto it = layer.keysDown.find(identity);
        if (it == layer.keysDown.end())
            return;
        HWND pressedTo = it->second;
        // The entry goes even when the target has changed since the press, so a stale press cannot
        // match a later release.
        layer.keysDown.erase(it);
        if (pressedTo != target)
            return;
    } else {
        // A repeat overwrites the entry, so a key held while the focus moves belongs to the window
        // that got the latest repeat.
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
    WinPostMsg(target, WM_CHAR, MPFROMSH2CH(flags, 1, key.scancode),
               MPFROM2SHORT(USHORT(key.character & 0xFFFF), key.vk));
}

void PmInputPointer(PmPointerAction action, int button, LONG x, LONG y, USHORT modifiers)
{
    LayerState &layer = Layer();
    if (!layer.hab)
        return;
    // A capturing window gets the pointer wherever it is, and is not tested for being enabled
    // below.
    Window *target = layer.capture ? FindWindow(layer.capture) : WindowAtDesktopPoint(x, y);
    if (!target || target == DesktopWindow())
        return;
    if (!layer.capture && !IsEnabledForInput(target))
        return;
    if (action == PmPointerDown && !layer.capture) {
        Window *top = TopLevelOf(target);
        if (top && top->handle != layer.active) {
            // The target may be gone after the activation, so its handle is kept and looked up
            // again rather than trusting the old pointer.
            HWND h = target->handle;
            ActivateTopLevel(top, false);
            if (!(target = FindWindow(h)))
                return;
        }
    }
    LONG ox, oy;
    WindowOriginOnDesktop(target, &ox, &oy);
    ULONG msg = WM_MOUSEMOVE;
    if (action != PmPointerMove) {
        if (button < 1 || button > 3)
            return;
        // The messages of successive buttons lie three apart: button 2 down is WM_BUTTON1DOWN + 3.
        msg = (action == PmPointerDown ? WM_BUTTON1DOWN : WM_BUTTON1UP) + ULONG(button - 1) * 3;
    }
    MPARAM mp1 = MPFROM2SHORT(SHORT(x - ox), SHORT(y - oy));
    MPARAM mp2 = MPFROM2SHORT(0, modifiers);
    // Consecutive moves over one window collapse into the newest. Only the last queued message is
    // considered, so a move never jumps ahead of a button message.
    if (msg == WM_MOUSEMOVE && !layer.posted.empty() && layer.posted.back().msg == WM_MOUSEMOVE &&
        layer.posted.back().hwnd == target->handle) {
        layer.posted.back().mp1 = mp1;
        layer.posted.back().mp2 = mp2;
        return;
    }
    WinPostMsg(target->handle, msg, mp1, mp2);
}

void PmInputExpose(HWND topLevel, const RECTL *rect)
{
    Window *w = FindWindow(topLevel);
    if (!w || !w->top)
        return;
    // Without a rectangle the whole window counts as exposed.
    Region region(rect ? *rect : w->Rect());
    // The surface still holds every pixel: show them again at once, and let the
    // windows there repaint as well.
    MarkDirty(w, region);
    InvalidateWindow(w, region, true);
}

void PmInputCloseRequest(HWND topLevel)
{
    Window *w = FindWindow(topLevel);
    if (!w || !w->top)
        return;
    // A frame is asked through its system command and a popup is told at once to end its menu;
    // other windows get a plain WM_CLOSE.
    if (IsFrameWindow(w))
        WinPostMsg(topLevel, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
    else if (w->top->info.kind == PmWindowPopup)
        WinSendMsg(topLevel, MM_ENDMENUMODE, 0, 0);
    else
        WinPostMsg(topLevel, WM_CLOSE, 0, 0);
}

void PmInputMoved(HWND topLevel, LONG x, LONG y)
{
    Window *w = FindWindow(topLevel);
    if (!w || !w->top)
        return;
    w->x = x;
    w->y = y;
}

void PmInputActivate(HWND topLevel)
{
    Window *w = FindWindow(topLevel);
    if (w && w->top && IsEnabledForInput(w))
        ActivateTopLevel(w, true);
}
