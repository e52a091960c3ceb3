// The desktop: monitors from RandR or Xinerama, the docks' struts and the
// work area the window manager publishes, and the frame extents it adds.
#include "x11_desktop.h"

#include "x11_properties.h"
#include "x11_struts.h"
#include "x11_windows.h"

#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <utility>

namespace x11 {
namespace {

// The monitors as RandR lists them, else Xinerama's heads, else the whole screen.
std::vector<PmRootBox> Monitors(const X11Driver &d)
{
    std::vector<PmRootBox> monitors;
    if (d.monitorList) {
        int count = 0;
        if (XRRMonitorInfo *list = XRRGetMonitors(d.dpy, d.root, True, &count)) {
            for (int i = 0; i < count; ++i)
                if (list[i].width > 0 && list[i].height > 0)
                    monitors.push_back(PmRootBox{list[i].x, list[i].y, list[i].width, list[i].height});
            XRRFreeMonitors(list);
        }
    }
    if (monitors.empty() && d.heads && XineramaIsActive(d.dpy)) {
        int count = 0;
        if (XineramaScreenInfo *heads = XineramaQueryScreens(d.dpy, &count)) {
            for (int i = 0; i < count; ++i)
                if (heads[i].width > 0 && heads[i].height > 0)
                    monitors.push_back(PmRootBox{heads[i].x_org, heads[i].y_org, heads[i].width, heads[i].height});
            XFree(heads);
        }
    }
    if (monitors.empty())
        monitors.push_back(PmRootBox{0, 0, d.screenCx, d.screenCy});
    return monitors;
}

// What the docks shown on the screen reserve.
std::vector<PmStrut> Struts(const X11Driver &d)
{
    return PmFindStruts(d.dpy, d.root, d.screenCx, d.screenCy,
                        PmStrutAtoms{d.atoms.netWmStrutPartial, d.atoms.netWmStrut, d.atoms.wmState},
                        [&d](Window w) { return Find(d, w) != nullptr; });
}

// The work area the window manager publishes for the current desktop.
bool PublishedWorkArea(const X11Driver &d, PmRootBox &published)
{
    std::vector<long> current = PmX11LongValues(d.dpy, d.root, d.atoms.netCurrentDesktop, 1);
    std::vector<long> areas = PmX11LongValues(d.dpy, d.root, d.atoms.netWorkArea, 4096);
    const size_t i = current.empty() ? 0 : size_t(current[0]);
    if (areas.size() < 4 * (i + 1))
        return false;
    published = PmRootBox{LONG(areas[4 * i]), LONG(areas[4 * i + 1]), LONG(areas[4 * i + 2]), LONG(areas[4 * i + 3])};
    return true;
}

// The usable area less what the window manager adds around a frame.
PmRootBox InsideExtents(const X11Driver &d, const PmRootBox &usable)
{
    const LONG *e = d.extents;
    if (e[0] + e[1] >= usable.cx || e[2] + e[3] >= usable.cy)
        return usable;
    return PmRootBox{usable.x + e[0], usable.y + e[2], usable.cx - e[0] - e[1], usable.cy - e[2] - e[3]};
}

bool SameBox(const PmRootBox &a, const PmRootBox &b)
{
    return a.x == b.x && a.y == b.y && a.cx == b.cx && a.cy == b.cy;
}

}  // namespace

void FindMonitorLists(X11Driver &d)
{
    // Xrandr keeps (and never frees) a record of its own for a display
    // without the extension: ask Xlib first.
    int opcode = 0, event = 0, error = 0, major = 0, minor = 0;
    d.monitorList = XQueryExtension(d.dpy, "RANDR", &opcode, &event, &error) &&
                    XRRQueryVersion(d.dpy, &major, &minor) && (major > 1 || (major == 1 && minor >= 5));
    d.heads = XQueryExtension(d.dpy, "XINERAMA", &opcode, &event, &error);
}

void ChooseDesktop(X11Driver &d)
{
    const std::vector<PmRootBox> monitors = Monitors(d);
    Window rootReturn = None, child = None;
    int px = 0, py = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(d.dpy, d.root, &rootReturn, &child, &px, &py, &wx, &wy, &mask);
    const PmRootBox &monitor = monitors[PmMonitorAt(monitors, px, py)];
    // A work area spanning several monitors says nothing of any one of them.
    PmRootBox published{};
    const bool havePublished = monitors.size() == 1 && PublishedWorkArea(d, published);
    d.usable = PmUsableArea(monitor, d.screenCx, d.screenCy, Struts(d), havePublished ? &published : nullptr);
    d.desktopChosen = true;
    const PmRootBox chosen = InsideExtents(d, d.usable);
    if (SameBox(chosen, d.desktop))
        return;
    d.desktop = chosen;
    for (XWin *w : d.windows)
        MovedTo(d, w, w->rootX, w->rootY);
}

// Asked at every placement: the desktop is chosen afresh at the first one
// after the layer has waited for input, or read a key or the pointer (which
// may have gone to another monitor). Placements in between, as messages
// already queued are handled, share it: each choice asks the server a dozen
// questions.
void ScreenSize(X11Driver &d, LONG *cx, LONG *cy)
{
    if (Usable(d) && !d.desktopChosen)
        ChooseDesktop(d);
    *cx = d.desktop.cx;
    *cy = d.desktop.cy;
}

void MovedTo(X11Driver &d, XWin *w, int rootX, int rootY)
{
    w->rootX = rootX;
    w->rootY = rootY;
    const LONG cx = w->rect.xRight - w->rect.xLeft, cy = w->rect.yTop - w->rect.yBottom;
    const LONG left = DesktopX(d, rootX), bottom = DesktopY(d, rootY) + 1 - cy;
    if (left == w->rect.xLeft && bottom == w->rect.yBottom)
        return;
    w->placedByLayer = false;
    w->rect = RECTL{left, bottom, left + cx, bottom + cy};
    PmInputMoved(w->hwnd, left, bottom);
}

void FollowPosition(X11Driver &d, XWin *w)
{
    int rx = 0, ry = 0;
    Window child = None;
    if (XTranslateCoordinates(d.dpy, w->xid, d.root, 0, 0, &rx, &ry, &child))
        MovedTo(d, w, rx, ry);
}

bool ReadFrameExtents(X11Driver &d, XWin *w)
{
    const std::vector<long> v = PmX11LongValues(d.dpy, w->xid, d.atoms.netFrameExtents, 4);
    if (v.size() < 4)
        return false;
    std::copy(v.begin(), v.end(), w->frame);
    for (long &side : w->frame)
        side = std::clamp(side, 0L, 4096L);
    return true;
}

void NoteExtents(X11Driver &d, XWin *w)
{
    if (w->info.kind != PmWindowFrame)
        return;
    const bool firstTold = !std::exchange(w->extentsTold, true);
    const LONG e[4] = {LONG(w->frame[0]) + w->border, LONG(w->frame[1]) + w->border, LONG(w->frame[2]) + w->border,
                       LONG(w->frame[3]) + w->border};
    if (std::equal(e, e + 4, d.extents))
        return;
    std::copy(e, e + 4, d.extents);
    const PmRootBox inside = InsideExtents(d, d.usable);
    if (SameBox(inside, d.desktop))
        return;
    const bool shrunk = inside.cx < d.desktop.cx || inside.cy < d.desktop.cy;
    d.desktop = inside;
    // Until the window manager first tells of a window, the moves it reported
    // were its own as it took the window on (herbstluftwm reparents it at a
    // place of its own first), not a user's: the window goes where the layer
    // put it, inside what the window manager adds.
    if (firstTold && !w->placedByLayer) {
        w->rect = w->placed;
        w->placedByLayer = true;
        PmInputMoved(w->hwnd, w->rect.xLeft, w->rect.yBottom);
    }
    for (XWin *v : d.windows) {
        if (v->placedByLayer && v->info.kind != PmWindowPopup)
            Place(d, v);
        else
            MovedTo(d, v, v->rootX, v->rootY);
    }
    if (shrunk)
        PmInputDesktopShrunk();
}

}  // namespace x11
