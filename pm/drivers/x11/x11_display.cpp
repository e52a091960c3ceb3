// The X11 display driver: windows without window-manager decorations at the PM
// frame's rectangle, pixels through MIT-SHM or XPutImage, and native input made
// into the layer's input calls. PM's y axis points up; X's points down.
#include "colour_cube.h"
#include "display_driver.h"
#include "local_host_name.h"
#include "pm.h"
#include "x11_keyboard.h"
#include "x11_properties.h"
#include "x11_struts.h"
#include "x11_scale.h"
#include "x11_work_area.h"
#include "xdnd_target.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Xlib's converters between text encodings, which it exports but declares in
// no installed header.
extern "C" {
struct XlcLocale;
struct XlcConverter;
XlcLocale *_XOpenLC(char *name);
XlcConverter *_XlcOpenConverter(XlcLocale *fromLocale, const char *fromType, XlcLocale *toLocale,
                                const char *toType);
int _XlcConvert(XlcConverter *converter, XPointer *from, int *fromLeft, XPointer *to, int *toLeft,
                XPointer *args, int argCount);
void _XlcCloseConverter(XlcConverter *converter);
}

namespace {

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

struct X11 {
    Display *dpy = nullptr;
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
};

X11 x;
bool ioErrorSeen = false;
int lastErrorCode = 0;

int IgnoreErrors(Display *, XErrorEvent *e)
{
    lastErrorCode = e->error_code;
    return 0;
}

int QuietIoError(Display *) { return 0; }

void NoteIoError(Display *, void *)
{
    ioErrorSeen = true;
    PmInputDisplayLost();
}

bool Usable() { return x.dpy && !ioErrorSeen; }

XWin *Find(Window xid)
{
    for (XWin *w : x.windows)
        if (w->xid == xid)
            return w;
    return nullptr;
}

XWin *FindByHwnd(HWND hwnd)
{
    for (XWin *w : x.windows)
        if (w->hwnd == hwnd)
            return w;
    return nullptr;
}

// X position of the window's top-left corner.
int XLeft(const XWin *w) { return int(x.desktop.x + w->rect.xLeft); }
int XTop(const XWin *w) { return int(x.desktop.y + x.desktop.cy - w->rect.yTop); }

// Desktop coordinates of an X root point.
LONG DesktopX(int rootX) { return rootX - x.desktop.x; }
LONG DesktopY(int rootY) { return x.desktop.y + x.desktop.cy - 1 - rootY; }

// The window manager's check window, if one that follows the EWMH runs, and
// the features it lists. Read when first needed and kept until the root's
// _NET_SUPPORTING_WM_CHECK or _NET_SUPPORTED changes or the check window goes,
// so that focusing or moving a window waits for no reply.
const WindowManagerFeatures &KnownWindowManager()
{
    WindowManagerFeatures &wm = x.windowManager;
    if (wm.known)
        return wm;
    wm = WindowManagerFeatures{};
    wm.known = true;
    auto checkWindowOf = [](Window on) -> Window {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        Window result = None;
        if (XGetWindowProperty(x.dpy, on, x.atoms.netSupportingWmCheck, 0, 1, False, XA_WINDOW, &type, &format,
                               &count, &after, &data) == Success &&
            data && type == XA_WINDOW && format == 32 && count == 1)
            result = Window(reinterpret_cast<long *>(data)[0]);
        if (data)
            XFree(data);
        return result;
    };
    const Window check = checkWindowOf(x.root);
    if (check == None)
        return wm;
    // Watched before it is asked about, so that its going is seen whenever it goes.
    XSelectInput(x.dpy, check, StructureNotifyMask);
    if (checkWindowOf(check) != check)
        return wm;
    wm.check = check;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(x.dpy, x.root, x.atoms.netSupported, 0, 4096, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        data && type == XA_ATOM && format == 32)
        wm.supported.assign(reinterpret_cast<const long *>(data), reinterpret_cast<const long *>(data) + count);
    if (data)
        XFree(data);
    return wm;
}

bool WindowManagerSupports(Atom feature)
{
    const WindowManagerFeatures &wm = KnownWindowManager();
    return wm.check != None && std::find(wm.supported.begin(), wm.supported.end(), long(feature)) != wm.supported.end();
}

void SetAtomProperty(Window xid, Atom property, const std::vector<Atom> &values)
{
    std::vector<long> longs(values.begin(), values.end());
    XChangeProperty(x.dpy, xid, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(longs.data()), int(longs.size()));
}

void SetSizeHints(XWin *w)
{
    if (w->info.kind == PmWindowPopup)
        return;
    XSizeHints *hints = XAllocSizeHints();
    if (!hints)
        return;
    hints->flags = USPosition | PPosition | USSize | PSize | PMinSize | PMaxSize | PWinGravity;
    hints->x = XLeft(w) - w->border;
    hints->y = XTop(w) - w->border;
    hints->width = hints->min_width = hints->max_width = int(w->Width());
    hints->height = hints->min_height = hints->max_height = int(w->Height());
    hints->win_gravity = StaticGravity;
    XSetWMNormalHints(x.dpy, w->xid, hints);
    XFree(hints);
}

void SendToRoot(Window about, Atom type, long l0, long l1, long l2, long l3, long l4)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = x.dpy;
    e.xclient.window = about;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(x.dpy, x.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

void Focus(XWin *w)
{
    w->wantFocus = false;
    if (w->info.kind != PmWindowPopup && WindowManagerSupports(x.atoms.netActiveWindow))
        SendToRoot(w->xid, x.atoms.netActiveWindow, 1, long(x.lastTime), 0, 0, 0);
    else
        XSetInputFocus(x.dpy, w->xid, RevertToParent, CurrentTime);
}

void Grab(XWin *w)
{
    int result = XGrabPointer(x.dpy, w->xid, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                              GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    w->wantGrab = result == GrabNotViewable;
}

void FreeShmImage(XWin *w)
{
    if (!w->shmImage)
        return;
    // On a connection that has gone only the memory on this side is left. The
    // segment was marked for removal when made: it goes with the server's own
    // detach, which need not be waited for.
    if (Usable())
        XShmDetach(x.dpy, &w->shm);
    XDestroyImage(w->shmImage);
    shmdt(w->shm.shmaddr);
    w->shmImage = nullptr;
    w->shmRead = false;
    w->shm = XShmSegmentInfo{};
}

XImage *ShmImageFor(XWin *w, LONG width, LONG height)
{
    if (w->shmImage && w->shmImage->width == width && w->shmImage->height == height)
        return w->shmImage;
    FreeShmImage(w);
    XImage *image = XShmCreateImage(x.dpy, x.visual, unsigned(x.depth), ZPixmap, nullptr, &w->shm,
                                    unsigned(width), unsigned(height));
    if (!image)
        return nullptr;
    w->shm.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
    if (w->shm.shmid < 0) {
        XDestroyImage(image);
        return nullptr;
    }
    w->shm.shmaddr = image->data = static_cast<char *>(shmat(w->shm.shmid, nullptr, 0));
    shmctl(w->shm.shmid, IPC_RMID, nullptr);
    if (w->shm.shmaddr == reinterpret_cast<char *>(-1)) {
        image->data = nullptr;
        XDestroyImage(image);
        w->shm = XShmSegmentInfo{};
        return nullptr;
    }
#ifdef MADV_POPULATE_WRITE
    // Every page is written soon: faulting them in at once is cheaper than one by one.
    madvise(w->shm.shmaddr, size_t(image->bytes_per_line) * size_t(height), MADV_POPULATE_WRITE);
#endif
    w->shm.readOnly = False;
    lastErrorCode = 0;
    XShmAttach(x.dpy, &w->shm);
    XSync(x.dpy, False);
    if (lastErrorCode) {
        // The server cannot reach our memory (another machine, say): plain requests from now on.
        x.shm = false;
        XDestroyImage(image);
        shmdt(w->shm.shmaddr);
        w->shm = XShmSegmentInfo{};
        return nullptr;
    }
    w->shmImage = image;
    return image;
}

unsigned long PixelValue(uint32_t rgb)
{
    auto scale = [](unsigned value, unsigned long mask) -> unsigned long {
        if (!mask)
            return 0;
        int shift = __builtin_ctzl(mask);
        unsigned long max = mask >> shift;
        return ((value * max + 127) / 255) << shift;
    };
    return scale((rgb >> 16) & 0xFF, x.visual->red_mask) | scale((rgb >> 8) & 0xFF, x.visual->green_mask) |
           scale(rgb & 0xFF, x.visual->blue_mask);
}

USHORT Modifiers(unsigned state)
{
    USHORT m = 0;
    if (state & ShiftMask)
        m |= KC_SHIFT;
    if (state & ControlMask)
        m |= KC_CTRL;
    if (state & Mod1Mask)
        m |= KC_ALT;
    return m;
}

// Takes where the window is on the root as its place in the layer.
void MovedTo(XWin *w, int rootX, int rootY)
{
    w->rootX = rootX;
    w->rootY = rootY;
    const LONG cx = w->rect.xRight - w->rect.xLeft, cy = w->rect.yTop - w->rect.yBottom;
    const LONG left = DesktopX(rootX), bottom = DesktopY(rootY) + 1 - cy;
    if (left == w->rect.xLeft && bottom == w->rect.yBottom)
        return;
    w->placedByLayer = false;
    w->rect = RECTL{left, bottom, left + cx, bottom + cy};
    PmInputMoved(w->hwnd, left, bottom);
}

void Place(XWin *w);

// The usable area less what the window manager adds around a frame.
PmRootBox InsideExtents(const PmRootBox &usable)
{
    const LONG *e = x.extents;
    if (e[0] + e[1] >= usable.cx || e[2] + e[3] >= usable.cy)
        return usable;
    return PmRootBox{usable.x + e[0], usable.y + e[2], usable.cx - e[0] - e[1], usable.cy - e[2] - e[3]};
}

// Takes what the window manager adds around a frame into the desktop. Windows
// that are where the layer put them go to the same place in the new desktop,
// so that the frame's outer edge comes to the corner; the others stay.
void NoteExtents(XWin *w)
{
    if (w->info.kind != PmWindowFrame)
        return;
    const LONG e[4] = {LONG(w->frame[0]) + w->border, LONG(w->frame[1]) + w->border, LONG(w->frame[2]) + w->border,
                       LONG(w->frame[3]) + w->border};
    if (std::equal(e, e + 4, x.extents))
        return;
    std::copy(e, e + 4, x.extents);
    const PmRootBox d = InsideExtents(x.usable);
    if (d.x == x.desktop.x && d.y == x.desktop.y && d.cx == x.desktop.cx && d.cy == x.desktop.cy)
        return;
    x.desktop = d;
    for (XWin *v : x.windows) {
        if (v->placedByLayer && v->info.kind != PmWindowPopup)
            Place(v);
        else
            MovedTo(v, v->rootX, v->rootY);
    }
}

// _NET_FRAME_EXTENTS, where the window manager has set it.
bool ReadFrameExtents(XWin *w)
{
    const std::vector<long> v = PmX11LongValues(x.dpy, w->xid, x.atoms.netFrameExtents, 4);
    if (v.size() < 4)
        return false;
    std::copy(v.begin(), v.end(), w->frame);
    for (long &side : w->frame)
        side = std::clamp(side, 0L, 4096L);
    return true;
}

// Asks the server where the window is now: inside a window manager's frame
// the window's own coordinates are relative to the frame.
void FollowPosition(XWin *w)
{
    int rx = 0, ry = 0;
    Window child = None;
    if (XTranslateCoordinates(x.dpy, w->xid, x.root, 0, 0, &rx, &ry, &child))
        MovedTo(w, rx, ry);
}

void KeyEvent(XKeyEvent &e, bool up)
{
    // The KeySym alone: XLookupString would also make the key's text in the
    // locale's encoding, and read Xlib's locale files at the first key for it.
    KeySym keysym = NoSymbol;
    unsigned int consumed = 0;
    XkbLookupKeySym(x.dpy, KeyCode(e.keycode), e.state, &consumed, &keysym);
    PmKeyEvent key = PmX11TranslateKey(keysym, e.state, e.keycode, up);
    if (up) {
        // Without detectable auto-repeat a repeat is a release and a press at the same time.
        if (XEventsQueued(x.dpy, QueuedAfterReading)) {
            XEvent next;
            XPeekEvent(x.dpy, &next);
            if (next.type == KeyPress && next.xkey.keycode == e.keycode && next.xkey.time == e.time)
                return;
        }
        x.keysDown.erase(e.keycode);
    } else {
        key.repeat = !x.keysDown.insert(e.keycode).second;
    }
    PmInputKey(key);
}

void PointerButton(const XButtonEvent &e, bool down)
{
    static const int kButtons[] = {0, 1, 3, 2};   // X's middle is PM's button 3, X's right PM's 2
    if (e.button < 1 || e.button > 3)
        return;
    PmInputPointer(down ? PmPointerDown : PmPointerUp, kButtons[e.button], DesktopX(e.x_root), DesktopY(e.y_root),
                   Modifiers(e.state));
}

// Some window managers (fluxbox) leave the keyboard nowhere once their own
// menu is dismissed, though they still show the frame active: a click on it
// takes the keyboard back, unless another window of ours holds it.
void TakeFocusBack(XWin *w, Time time)
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(x.dpy, &focus, &revert);
    if (focus == w->xid || Find(focus) || !w->viewable)
        return;
    XSetInputFocus(x.dpy, w->xid, RevertToParent, time);
}

bool HandleEvent(XEvent &e)
{
    if (x.dnd && x.dnd->HandleEvent(e)) {
        x.desktopChosen = false;
        return true;
    }
    XWin *w = Find(e.xany.window);
    if (e.type == KeyPress || e.type == KeyRelease || e.type == ButtonPress || e.type == ButtonRelease ||
        e.type == MotionNotify)
        x.desktopChosen = false;
    switch (e.type) {
    case KeyPress:
    case KeyRelease:
        x.lastTime = e.xkey.time;
        KeyEvent(e.xkey, e.type == KeyRelease);
        return true;
    case ButtonPress:
    case ButtonRelease:
        x.lastTime = e.xbutton.time;
        // The event shows where the window is, though the window manager's
        // word of a move may still be on its way.
        if (w && e.xbutton.serial >= w->placedSerial)
            MovedTo(w, e.xbutton.x_root - e.xbutton.x, e.xbutton.y_root - e.xbutton.y);
        if (e.type == ButtonPress && w && w->info.kind != PmWindowPopup)
            TakeFocusBack(w, e.xbutton.time);
        PointerButton(e.xbutton, e.type == ButtonPress);
        return true;
    case MotionNotify:
        x.lastTime = e.xmotion.time;
        if (w && e.xmotion.serial >= w->placedSerial)
            MovedTo(w, e.xmotion.x_root - e.xmotion.x, e.xmotion.y_root - e.xmotion.y);
        PmInputPointer(PmPointerMove, 0, DesktopX(e.xmotion.x_root), DesktopY(e.xmotion.y_root),
                       Modifiers(e.xmotion.state));
        return true;
    case Expose:
        if (w) {
            const LONG h = w->Height();
            RECTL r{e.xexpose.x, h - (e.xexpose.y + e.xexpose.height), e.xexpose.x + e.xexpose.width,
                    h - e.xexpose.y};
            PmInputExpose(w->hwnd, &r);
        }
        return true;
    case ConfigureNotify:
        // A window manager tells of moves of its frame with synthetic events,
        // which may have been sent before it saw the latest request: the
        // server says where the window is now. A window still on the root
        // has the server's own word in the event.
        if ((w = Find(e.xconfigure.window)) && !e.xconfigure.send_event && e.xconfigure.border_width != w->border) {
            // A border of the window manager's (bspwm's) lies outside the window.
            w->border = e.xconfigure.border_width;
            NoteExtents(w);
        }
        if (w && e.xconfigure.serial >= w->placedSerial) {
            if (!e.xconfigure.send_event && !w->reparented)
                MovedTo(w, e.xconfigure.x + e.xconfigure.border_width, e.xconfigure.y + e.xconfigure.border_width);
            else
                FollowPosition(w);
        }
        return false;
    case ReparentNotify:
        if ((w = Find(e.xreparent.window))) {
            w->reparented = e.xreparent.parent != x.root;
            FollowPosition(w);
        }
        return false;
    case MapNotify:
        if ((w = Find(e.xmap.window))) {
            w->viewable = true;
            // Only a window manager moves a window as it maps it.
            if (w->reparented || KnownWindowManager().check != None)
                FollowPosition(w);
            if (w->wantFocus)
                Focus(w);
            if (w->wantGrab)
                Grab(w);
        }
        return false;
    case UnmapNotify:
        if ((w = Find(e.xunmap.window)))
            w->viewable = false;
        return false;
    case FocusIn:
    case FocusOut:
        // Only the keyboard really moving to or from a frame or dialog counts:
        // not grabs, not the pointer's window, not moves inside it.
        if (w && w->info.kind != PmWindowPopup && e.xfocus.detail != NotifyPointer &&
            e.xfocus.detail != NotifyInferior && e.xfocus.mode != NotifyGrab && e.xfocus.mode != NotifyUngrab) {
            if (e.type == FocusIn)
                PmInputActivate(w->hwnd);
            else
                PmInputDeactivate(w->hwnd);
            return true;
        }
        return false;
    case ClientMessage:
        if (w && e.xclient.message_type == x.atoms.wmProtocols && e.xclient.format == 32 &&
            Atom(e.xclient.data.l[0]) == x.atoms.wmDelete) {
            PmInputCloseRequest(w->hwnd);
            return true;
        }
        return false;
    case PropertyNotify:
        if (e.xproperty.window == x.root) {
            if (e.xproperty.atom == x.atoms.netSupportingWmCheck || e.xproperty.atom == x.atoms.netSupported)
                x.windowManager.known = false;
            return false;
        }
        x.lastTime = e.xproperty.time;
        if (w && e.xproperty.atom == x.atoms.netFrameExtents) {
            if (!ReadFrameExtents(w))
                std::fill(w->frame, w->frame + 4, 0L);
            NoteExtents(w);
        }
        return false;
    case DestroyNotify:
        if (x.windowManager.check != None && e.xdestroywindow.window == x.windowManager.check)
            x.windowManager.known = false;
        return false;
    case MappingNotify:
        XRefreshKeyboardMapping(&e.xmapping);
        return false;
    default:
        return false;
    }
}

// Handles every event already queued or readable; true when one was input.
bool HandlePending()
{
    bool handled = false;
    while (Usable() && XPending(x.dpy) > 0) {
        XEvent e;
        XNextEvent(x.dpy, &e);
        if (HandleEvent(e))
            handled = true;
    }
    if (x.dnd && x.dnd->CheckDeadline())
        handled = true;
    return handled;
}

int ChannelBits(unsigned long mask) { return __builtin_popcountl(mask); }

// Fewer than 32 levels in some channel: a picture scaled into it would band.
bool FewColours(const XVisualInfo &v)
{
    return std::min({ChannelBits(v.red_mask), ChannelBits(v.green_mask), ChannelBits(v.blue_mask)}) < 5;
}

void UseVisual(const XVisualInfo &v)
{
    x.visual = v.visual;
    x.depth = v.depth;
    x.colormap = v.visual == DefaultVisual(x.dpy, x.screen) ? DefaultColormap(x.dpy, x.screen)
                                                            : XCreateColormap(x.dpy, x.root, v.visual, AllocNone);
}

// A cube of that many levels per channel in the colour map, as shared cells;
// false, with nothing left allocated, when the map has no room.
bool AllocateCube(Colormap colormap, int reds, int greens, int blues)
{
    std::vector<unsigned long> pixels;
    for (int r = 0; r < reds; ++r)
        for (int g = 0; g < greens; ++g)
            for (int b = 0; b < blues; ++b) {
                XColor colour{};
                colour.red = uint16_t(ColourCube::LevelValue(r, reds) * 257);
                colour.green = uint16_t(ColourCube::LevelValue(g, greens) * 257);
                colour.blue = uint16_t(ColourCube::LevelValue(b, blues) * 257);
                colour.flags = DoRed | DoGreen | DoBlue;
                if (!XAllocColor(x.dpy, colormap, &colour)) {
                    if (!pixels.empty())
                        XFreeColors(x.dpy, colormap, pixels.data(), int(pixels.size()), 0);
                    return false;
                }
                pixels.push_back(colour.pixel);
            }
    x.colormap = colormap;
    return x.cube.Init(reds, greens, blues, std::move(pixels));
}

// The levels of a small true-colour visual, each combination its bits.
bool MaskCube(const XVisualInfo &v)
{
    const unsigned long masks[3] = {v.red_mask, v.green_mask, v.blue_mask};
    int levels[3];
    for (int c = 0; c < 3; ++c)
        levels[c] = int(masks[c] >> __builtin_ctzl(masks[c])) + 1;
    std::vector<unsigned long> pixels;
    for (int r = 0; r < levels[0]; ++r)
        for (int g = 0; g < levels[1]; ++g)
            for (int b = 0; b < levels[2]; ++b)
                pixels.push_back(static_cast<unsigned long>(r) << __builtin_ctzl(masks[0]) |
                                 static_cast<unsigned long>(g) << __builtin_ctzl(masks[1]) |
                                 static_cast<unsigned long>(b) << __builtin_ctzl(masks[2]));
    return x.cube.Init(levels[0], levels[1], levels[2], std::move(pixels));
}

// The visual the windows are made with and how pixels reach it: 0x00RRGGBB as
// it is where the server takes that; scaled into the masks of another true-
// colour visual; otherwise dithered onto a colour cube on the screen's own
// visual. A small true-colour visual beside a colour-map one is passed over:
// its colours would show only while its map is installed, and on a screen of
// one installed map that turns every other window's colours wrong.
bool ChooseVisual()
{
    Display *dpy = x.dpy;
    XVisualInfo info{};
    if (XMatchVisualInfo(dpy, x.screen, 24, TrueColor, &info) && info.red_mask == 0xFF0000 &&
        info.green_mask == 0xFF00 && info.blue_mask == 0xFF) {
        UseVisual(info);
        int formats = 0;
        XPixmapFormatValues *list = XListPixmapFormats(dpy, &formats);
        for (int i = 0; list && i < formats; ++i)
            if (list[i].depth == 24 && list[i].bits_per_pixel == 32)
                x.directPixels = true;
        if (list)
            XFree(list);
        return true;
    }
    XVisualInfo wanted{};
    wanted.screen = x.screen;
    int count = 0;
    XVisualInfo *list = XGetVisualInfo(dpy, VisualScreenMask, &wanted, &count);
    const Visual *standard = DefaultVisual(dpy, x.screen);
    const XVisualInfo *chosen = nullptr, *screenVisual = nullptr;
    for (int i = 0; i < count; ++i) {
        const XVisualInfo &v = list[i];
        if (v.visual == standard)
            screenVisual = &v;
        // Depth beyond the masks is alpha, for compositing: not for opaque windows.
        if (v.c_class != TrueColor || FewColours(v) ||
            ChannelBits(v.red_mask | v.green_mask | v.blue_mask) != v.depth)
            continue;
        if (!chosen || (chosen->visual != standard && (v.visual == standard || v.depth > chosen->depth)))
            chosen = &v;
    }
    bool usable = false;
    if (chosen) {
        UseVisual(*chosen);
        usable = true;
    } else if (screenVisual && screenVisual->c_class == TrueColor) {
        UseVisual(*screenVisual);
        usable = MaskCube(*screenVisual);
    } else if (screenVisual && (screenVisual->c_class == PseudoColor || screenVisual->c_class == StaticColor)) {
        UseVisual(*screenVisual);
        // As many levels as the shared map has room for, green first, down to
        // five a channel: fewer show a dithered picture too coarsely.
        static const int kShapes[][3] = {{6, 6, 6}, {6, 6, 5}, {5, 6, 5}, {5, 5, 5}};
        const Colormap shared = DefaultColormap(dpy, x.screen);
        for (const int *shape : kShapes)
            if ((usable = AllocateCube(shared, shape[0], shape[1], shape[2])))
                break;
        // A map of our own always has the room, at the price of other windows'
        // colours while ours is installed.
        if (!usable && screenVisual->c_class == PseudoColor)
            usable = AllocateCube(XCreateColormap(dpy, x.root, screenVisual->visual, AllocNone), 6, 6, 6);
    }
    if (list)
        XFree(list);
    return usable;
}

std::vector<long> LongValues(Window on, Atom property, long most) { return PmX11LongValues(x.dpy, on, property, most); }

// The monitors as RandR lists them, else Xinerama's heads, else the whole screen.
std::vector<PmRootBox> Monitors()
{
    std::vector<PmRootBox> monitors;
    if (x.monitorList) {
        int count = 0;
        if (XRRMonitorInfo *list = XRRGetMonitors(x.dpy, x.root, True, &count)) {
            for (int i = 0; i < count; ++i)
                if (list[i].width > 0 && list[i].height > 0)
                    monitors.push_back(PmRootBox{list[i].x, list[i].y, list[i].width, list[i].height});
            XRRFreeMonitors(list);
        }
    }
    if (monitors.empty() && x.heads && XineramaIsActive(x.dpy)) {
        int count = 0;
        if (XineramaScreenInfo *heads = XineramaQueryScreens(x.dpy, &count)) {
            for (int i = 0; i < count; ++i)
                if (heads[i].width > 0 && heads[i].height > 0)
                    monitors.push_back(PmRootBox{heads[i].x_org, heads[i].y_org, heads[i].width, heads[i].height});
            XFree(heads);
        }
    }
    if (monitors.empty())
        monitors.push_back(PmRootBox{0, 0, x.screenCx, x.screenCy});
    return monitors;
}

// What the docks shown on the screen reserve.
std::vector<PmStrut> Struts()
{
    return PmFindStruts(x.dpy, x.root, x.screenCx, x.screenCy,
                        PmStrutAtoms{x.atoms.netWmStrutPartial, x.atoms.netWmStrut, x.atoms.wmState},
                        [](Window w) { return Find(w) != nullptr; });
}

// Puts the desktop on the usable part of the monitor under the pointer, and
// gives every window its place in the new desktop's coordinates.
void ChooseDesktop()
{
    const std::vector<PmRootBox> monitors = Monitors();
    Window rootReturn = None, child = None;
    int px = 0, py = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(x.dpy, x.root, &rootReturn, &child, &px, &py, &wx, &wy, &mask);
    const PmRootBox &monitor = monitors[PmMonitorAt(monitors, px, py)];
    // A work area spanning several monitors says nothing of any one of them.
    PmRootBox published{};
    bool havePublished = false;
    if (monitors.size() == 1) {
        std::vector<long> current = LongValues(x.root, x.atoms.netCurrentDesktop, 1);
        std::vector<long> areas = LongValues(x.root, x.atoms.netWorkArea, 4096);
        const size_t i = current.empty() ? 0 : size_t(current[0]);
        if (areas.size() >= 4 * (i + 1)) {
            published = PmRootBox{LONG(areas[4 * i]), LONG(areas[4 * i + 1]), LONG(areas[4 * i + 2]),
                                  LONG(areas[4 * i + 3])};
            havePublished = true;
        }
    }
    x.usable = PmUsableArea(monitor, x.screenCx, x.screenCy, Struts(), havePublished ? &published : nullptr);
    x.desktopChosen = true;
    const PmRootBox chosen = InsideExtents(x.usable);
    if (chosen.x == x.desktop.x && chosen.y == x.desktop.y && chosen.cx == x.desktop.cx &&
        chosen.cy == x.desktop.cy)
        return;
    x.desktop = chosen;
    for (XWin *w : x.windows)
        MovedTo(w, w->rootX, w->rootY);
}

bool Open()
{
    ioErrorSeen = false;
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    x = X11();
    x.dpy = dpy;
    XSetErrorHandler(IgnoreErrors);
    XSetIOErrorHandler(QuietIoError);
    XSetIOErrorExitHandler(dpy, NoteIoError, nullptr);
    // A write to a server that has gone must end the loop, not the process.
    struct sigaction old{};
    if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
        std::signal(SIGPIPE, SIG_IGN);

    x.screen = DefaultScreen(dpy);
    x.root = RootWindow(dpy, x.screen);
    x.screenCx = DisplayWidth(dpy, x.screen);
    x.screenCy = DisplayHeight(dpy, x.screen);
    if (!ChooseVisual()) {
        PmDisplayUnusable();
        XCloseDisplay(dpy);
        x = X11();
        return false;
    }
    const uint32_t one = 1;
    const bool littleEndian = *reinterpret_cast<const unsigned char *>(&one) == 1;
    x.shm = x.directPixels && XShmQueryExtension(dpy) &&
            ImageByteOrder(dpy) == (littleEndian ? LSBFirst : MSBFirst);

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
    XInternAtoms(dpy, const_cast<char **>(names), kAtoms, False, reinterpret_cast<Atom *>(&x.atoms));
    // A window manager that starts, stops or changes what it supports says so on the root.
    XSelectInput(dpy, x.root, PropertyChangeMask);

    Bool supported = False;
    XkbSetDetectableAutoRepeat(dpy, True, &supported);
    // Xrandr keeps (and never frees) a record of its own for a display
    // without the extension: ask Xlib first.
    int opcode = 0, event = 0, error = 0, major = 0, minor = 0;
    x.monitorList = XQueryExtension(dpy, "RANDR", &opcode, &event, &error) && XRRQueryVersion(dpy, &major, &minor) &&
                    (major > 1 || (major == 1 && minor >= 5));
    x.heads = XQueryExtension(dpy, "XINERAMA", &opcode, &event, &error);
    ChooseDesktop();
    x.dnd = std::make_unique<XdndTarget>(
        dpy, [](int rootX, int rootY) { return POINTL{DesktopX(rootX), DesktopY(rootY)}; },
        [](Window xid) { return Find(xid) != nullptr; });
    return true;
}

void Close()
{
    if (!x.dpy)
        return;
    if (ioErrorSeen) {
        // Nothing more may be asked of a broken connection: Xlib drops what the
        // teardown would still send, and closing it only frees its memory.
        x.dnd.reset();
        for (XWin *w : x.windows) {
            FreeShmImage(w);
            delete w;
        }
        x.windows.clear();
        if (x.gc)
            XFreeGC(x.dpy, x.gc);
        XCloseDisplay(x.dpy);
        x = X11();
        return;
    }
    x.dnd.reset();
    for (XWin *w : x.windows) {
        FreeShmImage(w);
        XDestroyWindow(x.dpy, w->xid);
        delete w;
    }
    x.windows.clear();
    if (x.gc)
        XFreeGC(x.dpy, x.gc);
    XCloseDisplay(x.dpy);
    x = X11();
}

// Asked at every placement: the desktop is chosen afresh at the first one
// after the layer has waited for input, or read a key or the pointer (which
// may have gone to another monitor). Placements in between, as messages
// already queued are handled, share it: each choice asks the server a dozen
// questions.
void ScreenSize(LONG *cx, LONG *cy)
{
    if (Usable() && !x.desktopChosen)
        ChooseDesktop();
    *cx = x.desktop.cx;
    *cy = x.desktop.cy;
}

// Xlib keeps the root's resources as they were when the display opened.
LONG ScreenScale() { return ScreenScaleFromResources(x.dpy ? XResourceManagerString(x.dpy) : nullptr); }

void *CreateWindow(HWND hwnd, const RECTL *rect, const PmWindowInfo *info)
{
    if (!Usable())
        return nullptr;
    auto *w = new XWin;
    w->hwnd = hwnd;
    w->info = *info;
    w->rect = *rect;
    w->rootX = XLeft(w);
    w->rootY = XTop(w);
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.colormap = x.colormap;
    attributes.override_redirect = info->kind == PmWindowPopup;
    attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | StructureNotifyMask | FocusChangeMask | PropertyChangeMask;
    w->xid = XCreateWindow(x.dpy, x.root, XLeft(w), XTop(w), unsigned(w->Width()), unsigned(w->Height()), 0, x.depth,
                           InputOutput, x.visual,
                           CWBackPixmap | CWBorderPixel | CWColormap | CWOverrideRedirect | CWEventMask, &attributes);
    if (!w->xid) {
        delete w;
        return nullptr;
    }
    if (!x.gc)
        x.gc = XCreateGC(x.dpy, w->xid, 0, nullptr);
    x.windows.push_back(w);

    XClassHint classHint{const_cast<char *>(PmProgramName()), const_cast<char *>(PmProgramWindowClass())};
    XSetClassHint(x.dpy, w->xid, &classHint);
    long pid = long(getpid());
    XChangeProperty(x.dpy, w->xid, x.atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&pid), 1);
    std::string host = LocalHostName();
    XChangeProperty(x.dpy, w->xid, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(host.data()), int(host.size()));
    x.dnd->MakeAware(w->xid);
    if (info->kind == PmWindowPopup) {
        SetAtomProperty(w->xid, x.atoms.netWmWindowType, {x.atoms.typePopupMenu});
        return w;
    }
    Atom protocols[] = {x.atoms.wmDelete};
    XSetWMProtocols(x.dpy, w->xid, protocols, 1);
    // The layer draws the frame: no decorations (flags: decorations given; decorations: none).
    long motif[5] = {2, 0, 0, 0, 0};
    XChangeProperty(x.dpy, w->xid, x.atoms.motifHints, x.atoms.motifHints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(motif), 5);
    XWMHints *hints = XAllocWMHints();
    if (hints) {
        hints->flags = InputHint | StateHint;
        hints->input = True;
        hints->initial_state = NormalState;
        XSetWMHints(x.dpy, w->xid, hints);
        XFree(hints);
    }
    SetSizeHints(w);
    if (info->kind == PmWindowDialog) {
        SetAtomProperty(w->xid, x.atoms.netWmWindowType, {x.atoms.typeDialog});
        if (XWin *owner = FindByHwnd(info->owner))
            XSetTransientForHint(x.dpy, w->xid, owner->xid);
    } else {
        SetAtomProperty(w->xid, x.atoms.netWmWindowType, {x.atoms.typeNormal});
    }
    if (!info->taskList)
        SetAtomProperty(w->xid, x.atoms.netWmState, {x.atoms.stateSkipTaskbar});
    return w;
}

void DestroyWindow(void *window)
{
    auto *w = static_cast<XWin *>(window);
    x.windows.erase(std::remove(x.windows.begin(), x.windows.end(), w), x.windows.end());
    // Off the screen first and at once: what follows, and whatever the program
    // releases after, may take a while.
    if (Usable()) {
        XDestroyWindow(x.dpy, w->xid);
        XFlush(x.dpy);
    }
    FreeShmImage(w);
    if (Usable()) {
        if (w->iconPixmap)
            XFreePixmap(x.dpy, w->iconPixmap);
        if (w->iconMask)
            XFreePixmap(x.dpy, w->iconMask);
    }
    delete w;
}

// Asks for the window's place and size as the layer knows them. A window not
// mapped is placed by the server itself, past the window manager: some (weston's)
// keep a withdrawn window's place to themselves when asked to move it, and take
// the one the server last reported when it is mapped.
void Place(XWin *w)
{
    w->rootX = XLeft(w);
    w->rootY = XTop(w);
    w->placedSerial = NextRequest(x.dpy);
    SetSizeHints(w);
    const bool direct = !w->mapped && w->info.kind != PmWindowPopup;
    XSetWindowAttributes attributes{};
    if (direct) {
        attributes.override_redirect = True;
        XChangeWindowAttributes(x.dpy, w->xid, CWOverrideRedirect, &attributes);
    }
    // The request places the outer corner of the window's own border.
    XMoveResizeWindow(x.dpy, w->xid, XLeft(w) - w->border, XTop(w) - w->border, unsigned(w->Width()),
                      unsigned(w->Height()));
    if (direct) {
        attributes.override_redirect = False;
        XChangeWindowAttributes(x.dpy, w->xid, CWOverrideRedirect, &attributes);
    }
}

void SetWindowRect(void *window, const RECTL *rect)
{
    auto *w = static_cast<XWin *>(window);
    if (!Usable())
        return;
    w->rect = *rect;
    w->placedByLayer = true;
    Place(w);
}

// Maps a window the layer has shown, once it has painted it: the frame sized
// and placed by its first paint appears there at once, and window managers
// that place a window only as it is mapped (weston's) place it there. The
// place asked for again, right behind, is for those that place a window as
// they take it on by rules of their own, and move it as asked afterwards (i3).
void MapIfDue(XWin *w)
{
    if (!std::exchange(w->mapDue, false))
        return;
    SetSizeHints(w);
    XMapWindow(x.dpy, w->xid);
    w->mapped = true;
    if (std::exchange(w->raiseDue, false))
        XRaiseWindow(x.dpy, w->xid);
    if (w->info.kind != PmWindowPopup)
        Place(w);
}

void ShowWindow(void *window, bool show)
{
    auto *w = static_cast<XWin *>(window);
    if (!Usable() || w->shown == show)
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
            XUnmapWindow(x.dpy, w->xid);
        else
            XWithdrawWindow(x.dpy, w->xid, x.screen);
    }
}

