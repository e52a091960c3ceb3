// Top-level windows without window-manager decorations at the PM frame's
// rectangle: their hints, places, mapping, stacking and icons.
#include "x11_windows.h"

#include "local_host_name.h"
#include "x11_present.h"
#include "x11_window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace x11 {
namespace {

void SetAtomProperty(const X11Driver &d, Window xid, Atom property, const std::vector<Atom> &values)
{
    std::vector<long> longs(values.begin(), values.end());
    XChangeProperty(d.dpy, xid, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(longs.data()), int(longs.size()));
}

void SetSizeHints(const X11Driver &d, XWin *w)
{
    if (w->info.kind == PmWindowPopup)
        return;
    XSizeHints *hints = XAllocSizeHints();
    if (!hints)
        return;
    hints->flags = USPosition | PPosition | USSize | PSize | PMinSize | PMaxSize | PWinGravity;
    hints->x = XLeft(d, w) - w->border;
    hints->y = XTop(d, w) - w->border;
    hints->width = hints->min_width = hints->max_width = int(w->Width());
    hints->height = hints->min_height = hints->max_height = int(w->Height());
    hints->win_gravity = StaticGravity;
    XSetWMNormalHints(d.dpy, w->xid, hints);
    XFree(hints);
}

// What a frame or dialog tells the window manager: the protocols it takes,
// no decorations, the keyboard wanted, its size, kind and owner.
void SetManagedHints(const X11Driver &d, XWin *w)
{
    Atom protocols[] = {d.atoms.wmDelete};
    XSetWMProtocols(d.dpy, w->xid, protocols, 1);
    // The layer draws the frame: no decorations (flags: decorations given; decorations: none).
    long motif[5] = {2, 0, 0, 0, 0};
    XChangeProperty(d.dpy, w->xid, d.atoms.motifHints, d.atoms.motifHints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(motif), 5);
    XWMHints *hints = XAllocWMHints();
    if (hints) {
        hints->flags = InputHint | StateHint;
        hints->input = True;
        hints->initial_state = NormalState;
        XSetWMHints(d.dpy, w->xid, hints);
        XFree(hints);
    }
    SetSizeHints(d, w);
    if (w->info.kind == PmWindowDialog) {
        SetAtomProperty(d, w->xid, d.atoms.netWmWindowType, {d.atoms.typeDialog});
        if (XWin *owner = FindByHwnd(d, w->info.owner))
            XSetTransientForHint(d.dpy, w->xid, owner->xid);
    } else {
        SetAtomProperty(d, w->xid, d.atoms.netWmWindowType, {d.atoms.typeNormal});
    }
    if (!w->info.taskList)
        SetAtomProperty(d, w->xid, d.atoms.netWmState, {d.atoms.stateSkipTaskbar});
}

}  // namespace

XWin *CreateWindow(X11Driver &d, HWND hwnd, const RECTL *rect, const PmWindowInfo *info)
{
    if (!Usable(d))
        return nullptr;
    auto *w = new XWin;
    w->hwnd = hwnd;
    w->info = *info;
    w->rect = w->placed = *rect;
    w->rootX = XLeft(d, w);
    w->rootY = XTop(d, w);
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.colormap = d.colormap;
    attributes.override_redirect = info->kind == PmWindowPopup;
    attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | StructureNotifyMask | FocusChangeMask | PropertyChangeMask;
    w->xid = XCreateWindow(d.dpy, d.root, XLeft(d, w), XTop(d, w), unsigned(w->Width()), unsigned(w->Height()), 0,
                           d.depth, InputOutput, d.visual,
                           CWBackPixmap | CWBorderPixel | CWColormap | CWOverrideRedirect | CWEventMask, &attributes);
    if (!w->xid) {
        delete w;
        return nullptr;
    }
    if (!d.gc)
        d.gc = XCreateGC(d.dpy, w->xid, 0, nullptr);
    d.windows.push_back(w);

    XClassHint classHint{const_cast<char *>(PmProgramName()), const_cast<char *>(PmProgramWindowClass())};
    XSetClassHint(d.dpy, w->xid, &classHint);
    long pid = long(getpid());
    XChangeProperty(d.dpy, w->xid, d.atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&pid), 1);
    std::string host = LocalHostName();
    XChangeProperty(d.dpy, w->xid, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(host.data()), int(host.size()));
    d.dnd->MakeAware(w->xid);
    if (info->kind == PmWindowPopup)
        SetAtomProperty(d, w->xid, d.atoms.netWmWindowType, {d.atoms.typePopupMenu});
    else
        SetManagedHints(d, w);
    return w;
}

