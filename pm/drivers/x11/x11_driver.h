// The X11 driver's state: one record for the connection, the screen and the
// windows, which every part of the driver is handed. PM's y axis points up;
// X's points down.
#ifndef PM_DRIVERS_X11_DRIVER_H
#define PM_DRIVERS_X11_DRIVER_H

#include "colour_cube.h"
#include "display_driver.h"
#include "x11_work_area.h"
#include "xdnd_target.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace x11 {

struct XWin {
    HWND hwnd = 0;
    Window xid = None;
    PmWindowInfo info{};
    RECTL rect{};             // desktop coordinates, as the core knows them
    int rootX = 0, rootY = 0;  // the top-left corner on the root, as last asked for or seen
    unsigned long placedSerial = 0;   // moves reported before this request are stale
    bool shown = false;
    bool mapDue = false;   // shown by the layer, and mapped at its first present
    bool mapped = false;   // asked to be
    bool raiseDue = false; // asked to be raised before it was mapped
    bool placedByLayer = false;   // where the layer last put it, not moved since
    RECTL placed{};               // where the layer last put it, desktop coordinates
    bool extentsTold = false;     // the window manager has told what it adds around it
    int border = 0;               // its own border, as the window manager set it
    long frame[4] = {0, 0, 0, 0};   // what the window manager adds: left, right, top, bottom
    bool viewable = false;
    bool reparented = false;   // into a window manager's frame
    bool wantFocus = false;
    bool wantGrab = false;
    XShmSegmentInfo shm{};
    XImage *shmImage = nullptr;
    bool shmRead = false;   // a put from the image may still be under way
    Pixmap iconPixmap = None, iconMask = None;
    std::vector<uint32_t> iconPixels;   // for the older hints, until they are made
    LONG iconWidth = 0, iconHeight = 0;

    LONG Width() const { return std::max<LONG>(1, rect.xRight - rect.xLeft); }
    LONG Height() const { return std::max<LONG>(1, rect.yTop - rect.yBottom); }
};

// In the order of the names the driver interns them by.
struct Atoms {
    Atom wmProtocols, wmDelete, netWmName, utf8String, netWmIconName, netWmIcon, netWmPid, motifHints,
        netWmWindowType, typeNormal, typeDialog, typePopupMenu, netWmState, stateSkipTaskbar, netActiveWindow,
        netMoveResize, netSupported, netSupportingWmCheck, netWorkArea, netCurrentDesktop, wmState,
        netWmStrut, netWmStrutPartial, compoundText, netFrameExtents;
};

struct WindowManagerFeatures {
    bool known = false;
    Window check = None;
    std::vector<long> supported;
};

struct X11Driver {
    Display *dpy = nullptr;
    bool ioErrorSeen = false;   // the connection has gone
    int lastErrorCode = 0;      // of the latest request the server refused
    int screen = 0;
    Window root = None;
    Visual *visual = nullptr;
    int depth = 0;
    Colormap colormap = None;
    bool directPixels = false;   // the visual takes 0x00RRGGBB as it is
    ColourCube cube;             // a screen of few colours: pixels are dithered onto this
    bool shm = false;
    GC gc = nullptr;
    LONG screenCx = 0, screenCy = 0;
    PmRootBox usable{};    // the usable part of the chosen monitor
    // What the window manager adds around a frame, its border included: left,
    // right, top, bottom. The desktop lies inside the usable part by as much, so
    // that the outer edge of what it adds sits at the desktop's corner.
    LONG extents[4] = {0, 0, 0, 0};
    PmRootBox desktop{};   // where the layer's desktop lies on the root
    bool monitorList = false, heads = false;   // RandR 1.5 and Xinerama are there
    bool desktopChosen = false;   // since the layer last waited for input, or read the pointer or keys
    WindowManagerFeatures windowManager;
    Atoms atoms{};
    std::vector<XWin *> windows;
    std::set<unsigned> keysDown;
    bool keyboardMapRead = false;   // Xkb's map is fetched at its first use: once idle, not at a key
    Time lastTime = CurrentTime;
    std::unique_ptr<XdndTarget> dnd;
    // Shared images this side has let go of, whose detach the server has not
    // been sent yet: it goes at the next wait for input, or with the connection.
    std::vector<XShmSegmentInfo> detachDue;
};

inline bool Usable(const X11Driver &d) { return d.dpy && !d.ioErrorSeen; }

inline XWin *Find(const X11Driver &d, Window xid)
{
    for (XWin *w : d.windows)
        if (w->xid == xid)
            return w;
    return nullptr;
}

inline XWin *FindByHwnd(const X11Driver &d, HWND hwnd)
{
    for (XWin *w : d.windows)
        if (w->hwnd == hwnd)
            return w;
    return nullptr;
}

// X position of the window's top-left corner.
inline int XLeft(const X11Driver &d, const XWin *w) { return int(d.desktop.x + w->rect.xLeft); }
inline int XTop(const X11Driver &d, const XWin *w) { return int(d.desktop.y + d.desktop.cy - w->rect.yTop); }

// Desktop coordinates of an X root point.
inline LONG DesktopX(const X11Driver &d, int rootX) { return rootX - d.desktop.x; }
inline LONG DesktopY(const X11Driver &d, int rootY) { return d.desktop.y + d.desktop.cy - 1 - rootY; }

}  // namespace x11

#endif
