// The X11 display driver: windows without window-manager decorations at the PM
// frame's rectangle, pixels through MIT-SHM or XPutImage, and native input made
// into the layer's input calls. The driver table's operations take no context,
// and Xlib's error handler none either: this file holds the one driver record
// and hands it to the parts.
#include "display_driver.h"
#include "pm.h"
#include "x11_desktop.h"
#include "x11_driver.h"
#include "x11_events.h"
#include "x11_present.h"
#include "x11_scale.h"
#include "x11_title.h"
#include "x11_visual.h"
#include "x11_window_manager.h"
#include "x11_windows.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XShm.h>

#include <csignal>
#include <memory>

namespace x11 {
namespace {

X11Driver driver;

int IgnoreErrors(Display *, XErrorEvent *e)
{
    driver.lastErrorCode = e->error_code;
    return 0;
}

int QuietIoError(Display *) { return 0; }

void NoteIoError(Display *, void *record)
{
    static_cast<X11Driver *>(record)->ioErrorSeen = true;
    PmInputDisplayLost();
}

void InternAtoms(X11Driver &d)
{
    const char *names[] = {"WM_PROTOCOLS",
                           "WM_DELETE_WINDOW",
                           "_NET_WM_NAME",
                           "UTF8_STRING",
                           "_NET_WM_ICON_NAME",
                           "_NET_WM_ICON",
                           "_NET_WM_PID",
                           "_MOTIF_WM_HINTS",
                           "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_NORMAL",
                           "_NET_WM_WINDOW_TYPE_DIALOG",
                           "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                           "_NET_WM_STATE",
                           "_NET_WM_STATE_SKIP_TASKBAR",
                           "_NET_ACTIVE_WINDOW",
                           "_NET_WM_MOVERESIZE",
                           "_NET_SUPPORTED",
                           "_NET_SUPPORTING_WM_CHECK",
                           "_NET_WORKAREA",
                           "_NET_CURRENT_DESKTOP",
                           "WM_STATE",
                           "_NET_WM_STRUT",
                           "_NET_WM_STRUT_PARTIAL",
                           "COMPOUND_TEXT",
                           "_NET_FRAME_EXTENTS"};
    constexpr int kAtoms = sizeof names / sizeof names[0];
    static_assert(kAtoms * sizeof(Atom) == sizeof(Atoms));
    XInternAtoms(d.dpy, const_cast<char **>(names), kAtoms, False, reinterpret_cast<Atom *>(&d.atoms));
}

bool Open(X11Driver &d)
{
    d.ioErrorSeen = false;
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    d = X11Driver();
    d.dpy = dpy;
    XSetErrorHandler(IgnoreErrors);
    XSetIOErrorHandler(QuietIoError);
    XSetIOErrorExitHandler(dpy, NoteIoError, &d);
    // A write to a server that has gone must end the loop, not the process.
    struct sigaction old{};
    if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
        std::signal(SIGPIPE, SIG_IGN);

    d.screen = DefaultScreen(dpy);
    d.root = RootWindow(dpy, d.screen);
    d.screenCx = DisplayWidth(dpy, d.screen);
    d.screenCy = DisplayHeight(dpy, d.screen);
    if (!ChooseVisual(d)) {
        PmDisplayUnusable();
        XCloseDisplay(dpy);
        d = X11Driver();
        return false;
    }
    const uint32_t one = 1;
    const bool littleEndian = *reinterpret_cast<const unsigned char *>(&one) == 1;
    d.shm = d.directPixels && XShmQueryExtension(dpy) && ImageByteOrder(dpy) == (littleEndian ? LSBFirst : MSBFirst);

    InternAtoms(d);
    // A window manager that starts, stops or changes what it supports says so on the root.
    XSelectInput(dpy, d.root, PropertyChangeMask);

    Bool supported = False;
    XkbSetDetectableAutoRepeat(dpy, True, &supported);
    FindMonitorLists(d);
    ChooseDesktop(d);
    d.dnd = std::make_unique<XdndTarget>(
        dpy, [&d](int rootX, int rootY) { return POINTL{DesktopX(d, rootX), DesktopY(d, rootY)}; },
        [&d](Window xid) { return Find(d, xid) != nullptr; });
    return true;
}

void Close(X11Driver &d)
{
    if (!d.dpy)
        return;
    d.dnd.reset();
    for (XWin *w : d.windows) {
        FreeShmImage(d, w);
        // Nothing more may be asked of a broken connection: Xlib drops what the
        // teardown would still send, and closing it only frees its memory.
        if (!d.ioErrorSeen)
            XDestroyWindow(d.dpy, w->xid);
        delete w;
    }
    d.windows.clear();
    if (d.gc)
        XFreeGC(d.dpy, d.gc);
    // The segments still due a detach go with the connection, after the
    // round trip that closing it waits for.
    XCloseDisplay(d.dpy);
    d = X11Driver();
}

// Xlib keeps the root's resources as they were when the display opened.
LONG ScreenScale(const X11Driver &d)
{
    return ScreenScaleFromResources(d.dpy ? XResourceManagerString(d.dpy) : nullptr);
}

XWin *Of(void *window) { return static_cast<XWin *>(window); }

const DisplayDriver x11Driver = {
    .name = "x11",
    .open = [] { return Open(driver); },
    .close = [] { Close(driver); },
    .screenSize = [](LONG *cx, LONG *cy) { ScreenSize(driver, cx, cy); },
    .screenScale = [] { return ScreenScale(driver); },
    .createWindow = [](HWND hwnd, const RECTL *rect, const PmWindowInfo *info) -> void * {
        return CreateWindow(driver, hwnd, rect, info);
    },
    .destroyWindow = [](void *window) { DestroyWindow(driver, Of(window)); },
    .setWindowRect = [](void *window, const RECTL *rect) { SetWindowRect(driver, Of(window), rect); },
    .showWindow = [](void *window, bool show) { ShowWindow(driver, Of(window), show); },
    .raiseWindow = [](void *window, bool activate) { RaiseWindow(driver, Of(window), activate); },
    .setTitle = [](void *window, const char *utf8) { SetTitle(driver, Of(window), utf8); },
    .setIcon = [](void *window, const PmIconImage *icon) { SetIcon(driver, Of(window), icon); },
    .present = [](void *window, const uint32_t *pixels, LONG width, LONG height, int stride,
                  const RECTL *rect) { Present(driver, Of(window), pixels, width, height, stride, rect); },
    .setCapture = [](void *window) { SetCapture(driver, Of(window)); },
    .beginMove = [](void *window, LONG, LONG) { return BeginMove(driver, Of(window)); },
    .waitInput = [](bool block) { return WaitInput(driver, block); },
};

}  // namespace
}  // namespace x11

const DisplayDriver *PmX11DisplayDriver() { return &x11::x11Driver; }