void RaiseWindow(void *window, bool activate)
{
    auto *w = static_cast<XWin *>(window);
    if (!Usable())
        return;
    // Restacking a withdrawn window goes to the window manager, which may
    // answer it with a place of its own choosing: it is raised once mapped.
    if (w->mapped)
        XRaiseWindow(x.dpy, w->xid);
    else
        w->raiseDue = true;
    if (!activate || w->info.kind == PmWindowPopup)
        return;
    if (w->viewable)
        Focus(w);
    else
        w->wantFocus = true;
}

// The text in Latin-1, '?' for every character that does not fit; false when
// one did not, or when the text is not UTF-8.
bool ToLatin1(const std::string &utf8, std::string &out)
{
    bool fits = true;
    out.clear();
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(char(c));
            i += 1;
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            out.push_back(char(((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu)));
            i += 2;
        } else {
            fits = false;
            out.push_back('?');
            for (i += 1; i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80; ++i) {
            }
        }
    }
    return fits;
}

// The text as compound text, as Xutf8TextListToTextProperty makes it in a
// UTF-8 locale. That call picks Xlib's converters by the process's LC_CTYPE,
// and switching the locale is not safe while another thread may read it, so
// the converters of a UTF-8 locale are opened by its name instead.
bool ToCompoundText(const std::string &utf8, std::string &out)
{
    static XlcLocale *const utf8Locale = _XOpenLC(const_cast<char *>("C.UTF-8"));
    XlcConverter *converter =
        utf8Locale ? _XlcOpenConverter(utf8Locale, "utf8String", utf8Locale, "compoundText") : nullptr;
    if (!converter)
        return false;
    // As much room as Xlib's own call gives, so that a long text ends where it ends there.
    const size_t room = ((utf8.size() + 1) * 3 / BUFSIZ + 1) * BUFSIZ;
    if (room > size_t(INT_MAX)) {
        _XlcCloseConverter(converter);
        return false;
    }
    out.assign(room, '\0');
    XPointer from = const_cast<char *>(utf8.data());
    XPointer to = out.data();
    int fromLeft = int(utf8.size()), toLeft = int(room);
    const int result = _XlcConvert(converter, &from, &fromLeft, &to, &toLeft, nullptr, 0);
    _XlcCloseConverter(converter);
    out.resize(size_t(to - out.data()));
    return result >= 0;
}

