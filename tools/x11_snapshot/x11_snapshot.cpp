// A small helper for run.sh and for looking at the viewer on a virtual screen:
//   x11_snapshot probe                  exit 0 when $DISPLAY can be opened
//   x11_snapshot wait TITLE SECONDS     wait for a mapped window of that _NET_WM_NAME
//   x11_snapshot png FILE               save the whole screen as a PNG
//   x11_snapshot key KEYSYM             press and release a key (XTest)
//   x11_snapshot click X Y              click button 1 at a root point (XTest)
#include "root_colours.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <cairo.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Returns an empty string when the property is absent or its items aren't 8 bits wide. The length
// of 1024 counts 32-bit units, so at most 4096 bytes of the title are read.
std::string NetWmName(Display *dpy, Window w)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::string name;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False), 0, 1024, False, AnyPropertyType,
                           &type, &format, &count, &after, &data) == Success && data && format == 8)
        name.assign(reinterpret_cast<char *>(data), count);
    if (data)
        XFree(data);
    return name;
}

// Searches depth first from w, testing the window itself before its children, since a window
// manager may have put the titled window inside a frame. The title must match exactly. IsViewable
// also requires every ancestor to be mapped, so a window within a hidden parent does not count.
bool FindMapped(Display *dpy, Window w, const std::string &title)
{
    XWindowAttributes a;
    if (XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable && NetWmName(dpy, w) == title)
        return true;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n))
        return false;
    bool found = false;
    // A match ends the loop through its condition rather than a return, so the child list is still
    // freed below.
    for (unsigned i = 0; i < n && !found; ++i)
        found = FindMapped(dpy, children[i], title);
    if (children)
        XFree(children);
    return found;
}

// Polls the whole window tree about every 50 ms until the title appears or time runs out. The
// deadline is tested before each search, so a SECONDS of zero or less fails without looking once.
// The steady clock keeps changes to the system time from altering the wait.
int Wait(Display *dpy, const char *title, double seconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (FindMapped(dpy, DefaultRootWindow(dpy), title))
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::fprintf(stderr, "x11_snapshot: no window \"%s\" appeared\n", title);
    return 1;
}

int Png(Display *dpy, const char *file)
{
    Window root = DefaultRootWindow(dpy);
    XWindowAttributes a;
    XGetWindowAttributes(dpy, root, &a);
    const std::vector<uint32_t> colours = x11test::RootColours(dpy, 0, 0, a.width, a.height);
    if (colours.empty())
        return 1;
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, a.width, a.height);
    unsigned char *data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Cairo's RGB24 pixel is a native-endian 32-bit word with red in bits 16 to 23, the same
    // layout as RootColours gives, so rows copy unchanged. They go one at a time because cairo's
    // stride may be wider than width * 4.
    for (int y = 0; y < a.height; ++y)
        std::memcpy(data + y * stride, colours.data() + size_t(y) * size_t(a.width), size_t(a.width) * 4);
    // Cairo must be told that the pixels were written behind its back before it reads them.
    cairo_surface_mark_dirty(surface);
    cairo_status_t status = cairo_surface_write_to_png(surface, file);
    cairo_surface_destroy(surface);
    return status == CAIRO_STATUS_SUCCESS ? 0 : 1;
}

int Key(Display *dpy, const char *name)
{
    KeySym sym = XStringToKeysym(name);
    // Keycode 0 stands for both an unknown name and a keysym no key produces. Only that one key is
    // pressed, without modifiers.
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy, sym);
    int eventBase, errorBase, major, minor;
    if (!code || !XTestQueryExtension(dpy, &eventBase, &errorBase, &major, &minor))
        return 1;
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    // Waits until the server has processed the requests, so the events are delivered before the
    // connection closes.
    XSync(dpy, False);
    return 0;
}

int ClickAt(Display *dpy, int x, int y)
{
    // The pointer moves first because a button event carries no position of its own and lands
    // wherever the pointer is.
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XSync(dpy, False);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: x11_snapshot probe | wait TITLE SECONDS | png FILE | key KEYSYM | click X Y\n");
        return 2;
    }
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 1;
    // Stays 2 for an unknown command or a wrong argument count, which sets usage errors apart from
    // the 1 returned for failures.
    int result = 2;
    const std::string command = argv[1];
    if (command == "probe")
        result = 0;
    else if (command == "wait" && argc == 4)
        result = Wait(dpy, argv[2], std::atof(argv[3]));
    else if (command == "png" && argc == 3)
        result = Png(dpy, argv[2]);
    else if (command == "key" && argc == 3)
        result = Key(dpy, argv[2]);
    else if (command == "click" && argc == 4)
        result = ClickAt(dpy, std::atoi(argv[2]), std::atoi(argv[3]));
    XCloseDisplay(dpy);
    return result;
}
