/*
 * Builds and runs the frame window: it creates the title-row controls, lays them out around the
 * client, and turns system keys and commands into closing, moving or opening the system menu.
 * WM_CREATE attaches a FrameState to the window, and the later messages work from that state.
 * Keys, menu choices and close requests all arrive as WM_SYSCOMMAND and meet in SystemCommand.
 * WinCreateStdWindow makes the hidden frame first, then the client, then lays both out and shows
 * them. The focus is remembered in savedFocus when the frame is deactivated or a keyboard move
 * starts, and is given back afterwards.
 */
#include "frame_control.h"

#include "controls.h"
#include "look.h"
#include "painter.h"
#include "pm.h"
#include "pointer_images.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

constexpr LONG kKeyboardMoveStep = 8;

// An edge moved by the border or the title row stops at the limits of a LONG,
// so that any rectangle a program passes gives a defined frame.
LONG MovedEdge(LONG edge, LONG by)
{
    // The sum is made in 64 bits and then clamped: 2147483647 moved by 4 stays 2147483647 instead
    // of overflowing.
    const int64_t moved = int64_t(edge) + by;
    return LONG(std::clamp<int64_t>(moved, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

// When several border flags are set, the first one tested decides, from sizing border to thin
// border. With none of them the frame has no border at all.
LONG BorderFor(ULONG flags)
{
    if (flags & FCF_SIZEBORDER)
        return Scaled(kSizeBorder);
    if (flags & FCF_DLGBORDER)
        return Scaled(kDialogBorder);
    if (flags & FCF_BORDER)
        return Scaled(kThinBorder);
    return 0;
}

// Coordinates start at the bottom left, so the title row sits at the top end of y. For a 200 by
// 100 frame with border 4 and title height 20, inner is 192 and rowY is 76; the system menu is at
// (4, 76), 20 wide, the title bar at x 24, 172 wide, and the client at (4, 4), 192 by 72.
void FormatFrame(Window *frame, FrameState *state)
{
    const LONG b = state->border;
    const LONG titleH = TitleRowHeight(state);
    const LONG inner = std::max<LONG>(0, frame->cx - 2 * b);
    const LONG rowY = frame->cy - b - titleH;
    Window *sysmenu = ChildWithId(frame, FID_SYSMENU);
    Window *titlebar = ChildWithId(frame, FID_TITLEBAR);
    Window *client = ChildWithId(frame, FID_CLIENT);
    // The system menu is as wide as the row is high, but no wider than the inner width, so the
    // title bar's width cannot fall below zero.
    LONG sysW = sysmenu ? std::min(titleH, inner) : 0;
    const ULONG fl = SWP_SIZE | SWP_MOVE;
    if (sysmenu)
        WinSetWindowPos(sysmenu->handle, 0, b, rowY, sysW, titleH, fl);
    if (titlebar)
        WinSetWindowPos(titlebar->handle, 0, b + sysW, rowY, inner - sysW, titleH, fl);
    // The client is looked up again after the two calls above, so that a pointer taken before them
    // is not relied on.
    if ((client = ChildWithId(frame, FID_CLIENT)) != nullptr)
        WinSetWindowPos(client->handle, 0, b, b, inner, std::max<LONG>(0, frame->cy - 2 * b - titleH), fl);
}

// The controls are made with no size; FormatFrame places them later. The frame is both parent and
// owner, and the owner link is what CommandFrameOf follows from a control.
void CreateFrameControls(HWND hwnd, FrameState *state, const FRAMECDATA *data)
{
    Window *w = FindWindow(hwnd);
    if (!w)
        return;
    if (w->top)
        w->top->info.taskList = (state->flags & FCF_TASKLIST) ? TRUE : FALSE;
    if (state->flags & FCF_ICON) {
        // Without creation data the icon is looked up under the window's own id.
        state->icon = WinLoadPointer(HWND_DESKTOP, data ? data->hmodResources : 0,
                                     data ? data->idResources : w->id);
        if (const IconImage *image = FindPointer(state->icon)) {
            // The view is kept in the FrameState because the top-level record holds a pointer to
            // it; WM_DESTROY clears that pointer.
            state->iconView = image->View();
            if (w->top)
                w->top->icon = &state->iconView;
        }
    }
    if (state->flags & FCF_SYSMENU)
        WinCreateWindow(hwnd, WC_MENU, "", WS_VISIBLE | MS_TITLEBUTTON, 0, 0, 0, 0, hwnd, HWND_TOP,
                        FID_SYSMENU, nullptr, nullptr);
    if (state->flags & FCF_TITLEBAR)
        WinCreateWindow(hwnd, WC_TITLEBAR, w->text.c_str(), WS_VISIBLE, 0, 0, 0, 0, hwnd, HWND_TOP,
                        FID_TITLEBAR, nullptr, nullptr);
}

// The saved window may have been destroyed or moved to another frame since, so it is checked
// before use. The client comes next, and the frame itself is the last resort.
HWND FocusTargetOnActivation(Window *frame, FrameState *state)
{
    if (Window *saved = FindWindow(state->savedFocus); saved && TopLevelOf(saved) == frame)
        return saved->handle;
    if (Window *client = ChildWithId(frame, FID_CLIENT))
        return client->handle;
    return frame->handle;
}

// The frame holds the focus only for the length of a keyboard move; the window
// that had it before gets it back.
void EndKeyboardMove(HWND hwnd, FrameState *state)
{
    state->keyboardMoving = false;
    Window *w = FindWindow(hwnd);
    if (w && WinQueryFocus(HWND_DESKTOP) == hwnd)
        WinSetFocus(HWND_DESKTOP, FocusTargetOnActivation(w, state));
}

// Returns whether the key was used. During a keyboard move every key press is taken, so that no
// other command starts before Enter or Esc ends the move.
bool HandleSystemKey(HWND hwnd, FrameState *state, USHORT flags, USHORT vk)
{
    if (flags & KC_KEYUP)
        return false;
    const bool alt = flags & KC_ALT, shift = flags & KC_SHIFT;
    if (state->keyboardMoving) {
        Window *w = FindWindow(hwnd);
        LONG dx = 0, dy = 0;
        switch (vk) {
        case VK_LEFT: dx = -Scaled(kKeyboardMoveStep); break;
        case VK_RIGHT: dx = Scaled(kKeyboardMoveStep); break;
        // y grows upward, so the Up key adds to it.
        case VK_UP: dy = Scaled(kKeyboardMoveStep); break;
        case VK_DOWN: dy = -Scaled(kKeyboardMoveStep); break;
        case VK_ESC:
            // Each arrow key has already moved the frame, so cancelling means putting it back
            // where SC_MOVE found it.
            WinSetWindowPos(hwnd, 0, state->moveStartX, state->moveStartY, 0, 0, SWP_MOVE);
            EndKeyboardMove(hwnd, state);
            return true;
        case VK_NEWLINE:
        case VK_ENTER:
            EndKeyboardMove(hwnd, state);
            return true;
        default:
            return true;
        }
        WinSetWindowPos(hwnd, 0, w->x + dx, w->y + dy, 0, 0, SWP_MOVE);
        return true;
    }
    if (alt && vk == VK_F4) {
        WinPostMsg(hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
        return true;
    }
    if (alt && vk == VK_F7) {
        WinPostMsg(hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_MOVE), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
        return true;
    }
    if ((alt && vk == VK_SPACE) || (shift && vk == VK_ESC)) {
        WinPostMsg(hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_SYSMENU), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
        return true;
    }
    return false;
}

MRESULT SystemCommand(HWND hwnd, FrameState *state, USHORT command)
{
    Window *w = FindWindow(hwnd);
    switch (command) {
    case SC_CLOSE: {
        Window *client = ChildWithId(w, FID_CLIENT);
        // The client is asked to close, so the program decides what happens; a frame without a
        // client gets the message itself.
        WinPostMsg(client ? client->handle : hwnd, WM_CLOSE, 0, 0);
        return 0;
    }
    // The child with the focus is saved before the frame takes the focus to receive the arrow
    // keys. During a move already going on, the earlier saved window is kept.
    case SC_MOVE:
        if (!state->keyboardMoving)
            if (Window *focus = FindWindow(WinQueryFocus(HWND_DESKTOP)); focus && focus != w && TopLevelOf(focus) == w)
                state->savedFocus = focus->handle;
        state->keyboardMoving = true;
        state->moveStartX = w->x;
        state->moveStartY = w->y;
        WinSetFocus(HWND_DESKTOP, hwnd);
        return 0;
    case SC_SYSMENU:
        if (Window *sysmenu = ChildWithId(w, FID_SYSMENU))
            WinSendMsg(sysmenu->handle, MM_STARTMENUMODE, MPFROM2SHORT(TRUE, FALSE), 0);
        return 0;
    default:
        return 0;
    }
}

}  // namespace

// The close box's command, as a click on it would send.
void FrameCloseRequest(HWND frame)
{
    WinPostMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
}

// Frames are recognised by their window procedure, not by the name of their class.
bool IsFrameWindow(const Window *w) { return w && w->windowClass && w->windowClass->proc == FrameWindowProc; }

// From a pull-down the walk goes through its title button to the frame. With no frame on the way,
// the direct owner is the answer, which may be null.
Window *CommandFrameOf(Window *w)
{
    for (Window *o = w; o; o = o->owner)
        if (IsFrameWindow(o))
            return o;
    return w ? w->owner : nullptr;
}

LONG TitleRowHeight(const FrameState *frame)
{
    return (frame->flags & (FCF_TITLEBAR | FCF_SYSMENU)) ? Scaled(kTitleBarHeight) : 0;
}

MRESULT EXPENTRY FrameWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window *w = FindWindow(hwnd);
    FrameState *state = w ? dynamic_cast<FrameState *>(w->control.get()) : nullptr;
    if (!w)
        return 0;
    // Messages that come before WM_CREATE has attached the state get default handling, since the
    // cases below use it unchecked.
    if (!state && msg != WM_CREATE)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_CREATE: {
        auto *data = static_cast<const FRAMECDATA *>(mp1);
        auto owned = std::make_unique<FrameState>();
        state = owned.get();
        state->flags = data ? data->flCreateFlags : 0;
        state->border = BorderFor(state->flags);
        // The state is attached before the controls are created, so messages reaching the frame in
        // the meantime find it.
        w->control = std::move(owned);
        CreateFrameControls(hwnd, state, data);
        return 0;
    }
    case WM_DESTROY:
        if (state->icon)
            WinDestroyPointer(state->icon);
        state->icon = 0;
        if (w->top)
            w->top->icon = nullptr;
        return 0;
    case WM_SIZE:
        FormatFrame(w, state);
        return 0;
    case WM_PAINT: {
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        {
            Painter painter(hps);
            painter.Fill(w->Rect(), kFaceColour);
            if (state->flags & (FCF_SIZEBORDER | FCF_DLGBORDER))
                painter.Bevel(w->Rect(), true, Scaled(1));
            else if (state->flags & FCF_BORDER)
                painter.Frame(w->Rect(), kBlackEdge, Scaled(1));
        }
        WinEndPaint(hps);
        return 0;
    }
    case WM_SETWINDOWPARAMS: {
        auto *params = static_cast<const WNDPARAMS *>(mp1);
        if (params && (params->fsStatus & WPM_TEXT))
            if (Window *titlebar = ChildWithId(w, FID_TITLEBAR))
                WinSetWindowText(titlebar->handle, params->pszText);
        return MRFROMLONG(TRUE);
    }
    case WM_ACTIVATE: {
        if (SHORT1FROMMP(mp1)) {
            WinSetFocus(HWND_DESKTOP, FocusTargetOnActivation(w, state));
        } else {
            // A move cut short keeps the focus it saved: the frame holds it
            // only while moving.
            Window *focus = FindWindow(WinQueryFocus(HWND_DESKTOP));
            if (focus && TopLevelOf(focus) == w && !state->keyboardMoving)
                state->savedFocus = focus->handle;
            // The frame stays where the move had brought it, and the focus is not pulled back from
            // the newly active window.
            state->keyboardMoving = false;
        }
        // Setting the focus can run other window procedures, so the window is looked up again
        // before its title bar is repainted.
        if ((w = FindWindow(hwnd)) != nullptr)
            if (Window *titlebar = ChildWithId(w, FID_TITLEBAR))
                WinInvalidateRect(titlebar->handle, nullptr, FALSE);
        return 0;
    }
    case WM_COMMAND:
        if (Window *client = ChildWithId(w, FID_CLIENT))
            return WinSendMsg(client->handle, WM_COMMAND, mp1, mp2);
        return 0;
    case WM_SYSCOMMAND:
        return SystemCommand(hwnd, state, SHORT1FROMMP(mp1));
    case WM_CHAR:
        return MRFROMLONG(HandleSystemKey(hwnd, state, SHORT1FROMMP(mp1), SHORT2FROMMP(mp2)) ? TRUE : FALSE);
    case WM_QUERYICON:
        return MRFROMLONG(state->icon);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

HWND APIENTRY WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags,
                                 PCSZ pszClientClass, PCSZ pszTitle, ULONG styleClient,
                                 HMODULE hmod, ULONG idResources, PHWND phwndClient)
{
    // Cleared first, so that a failure leaves no stale handle with the caller.
    if (phwndClient)
        *phwndClient = 0;
    FRAMECDATA data{};
    data.cb = sizeof data;
    data.flCreateFlags = pflCreateFlags ? *pflCreateFlags : 0;
    data.hmodResources = USHORT(hmod);
    data.idResources = USHORT(idResources);
    LONG x = 0, y = 0, cx = 0, cy = 0;
    // A desktop of 1920 by 1080 gives a frame of 1440 by 810 at (240, 135).
    if (data.flCreateFlags & FCF_SHELLPOSITION) {
        RECTL desktop{};
        WinQueryWindowRect(HWND_DESKTOP, &desktop);
        x = desktop.xRight / 8;
        y = desktop.yTop / 8;
        cx = desktop.xRight * 3 / 4;
        cy = desktop.yTop * 3 / 4;
    }
    // The frame is created hidden even when WS_VISIBLE is asked for, so that it first appears with
    // its client in place.
    HWND frame = WinCreateWindow(hwndParent, WC_FRAME, pszTitle, flStyle & ~WS_VISIBLE, x, y, cx, cy,
                                 0, HWND_TOP, idResources, &data, nullptr);
    if (!frame)
        return 0;
    if (pszClientClass) {
        // The client is shown with its frame, whatever style the program gives it.
        HWND client = WinCreateWindow(frame, pszClientClass, nullptr, styleClient | WS_VISIBLE, 0, 0, 0, 0, frame,
                                      HWND_BOTTOM, FID_CLIENT, nullptr, nullptr);
        if (!client) {
            WinDestroyWindow(frame);
            return 0;
        }
        if (phwndClient)
            *phwndClient = client;
        // The client was created with no size after the frame got its own, so the layout is run
        // here.
        if (Window *f = FindWindow(frame))
            if (FrameState *state = dynamic_cast<FrameState *>(f->control.get()))
                FormatFrame(f, state);
    }
    if (flStyle & WS_VISIBLE)
        WinShowWindow(frame, TRUE);
    return frame;
}

// Converts between client and frame rectangles. With border 4 and title height 20, the client
// (100, 100)-(300, 200) gives the frame (96, 96)-(304, 224), and fClient reverses this. A window
// without frame state gives FALSE and leaves the rectangle alone.
BOOL APIENTRY WinCalcFrameRect(HWND hwndFrame, PRECTL prcl, BOOL fClient)
{
    Window *w = FindWindow(hwndFrame);
    FrameState *state = w ? dynamic_cast<FrameState *>(w->control.get()) : nullptr;
    if (!state || !prcl)
        return FALSE;
    // Outward for the frame, inward for the client.
    const LONG sign = fClient ? 1 : -1;
    const LONG b = state->border, t = TitleRowHeight(state);
    prcl->xLeft = MovedEdge(prcl->xLeft, sign * b);
    prcl->yBottom = MovedEdge(prcl->yBottom, sign * b);
    prcl->xRight = MovedEdge(prcl->xRight, -sign * b);
    prcl->yTop = MovedEdge(prcl->yTop, -sign * (b + t));
    return TRUE;
}