void DestroyWindow(X11Driver &d, XWin *w)
{
    d.windows.erase(std::remove(d.windows.begin(), d.windows.end(), w), d.windows.end());
    // Off the screen first and at once: what follows, and whatever the program
    // releases after, may take a while.
    if (Usable(d)) {
        XDestroyWindow(d.dpy, w->xid);
        XFlush(d.dpy);
    }
    FreeShmImage(d, w);
    if (Usable(d)) {
        if (w->iconPixmap)
            XFreePixmap(d.dpy, w->iconPixmap);
        if (w->iconMask)
            XFreePixmap(d.dpy, w->iconMask);
    }
    delete w;
}

// A window not mapped is placed by the server itself, past the window
// manager: some (weston's) keep a withdrawn window's place to themselves when
// asked to move it, and take the one the server last reported when it is
// mapped.
void Place(X11Driver &d, XWin *w)
{
    w->rootX = XLeft(d, w);
    w->rootY = XTop(d, w);
    w->placedSerial = NextRequest(d.dpy);
    SetSizeHints(d, w);
    const bool direct = !w->mapped && w->info.kind != PmWindowPopup;
    XSetWindowAttributes attributes{};
    if (direct) {
        attributes.override_redirect = True;
        XChangeWindowAttributes(d.dpy, w->xid, CWOverrideRedirect, &attributes);
    }
    // The request places the outer corner of the window's own border.
    XMoveResizeWindow(d.dpy, w->xid, XLeft(d, w) - w->border, XTop(d, w) - w->border, unsigned(w->Width()),
                      unsigned(w->Height()));
    if (direct) {
        attributes.override_redirect = False;
        XChangeWindowAttributes(d.dpy, w->xid, CWOverrideRedirect, &attributes);
    }
}

void SetWindowRect(X11Driver &d, XWin *w, const RECTL *rect)
{
    if (!Usable(d))
        return;
    w->rect = w->placed = *rect;
    w->placedByLayer = true;
    Place(d, w);
}

// A shown window is mapped once the layer has painted it: the frame sized and
// placed by its first paint appears there at once, and window managers that
// place a window only as it is mapped (weston's) place it there. The place
// asked for again, right behind, is for those that place a window as they
// take it on by rules of their own, and move it as asked afterwards (i3).
void MapIfDue(X11Driver &d, XWin *w)
{
    if (!std::exchange(w->mapDue, false))
        return;
    SetSizeHints(d, w);
    XMapWindow(d.dpy, w->xid);
    w->mapped = true;
    if (std::exchange(w->raiseDue, false))
        XRaiseWindow(d.dpy, w->xid);
    if (w->info.kind != PmWindowPopup)
        Place(d, w);
}

void ShowWindow(X11Driver &d, XWin *w, bool show)
{
    if (!Usable(d) || w->shown == show)
        return;
    w->shown = show;
    if (show) {
        // A window shown takes the focus, as window managers give it; the core may
        // have activated it before it existed here.
        w->wantFocus = w->info.kind != PmWindowPopup;
        w->mapDue = true;
    } else {
        w->wantFocus = false;
        if (std::exchange(w->mapDue, false))
            return;
        w->mapped = false;
        if (w->info.kind == PmWindowPopup)
            XUnmapWindow(d.dpy, w->xid);
        else
            XWithdrawWindow(d.dpy, w->xid, d.screen);
    }
}