void SetTitle(void *window, const char *utf8)
{
    auto *w = static_cast<XWin *>(window);
    if (!Usable() || !utf8)
        return;
    std::string title(utf8);
    title = title.substr(0, title.find_first_of("\r\n"));
    for (Atom property : {x.atoms.netWmName, x.atoms.netWmIconName})
        XChangeProperty(x.dpy, w->xid, property, x.atoms.utf8String, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(title.data()), int(title.size()));
    // For window managers that read only WM_NAME: Latin-1 where it will do.
    std::string bytes;
    Atom encoding = XA_STRING;
    if (!ToLatin1(title, bytes)) {
        std::string compound;
        if (ToCompoundText(title, compound)) {
            bytes.swap(compound);
            encoding = x.atoms.compoundText;
        }
    }
    XTextProperty text{};
    text.value = reinterpret_cast<unsigned char *>(bytes.data());
    text.encoding = encoding;
    text.format = 8;
    text.nitems = bytes.size();
    XSetWMName(x.dpy, w->xid, &text);
    XSetWMIconName(x.dpy, w->xid, &text);
}

void SetIcon(void *window, const PmIconImage *icon)
{
    auto *w = static_cast<XWin *>(window);
    if (!Usable() || !icon || icon->width <= 0 || icon->height <= 0 || icon->width > 1024 || icon->height > 1024)
        return;
    const size_t count = size_t(icon->width) * size_t(icon->height);
    std::vector<long> data{long(icon->width), long(icon->height)};
    data.insert(data.end(), icon->pixels, icon->pixels + count);
    XChangeProperty(x.dpy, w->xid, x.atoms.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(data.data()), int(data.size()));

    // The older hints, a pixmap and a mask, for window managers without
    // _NET_WM_ICON, are made when the program next waits for input: the first
    // bitmap of a process has Xlib load the cursor library, which asks the
    // server about extensions, and that should not hold up the first picture.
    if (!x.directPixels || DefaultDepth(x.dpy, x.screen) != 24)
        return;
    w->iconPixels.assign(icon->pixels, icon->pixels + count);
    w->iconWidth = icon->width;
    w->iconHeight = icon->height;
}

