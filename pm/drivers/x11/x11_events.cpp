// One handler for each kind of event. Each says whether its event was input
// for the layer; handling input forgets the desktop chosen, as the pointer may
// be on another monitor by the next placement.
#include "x11_events.h"

#include "x11_desktop.h"
#include "x11_keyboard.h"
#include "x11_present.h"
#include "x11_window_manager.h"
#include "x11_windows.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace x11 {
namespace {

bool OnKey(X11Driver &d, XKeyEvent &e)
{
    ForgetDesktopChoice(d);
    d.lastTime = e.time;
    HandleKey(d, e, e.type == KeyRelease);
    return true;
}

// Some window managers (fluxbox) leave the keyboard nowhere once their own
// menu is dismissed, though they still show the frame active: a click on it
// takes the keyboard back, unless another window of ours holds it.
void TakeFocusBack(X11Driver &d, XWin *w, Time time)
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(d.dpy, &focus, &revert);
    if (focus == w->xid || Find(d, focus) || !w->viewable)
        return;
    XSetInputFocus(d.dpy, w->xid, RevertToParent, time);
}

bool OnButton(X11Driver &d, XButtonEvent &e)
{
    static const int kButtons[] = {0, 1, 3, 2};   // X's middle is PM's button 3, X's right PM's 2
    XWin *w = Find(d, e.window);
    ForgetDesktopChoice(d);
    d.lastTime = e.time;
    // The event shows where the window is, though the window manager's word of
    // a move may still be on its way.
    if (w && e.serial >= w->placedSerial)
        MovedTo(d, w, e.x_root - e.x, e.y_root - e.y);
    if (e.type == ButtonPress && w && w->info.kind != PmWindowPopup)
        TakeFocusBack(d, w, e.time);
    if (e.button >= 1 && e.button <= 3)
        PmInputPointer(e.type == ButtonPress ? PmPointerDown : PmPointerUp, kButtons[e.button],
                       DesktopX(d, e.x_root), DesktopY(d, e.y_root), PmX11Modifiers(e.state));
    return true;
}

bool OnMotion(X11Driver &d, XMotionEvent &e)
{
    XWin *w = Find(d, e.window);
    ForgetDesktopChoice(d);
    d.lastTime = e.time;
    if (w && e.serial >= w->placedSerial)
        MovedTo(d, w, e.x_root - e.x, e.y_root - e.y);
    PmInputPointer(PmPointerMove, 0, DesktopX(d, e.x_root), DesktopY(d, e.y_root), PmX11Modifiers(e.state));
    return true;
}

bool OnExpose(X11Driver &d, XExposeEvent &e)
{
    if (XWin *w = Find(d, e.window)) {
        const LONG h = w->Height();
        RECTL r{e.x, h - (e.y + e.height), e.x + e.width, h - e.y};
        PmInputExpose(w->hwnd, &r);
    }
    return true;
}

// A window manager tells of moves of its frame with synthetic events, which
// may have been sent before it saw the latest request: the server says where
// the window is now. A window still on the root has the server's own word in
// the event.
bool OnConfigure(X11Driver &d, XConfigureEvent &e)
{
    XWin *w = Find(d, e.window);
    if (!w)
        return false;
    if (!e.send_event && e.border_width != w->border) {
        // A border of the window manager's (bspwm's) lies outside the window.
        w->border = e.border_width;
        NoteExtents(d, w);
    }
    if (e.serial >= w->placedSerial) {
        if (!e.send_event && !w->reparented)
            MovedTo(d, w, e.x + e.border_width, e.y + e.border_width);
        else
            FollowPosition(d, w);
    }
    return false;
}

bool OnReparent(X11Driver &d, XReparentEvent &e)
{
    if (XWin *w = Find(d, e.window)) {
        w->reparented = e.parent != d.root;
        FollowPosition(d, w);
    }
    return false;
}

bool OnMap(X11Driver &d, XMapEvent &e)
{
    XWin *w = Find(d, e.window);
    if (!w)
        return false;
    w->viewable = true;
    // Only a window manager moves a window as it maps it.
    if (w->reparented || KnownWindowManager(d).check != None)
        FollowPosition(d, w);
    if (w->wantFocus)
        Focus(d, w);
    if (w->wantGrab)
        Grab(d, w);
    return false;
}

bool OnUnmap(X11Driver &d, XUnmapEvent &e)
{
    if (XWin *w = Find(d, e.window))
        w->viewable = false;
    return false;
}

