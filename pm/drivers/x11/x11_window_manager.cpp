// _NET_SUPPORTING_WM_CHECK and _NET_SUPPORTED, read once; _NET_ACTIVE_WINDOW
// and _NET_WM_MOVERESIZE sent to the root.
#include "x11_window_manager.h"

#include <X11/Xatom.h>

namespace x11 {
namespace {

// The window that the property on this one names, or None when it is unset or not exactly one
// window.
Window CheckWindowOf(const X11Driver &d, Window on)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    Window result = None;
    if (XGetWindowProperty(d.dpy, on, d.atoms.netSupportingWmCheck, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) == Success &&
        data && type == XA_WINDOW && format == 32 && count == 1)
        result = Window(reinterpret_cast<long *>(data)[0]);
    if (data)
        XFree(data);
    return result;
}

// The event goes to the root but names the window it is about. The masks deliver it to clients
// that selected either on the root, which a window manager does.
void SendToRoot(const X11Driver &d, Window about, Atom type, long l0, long l1, long l2, long l3, long l4)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = d.dpy;
    e.xclient.window = about;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(d.dpy, d.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

}  // namespace

const WindowManagerFeatures &KnownWindowManager(X11Driver &d)
{
    WindowManagerFeatures &wm = d.windowManager;
    if (wm.known)
        return wm;
    wm = WindowManagerFeatures{};
    // Set before the questions, so that finding no window manager is remembered too and later
    // calls cost no round trip. The assignment above clears it, so the order matters.
    wm.known = true;
    const Window check = CheckWindowOf(d, d.root);
    if (check == None)
        return wm;
    // Watched before it is asked about, so that its going is seen whenever it goes.
    XSelectInput(d.dpy, check, StructureNotifyMask);
    // A living window manager's check window names itself. A root property left behind by one that
    // has gone fails this, and check stays None.
    if (CheckWindowOf(d, check) != check)
        return wm;
    wm.check = check;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // The length counts 32-bit units, so at most 4096 atoms are read; on failure the list stays
    // empty and no feature counts as supported.
    if (XGetWindowProperty(d.dpy, d.root, d.atoms.netSupported, 0, 4096, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        data && type == XA_ATOM && format == 32)
        wm.supported.assign(reinterpret_cast<const long *>(data), reinterpret_cast<const long *>(data) + count);
    if (data)
        XFree(data);
    return wm;
}

bool WindowManagerSupports(X11Driver &d, Atom feature)
{
    const WindowManagerFeatures &wm = KnownWindowManager(d);
    return wm.check != None && std::find(wm.supported.begin(), wm.supported.end(), long(feature)) != wm.supported.end();
}

// Asks the window manager where it takes such requests, and sets the focus directly for popups and
// where it does not.
void Focus(X11Driver &d, XWin *w)
{
    w->wantFocus = false;
    if (w->info.kind != PmWindowPopup && WindowManagerSupports(d, d.atoms.netActiveWindow))
        SendToRoot(d, w->xid, d.atoms.netActiveWindow, 1, long(d.lastTime), 0, 0, 0);
    else
        XSetInputFocus(d.dpy, w->xid, RevertToParent, CurrentTime);
}

// Hands the drag over to the window manager; false means that nothing was sent and the pointer
// grab is untouched.
bool BeginMove(X11Driver &d, XWin *w)
{
    if (!Usable(d) || !WindowManagerSupports(d, d.atoms.netMoveResize))
        return false;
    Window root = None, child = None;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    // The press may have been queued for a while: only a button still held can move.
    if (!XQueryPointer(d.dpy, d.root, &root, &child, &rx, &ry, &wx, &wy, &mask) || !(mask & Button1Mask))
        return false;
    // The held button may have left the pointer grabbed by this client, and the window manager
    // could not grab it for the move until that is released.
    XUngrabPointer(d.dpy, CurrentTime);
    constexpr long kMove = 8;
    // The pointer's place is in root coordinates, as just queried, and the button is the one
    // tested above.
    SendToRoot(d, w->xid, d.atoms.netMoveResize, rx, ry, kMove, 1, 1);
    XFlush(d.dpy);
    return true;
}

}  // namespace x11