void SetIconHints(XWin *w)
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
        XFreePixmap(x.dpy, w->iconPixmap);
    if (w->iconMask)
        XFreePixmap(x.dpy, w->iconMask);
    w->iconPixmap = XCreatePixmap(x.dpy, x.root, unsigned(width), unsigned(height), 24);
    w->iconMask = XCreateBitmapFromData(x.dpy, x.root, maskBits.data(), unsigned(width), unsigned(height));
    XImage *image = XCreateImage(x.dpy, DefaultVisual(x.dpy, x.screen), 24, ZPixmap, 0,
                                 reinterpret_cast<char *>(pixels.data()), unsigned(width), unsigned(height), 32,
                                 int(width * 4));
    if (image) {
        GC gc = XCreateGC(x.dpy, w->iconPixmap, 0, nullptr);
        XPutImage(x.dpy, w->iconPixmap, gc, image, 0, 0, 0, 0, unsigned(width), unsigned(height));
        XFreeGC(x.dpy, gc);
        image->data = nullptr;
        XDestroyImage(image);
    }
    XWMHints *hints = XGetWMHints(x.dpy, w->xid);
    if (!hints)
        hints = XAllocWMHints();
    if (hints) {
        hints->flags |= IconPixmapHint | IconMaskHint;
        hints->icon_pixmap = w->iconPixmap;
        hints->icon_mask = w->iconMask;
        XSetWMHints(x.dpy, w->xid, hints);
        XFree(hints);
    }
}