// Only the keyboard really moving to or from a frame or dialog counts: not
// grabs, not the pointer's window, not moves inside it.
bool OnFocus(X11Driver &d, XFocusChangeEvent &e)
{
    XWin *w = Find(d, e.window);
    if (!w || w->info.kind == PmWindowPopup || e.detail == NotifyPointer || e.detail == NotifyInferior ||
        e.mode == NotifyGrab || e.mode == NotifyUngrab)
        return false;
    if (e.type == FocusIn)
        PmInputActivate(w->hwnd);
    else
        PmInputDeactivate(w->hwnd);
    return true;
}

bool OnClientMessage(X11Driver &d, XClientMessageEvent &e)
{
    XWin *w = Find(d, e.window);
    if (!w || e.message_type != d.atoms.wmProtocols || e.format != 32 || Atom(e.data.l[0]) != d.atoms.wmDelete)
        return false;
    PmInputCloseRequest(w->hwnd);
    return true;
}

bool OnProperty(X11Driver &d, XPropertyEvent &e)
{
    if (e.window == d.root) {
        if (e.atom == d.atoms.netSupportingWmCheck || e.atom == d.atoms.netSupported)
            ForgetWindowManager(d);
        return false;
    }
    d.lastTime = e.time;
    XWin *w = Find(d, e.window);
    if (w && e.atom == d.atoms.netFrameExtents) {
        if (!ReadFrameExtents(d, w))
            std::fill(w->frame, w->frame + 4, 0L);
        NoteExtents(d, w);
    }
    return false;
}

bool OnDestroy(X11Driver &d, XDestroyWindowEvent &e)
{
    if (d.windowManager.check != None && e.window == d.windowManager.check)
        ForgetWindowManager(d);
    return false;
}

bool HandleEvent(X11Driver &d, XEvent &e)
{
    if (d.dnd && d.dnd->HandleEvent(e)) {
        ForgetDesktopChoice(d);
        return true;
    }
    switch (e.type) {
    case KeyPress:
    case KeyRelease: return OnKey(d, e.xkey);
    case ButtonPress:
    case ButtonRelease: return OnButton(d, e.xbutton);
    case MotionNotify: return OnMotion(d, e.xmotion);
    case Expose: return OnExpose(d, e.xexpose);
    case ConfigureNotify: return OnConfigure(d, e.xconfigure);
    case ReparentNotify: return OnReparent(d, e.xreparent);
    case MapNotify: return OnMap(d, e.xmap);
    case UnmapNotify: return OnUnmap(d, e.xunmap);
    case FocusIn:
    case FocusOut: return OnFocus(d, e.xfocus);
    case ClientMessage: return OnClientMessage(d, e.xclient);
    case PropertyNotify: return OnProperty(d, e.xproperty);
    case DestroyNotify: return OnDestroy(d, e.xdestroywindow);
    case MappingNotify: XRefreshKeyboardMapping(&e.xmapping); return false;
    default: return false;
    }
}

// Handles every event already queued or readable; true when one was input.
bool HandlePending(X11Driver &d)
{
    bool handled = false;
    while (Usable(d) && XPending(d.dpy) > 0) {
        XEvent e;
        XNextEvent(d.dpy, &e);
        if (HandleEvent(d, e))
            handled = true;
    }
    if (d.dnd && d.dnd->CheckDeadline())
        handled = true;
    return handled;
}

}  // namespace

bool WaitInput(X11Driver &d, bool block)
{
    if (block)
        ForgetDesktopChoice(d);
    if (!Usable(d))
        return false;
    SendDueDetaches(d);
    if (block)
        for (XWin *w : d.windows) {
            if (!w->iconPixels.empty())
                SetIconHints(d, w);
            // Shown with nothing to paint.
            MapIfDue(d, w);
        }
    bool handled = HandlePending(d);
    while (block && !handled && Usable(d)) {
        XFlush(d.dpy);
        if (!d.keyboardMapRead) {
            ReadKeyboardMap(d);
            handled = HandlePending(d);
            continue;
        }
        // Writing may have read events off the socket already: poll only when none is queued.
        if (XEventsQueued(d.dpy, QueuedAfterReading) == 0) {
            pollfd fd{ConnectionNumber(d.dpy), POLLIN, 0};
            if (poll(&fd, 1, d.dnd ? d.dnd->MillisecondsToDeadline() : -1) < 0 && errno != EINTR) {
                PmInputDisplayLost();
                return false;
            }
        }
        handled = HandlePending(d);
    }
    if (Usable(d))
        XFlush(d.dpy);
    return Usable(d);
}

}  // namespace x11
