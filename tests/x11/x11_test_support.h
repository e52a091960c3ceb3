// What the X11 tests run: an X server of a desktop from a table of them,
// the real viewer as a child process, and looks at both from outside through X.
#ifndef TESTS_X11_X11_TEST_SUPPORT_H
#define TESTS_X11_X11_TEST_SUPPORT_H

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace x11test {

constexpr double kTimeout = 15.0;   // seconds; only a broken run waits this long

// The viewer's frame title once its first picture is painted, and the height
// of the title row the layer draws at the screen's scale of 1.
constexpr const char *kTitle = "Pelmark ver.1.27c";
constexpr int kTitleRow = 22;

// Polls until the condition holds; false when the time runs out.
bool WaitFor(const std::function<bool()> &condition, double seconds = kTimeout);

struct Box {
    int x = 0, y = 0, width = 0, height = 0;   // X root coordinates, y down

    bool operator==(const Box &o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

inline std::ostream &operator<<(std::ostream &out, const Box &b)
{
    return out << b.x << "," << b.y << " " << b.width << "x" << b.height;
}

// One desktop the X11 tests run on: the X server, its monitors and depth, and
// what runs there before the viewer does.
enum class Server {
    Xvfb,           // one screen of the first monitor's size
    XorgXinerama,   // Xorg's dummy driver: one screen per monitor, joined by Xinerama (RandR off)
    XorgRandr,      // Xorg's dummy driver: one screen around the monitors, named as RandR monitors
    Weston,         // weston's headless compositor and its rootless Xwayland, weston's own window manager
};

struct Monitor {
    int x, y, width, height;   // X root coordinates, y down
};

struct Desktop {
    const char *name;               // the tests' name suffix
    Server server;
    int depth;
    std::vector<Monitor> monitors;
    const char *windowManager;      // "openbox", "icewm", "i3", "bspwm", "awesome", "herbstluftwm",
                                    // "weston" (with its server), or nullptr
    // A panel with a strut along the first monitor's bottom, or 0: i3's own bar
    // under i3, tint2 under another window manager; without one (where tint2
    // waits for one) a bare dock window.
    int panelHeight;
    bool takesShiftEsc = false;     // the window manager keeps Shift+Esc for a menu of its own
    int visualClass = -1;           // Xvfb: the screen's visual class (StaticGray...), or -1 for its own
};

inline void PrintTo(const Desktop &desktop, std::ostream *out) { *out << desktop.name; }

// Every desktop the viewer's X11 tests run on.
const std::vector<Desktop> &Desktops();

// The desktop's X server on a free display, with its window manager and panel
// running and settled; all of them end when the object goes.
class VirtualScreen {
public:
    explicit VirtualScreen(const Desktop &desktop);
    ~VirtualScreen();
    VirtualScreen(const VirtualScreen &) = delete;
    VirtualScreen &operator=(const VirtualScreen &) = delete;

    bool Ready() const { return display_ != nullptr; }
    Display *display() const { return display_; }
    const std::string &Name() const { return name_; }
    const Desktop &desktop() const { return desktop_; }
    // The usable part of the monitor under the pointer: without the panel, and
    // within the work area the window manager publishes for a single monitor.
    Box WorkArea() const;
    void MovePointer(int x, int y) const;
    // Ends the server at once, as a crash would; the screen's own connection
    // goes first.
    void KillServer();

private:
    bool StartServer();
    bool StartWeston();
    bool NameMonitors();
    bool StartWindowManager();
    bool StartPanel();

    Desktop desktop_;
    pid_t server_ = -1, windowManager_ = -1, panel_ = -1;
    std::string name_;
    std::string home_;
    Display *display_ = nullptr;
};

// The pelmark binary with these arguments (and variables added to its
// environment) on the screen; its standard error goes to errorLog when one is
// named.
class Viewer {
public:
    Viewer(const VirtualScreen &screen, const std::vector<std::string> &args,
           const std::vector<std::string> &environment = {}, const std::string &errorLog = "");
    ~Viewer();
    Viewer(const Viewer &) = delete;
    Viewer &operator=(const Viewer &) = delete;

    pid_t Pid() const { return pid_; }
    bool Running();
    // Waits for the end, and for the window manager to let go of the viewer's
    // windows: a viewer started before then may be given the same window ids,
    // which some (openbox) take for the old windows and place where those
    // were. The exit status, or -1 when it did not end normally in time.
    int WaitForExit(double seconds = kTimeout);

private:
    const VirtualScreen &screen_;
    pid_t pid_ = -1;
    int status_ = -1;
};

std::string StringProperty(Display *dpy, Window w, const char *name);
std::vector<long> LongProperty(Display *dpy, Window w, const char *name);
Atom AtomNamed(Display *dpy, const char *name);
Box RootBox(Display *dpy, Window w);
bool Viewable(Display *dpy, Window w);
bool OverrideRedirect(Display *dpy, Window w);

// A viewable window of the process that satisfies the test, or None.
Window FindWindowOf(Display *dpy, pid_t pid, const std::function<bool(Window)> &test);
Window WaitForWindowOf(Display *dpy, pid_t pid, const std::function<bool(Window)> &test);

// The colours the screen shows in the box, 0x00RRGGBB, top row first, whatever
// its visual.
std::vector<uint32_t> ScreenPixels(Display *dpy, const Box &box);

// Whether the window has the keyboard focus. Keys typed before the viewer's
// frame has it are lost.
bool HasKeyboard(Display *dpy, Window w);

// Input through XTest.
void Key(Display *dpy, unsigned long keysym, bool press);
void TypeKey(Display *dpy, unsigned long keysym);
void Click(Display *dpy, int x, int y);

// A picture as 0x00RRGGBB, top row first, and as a 24-bit BMP file.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int yFromTop) const { return pixels[size_t(yFromTop) * size_t(width) + size_t(x)]; }
};
Picture MakePicture(int width, int height, int seed);
bool WriteBmp(const std::string &path, const Picture &picture);
std::string ReadFile(const std::string &path);

// A temporary folder, removed with its files.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string &Path() const { return path_; }

private:
    std::string path_;
};

std::string FileUri(const std::string &path);

// A drag source that speaks XDND version 5 as toolkits do: it owns
// XdndSelection, lists its types and actions on its own window, and answers
// SelectionRequest for text/uri-list (in INCR chunks when asked).
class DragSource {
public:
    explicit DragSource(const std::string &displayName);
    ~DragSource();
    DragSource(const DragSource &) = delete;
    DragSource &operator=(const DragSource &) = delete;

    Display *display() const { return dpy_; }
    Window window() const { return window_; }

    // What the drag offers; answer false makes a source that never sends the data.
    void Offer(const std::string &uriList, const std::vector<std::string> &actions, bool incr = false,
               bool answer = true);

    struct Reply {
        bool arrived = false;
        bool accepted = false;
        std::string action;   // the atom's name, "" for None
    };
    // typesInline: the three types in the message itself, text/uri-list last;
    // otherwise the target is sent to XdndTypeList.
    void Enter(Window target, bool typesInline = false);
    Reply Position(Window target, int rootX, int rootY, const std::string &action);
    Reply Drop(Window target);
    void Leave(Window target);
    void Send(Window target, const char *type, long l0, long l1, long l2, long l3, long l4);
    // Serves requests for a while (or until a reply of the type arrives).
    Reply Pump(const char *replyType, double seconds);

    bool deleteRequested = false;
    int dataRequests = 0;
    // INCR chunks: their size, and a pause before each when above 0 (served by Pump).
    size_t chunkBytes = 65536;
    double chunkPause = 0;

private:
    void Serve(const XEvent &e);
    void SendChunk();

    Display *dpy_ = nullptr;
    Window window_ = None;
    std::string data_;
    bool incr_ = false, answer_ = true;
    Window incrRequestor_ = None;
    Atom incrProperty_ = None;
    size_t incrOffset_ = 0;
    bool incrDone_ = true;
    bool chunkWanted_ = false;
    std::chrono::steady_clock::time_point chunkDue_{};
};

}  // namespace x11test

#endif