// Copies the rectangle into the window's shared image and puts it from there.
void PutShared(XWin *w, XImage *image, const uint32_t *pixels, int stride, int sx, int sy, unsigned cw,
               unsigned ch, bool wait)
{
    if (w->shmRead)
        XSync(x.dpy, False);
    for (unsigned y = 0; y < ch; ++y)
        std::memcpy(image->data + size_t(sy + int(y)) * size_t(image->bytes_per_line) + size_t(sx) * 4,
                    reinterpret_cast<const char *>(pixels) + size_t(sy + int(y)) * size_t(stride) + size_t(sx) * 4,
                    size_t(cw) * 4);
    XShmPutImage(x.dpy, w->xid, x.gc, image, sx, sy, sx, sy, cw, ch, False);
    w->shmRead = !wait;
    // The segment is written again at the next present: the server must have read it by then.
    if (wait)
        XSync(x.dpy, False);
}

void Present(void *window, const uint32_t *pixels, LONG width, LONG height, int stride, const RECTL *rect)
{
    auto *w = static_cast<XWin *>(window);
    if (!Usable() || !pixels || width <= 0 || height <= 0)
        return;
    const LONG left = std::max<LONG>(0, rect->xLeft), right = std::min(width, rect->xRight);
    const LONG bottom = std::max<LONG>(0, rect->yBottom), top = std::min(height, rect->yTop);
    if (left >= right || bottom >= top)
        return;
    MapIfDue(w);
    const int sx = int(left), sy = int(height - top);
    const unsigned cw = unsigned(right - left), ch = unsigned(top - bottom);
    auto row = [&](LONG y) {
        return reinterpret_cast<const uint32_t *>(reinterpret_cast<const char *>(pixels) + size_t(y) * size_t(stride));
    };
    if (x.shm && w->shmImage && w->shmImage->width == width && w->shmImage->height == height) {
        PutShared(w, w->shmImage, pixels, stride, sx, sy, cw, ch, true);
        return;
    }
    if (x.directPixels) {
        // A fresh shared image costs more to fill, and the server more to read
        // the first time, than a plain request takes: the first present of a
        // size goes by request. The shared image for the presents that follow
        // is made behind it and put once with the same pixels, so that both
        // sides have its pages by then.
        XImage *image = XCreateImage(x.dpy, x.visual, unsigned(x.depth), ZPixmap, 0,
                                     const_cast<char *>(reinterpret_cast<const char *>(pixels)), unsigned(width),
                                     unsigned(height), 32, stride);
        if (!image)
            return;
        image->byte_order = LSBFirst;
        const uint32_t one = 1;
        if (*reinterpret_cast<const unsigned char *>(&one) != 1)
            image->byte_order = MSBFirst;
        XPutImage(x.dpy, w->xid, x.gc, image, sx, sy, sx, sy, cw, ch);
        image->data = nullptr;
        XDestroyImage(image);
        XFlush(x.dpy);
        if (x.shm)
            if (XImage *shared = ShmImageFor(w, width, height))
                PutShared(w, shared, pixels, stride, sx, sy, cw, ch, false);
        XFlush(x.dpy);
        return;
    }
    XImage *image = XCreateImage(x.dpy, x.visual, unsigned(x.depth), ZPixmap, 0, nullptr, cw, ch, 32, 0);
    if (!image)
        return;
    image->data = static_cast<char *>(std::malloc(size_t(image->bytes_per_line) * ch));
    if (image->data) {
        for (unsigned y = 0; y < ch; ++y) {
            const uint32_t *from = row(sy + LONG(y)) + sx;
            if (x.cube.Empty()) {
                for (unsigned c = 0; c < cw; ++c)
                    XPutPixel(image, int(c), int(y), PixelValue(from[c]));
            } else if (image->bits_per_pixel == 8) {
                // The dither pattern is tied to window points, so partial presents join up.
                auto *to = reinterpret_cast<unsigned char *>(image->data + size_t(y) * size_t(image->bytes_per_line));
                for (unsigned c = 0; c < cw; ++c)
                    to[c] = static_cast<unsigned char>(x.cube.Pixel(from[c], sx + int(c), sy + int(y)));
            } else {
                for (unsigned c = 0; c < cw; ++c)
                    XPutPixel(image, int(c), int(y), x.cube.Pixel(from[c], sx + int(c), sy + int(y)));
            }
        }
        XPutImage(x.dpy, w->xid, x.gc, image, 0, 0, sx, sy, cw, ch);
    }
    XDestroyImage(image);
    XFlush(x.dpy);
}