void RaiseWindow(X11Driver &d, XWin *w, bool activate)
{
    if (!Usable(d))
        return;
    // Restacking a withdrawn window goes to the window manager, which may
    // answer it with a place of its own choosing: it is raised once mapped.
    if (w->mapped)
        XRaiseWindow(d.dpy, w->xid);
    else
        w->raiseDue = true;
    if (!activate || w->info.kind == PmWindowPopup)
        return;
    if (w->viewable)
        Focus(d, w);
    else
        w->wantFocus = true;
}

void SetIcon(X11Driver &d, XWin *w, const PmIconImage *icon)
{
    if (!Usable(d) || !icon || icon->width <= 0 || icon->height <= 0 || icon->width > 1024 || icon->height > 1024)
        return;
    const size_t count = size_t(icon->width) * size_t(icon->height);
    std::vector<long> data{long(icon->width), long(icon->height)};
    data.insert(data.end(), icon->pixels, icon->pixels + count);
    XChangeProperty(d.dpy, w->xid, d.atoms.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(data.data()), int(data.size()));

    // The older hints, a pixmap and a mask, for window managers without
    // _NET_WM_ICON, are made when the program next waits for input: the first
    // bitmap of a process has Xlib load the cursor library, which asks the
    // server about extensions, and that should not hold up the first present.
    if (!d.directPixels || DefaultDepth(d.dpy, d.screen) != 24)
        return;
    w->iconPixels.assign(icon->pixels, icon->pixels + count);
    w->iconWidth = icon->width;
    w->iconHeight = icon->height;
}

void SetIconHints(X11Driver &d, XWin *w)
{
    std::vector<uint32_t> pixels;
    pixels.swap(w->iconPixels);
    const LONG width = w->iconWidth, height = w->iconHeight;
    const int rowBytes = int((width + 7) / 8);
    std::vector<char> maskBits(size_t(rowBytes) * size_t(height), 0);
    for (LONG row = 0; row < height; ++row)
        for (LONG col = 0; col < width; ++col)
            if (pixels[size_t(row * width + col)] >> 24 >= 0x80)
                maskBits[size_t(row * rowBytes + col / 8)] |= char(1 << (col % 8));
    if (w->iconPixmap)
        XFreePixmap(d.dpy, w->iconPixmap);
    if (w->iconMask)
        XFreePixmap(d.dpy, w->iconMask);
    w->iconPixmap = XCreatePixmap(d.dpy, d.root, unsigned(width), unsigned(height), 24);
    w->iconMask = XCreateBitmapFromData(d.dpy, d.root, maskBits.data(), unsigned(width), unsigned(height));
    XImage *image = XCreateImage(d.dpy, DefaultVisual(d.dpy, d.screen), 24, ZPixmap, 0,
                                 reinterpret_cast<char *>(pixels.data()), unsigned(width), unsigned(height), 32,
                                 int(width * 4));
    if (image) {
        GC gc = XCreateGC(d.dpy, w->iconPixmap, 0, nullptr);
        XPutImage(d.dpy, w->iconPixmap, gc, image, 0, 0, 0, 0, unsigned(width), unsigned(height));
        XFreeGC(d.dpy, gc);
        image->data = nullptr;
        XDestroyImage(image);
    }
    XWMHints *hints = XGetWMHints(d.dpy, w->xid);
    if (!hints)
        hints = XAllocWMHints();
    if (hints) {
        hints->flags |= IconPixmapHint | IconMaskHint;
        hints->icon_pixmap = w->iconPixmap;
        hints->icon_mask = w->iconMask;
        XSetWMHints(d.dpy, w->xid, hints);
        XFree(hints);
    }
}

void Grab(X11Driver &d, XWin *w)
{
    int result = XGrabPointer(d.dpy, w->xid, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                              GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    w->wantGrab = result == GrabNotViewable;
}

void SetCapture(X11Driver &d, XWin *w)
{
    if (!Usable(d))
        return;
    for (XWin *v : d.windows)
        v->wantGrab = false;
    if (w)
        Grab(d, w);
    else
        XUngrabPointer(d.dpy, CurrentTime);
}

}  // namespace x11