void SetCapture(void *window)
{
    if (!Usable())
        return;
    for (XWin *w : x.windows)
        w->wantGrab = false;
    if (window)
        Grab(static_cast<XWin *>(window));
    else
        XUngrabPointer(x.dpy, CurrentTime);
}

bool BeginMove(void *window, LONG, LONG)
{
    auto *w = static_cast<XWin *>(window);
    if (!Usable() || !WindowManagerSupports(x.atoms.netMoveResize))
        return false;
    Window root = None, child = None;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    // The press may have been queued for a while: only a button still held can move.
    if (!XQueryPointer(x.dpy, x.root, &root, &child, &rx, &ry, &wx, &wy, &mask) || !(mask & Button1Mask))
        return false;
    XUngrabPointer(x.dpy, CurrentTime);
    constexpr long kMove = 8;
    SendToRoot(w->xid, x.atoms.netMoveResize, rx, ry, kMove, 1, 1);
    XFlush(x.dpy);
    return true;
}

bool WaitInput(bool block)
{
    if (block)
        x.desktopChosen = false;
    if (!Usable())
        return false;
    if (block)
        for (XWin *w : x.windows) {
            if (!w->iconPixels.empty())
                SetIconHints(w);
            // Shown with nothing to paint.
            MapIfDue(w);
        }
    bool handled = HandlePending();
    while (block && !handled && Usable()) {
        XFlush(x.dpy);
        if (!x.keyboardMapRead) {
            x.keyboardMapRead = true;
            KeySym keysym = NoSymbol;
            unsigned int consumed = 0;
            int minKeycode = 0, maxKeycode = 0;
            XDisplayKeycodes(x.dpy, &minKeycode, &maxKeycode);
            XkbLookupKeySym(x.dpy, KeyCode(minKeycode), 0, &consumed, &keysym);
            handled = HandlePending();
            continue;
        }
        // Writing may have read events off the socket already: poll only when none is queued.
        if (XEventsQueued(x.dpy, QueuedAfterReading) == 0) {
            pollfd fd{ConnectionNumber(x.dpy), POLLIN, 0};
            if (poll(&fd, 1, x.dnd ? x.dnd->MillisecondsToDeadline() : -1) < 0 && errno != EINTR) {
                PmInputDisplayLost();
                return false;
            }
        }
        handled = HandlePending();
    }
    if (Usable())
        XFlush(x.dpy);
    return Usable();
}

const DisplayDriver x11Driver = {
    .name = "x11",
    .open = Open,
    .close = Close,
    .screenSize = ScreenSize,
    .screenScale = ScreenScale,
    .createWindow = CreateWindow,
    .destroyWindow = DestroyWindow,
    .setWindowRect = SetWindowRect,
    .showWindow = ShowWindow,
    .raiseWindow = RaiseWindow,
    .setTitle = SetTitle,
    .setIcon = SetIcon,
    .present = Present,
    .setCapture = SetCapture,
    .beginMove = BeginMove,
    .waitInput = WaitInput,
};

}  // namespace

const DisplayDriver *PmX11DisplayDriver() { return &x11Driver; }
