/*
 * Brings up an X server for a test, adds a window manager and a panel where the desktop entry asks
 * for them, launches the program under test there and drives it with synthetic input and drags.
 * VirtualScreen must be up before a Viewer or DragSource uses its display name. Child processes
 * all go through Spawn, and readiness is judged by polling with WaitFor, mostly on window
 * properties read through LongProperty. X errors are swallowed process-wide, so code here learns
 * of a vanished window from a zero return or an empty property. DragSource has its own connection
 * and answers requests only while Pump runs.
 */
#include "x11_test_support.h"

#include "../support/bmp_file.h"
#include "root_colours.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace x11test {

namespace {

using Clock = std::chrono::steady_clock;

// Deadlines use the steady clock, so a change of the system time can neither cut a wait short nor
// stretch it. Fractions of a second survive the conversion.
Clock::time_point After(double seconds)
{
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Starts argv[0], looked up on PATH, and returns its pid to the parent, or a negative number if
// the fork fails. A failed exec is not reported here: the child exits with 127, which is seen only
// when it is waited for. Entries of env are "NAME=value" and are added to the inherited
// environment, a later entry replacing an earlier one of the same name.
pid_t Spawn(const std::vector<std::string> &argv, const std::vector<std::string> &env, int keepFd = -1,
            const std::string &errorLog = "")
{
    pid_t pid = fork();
    // The parent, or a failed fork, leaves here; everything below runs in the child alone.
    if (pid != 0)
        return pid;
    setsid();   // no controlling terminal
    for (const std::string &e : env)
        putenv(strdup(e.c_str()));
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    // Output is discarded unless X11_TESTS_VERBOSE is set. X11_TESTS_LOG then brings back the
    // standard error of the tested binary only, appended so that successive runs share one log.
    if (!getenv("X11_TESTS_VERBOSE")) {
        dup2(null, 1);
        dup2(null, 2);
        if (const char *log = getenv("X11_TESTS_LOG"); log && argv[0] == PELMARK_BINARY) {
            int fd = open(log, O_WRONLY | O_APPEND | O_CREAT, 0644);
            dup2(fd, 2);
        }
    }
    // Comes after the redirections above, so a log named by the caller wins over both environment
    // variables. Truncating means the file holds this run alone.
    if (!errorLog.empty())
        dup2(open(errorLog.c_str(), O_WRONLY | O_TRUNC | O_CREAT, 0644), 2);
    // Drops the inherited descriptors from 3 to 1023, such as X connections and the read end of
    // the display pipe. keepFd is spared because a server has to write its display number to it.
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd)
            close(fd);
    // The pointers refer to the strings in argv, which stay alive until exec replaces the process.
    // execvp needs the null at the end.
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only if exec failed. _exit skips the exit handlers and stdio buffers copied from the
    // parent, which would otherwise run or be flushed twice.
    _exit(127);
}

// Ends a child and reaps it, so that no zombie is left. It asks with SIGTERM, polls for up to five
// seconds, then kills and waits without a limit.
void Stop(pid_t pid)
{
    // A pid of 0 or below would make kill address a whole process group, or every process it may
    // signal, so a child that was never started is skipped here.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    auto end = After(5);
    int status = 0;
    // Zero means still running. The loop ends when the child has been reaped, and also on -1, when
    // there is no such child to wait for.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Replaces Xlib's default handler, which ends the process on any protocol error. Windows can
// disappear between being listed and being queried, and such a call should simply fail.
int IgnoreErrors(Display *, XErrorEvent *) { return 0; }

// The first window at or below w, depth first, that satisfies the test, or None.
Window SearchTree(Display *dpy, Window w, const std::function<bool(Window)> &test)
{
    // The window itself is tested before its children, so a match on a parent hides any match
    // inside it. A test that returns false for every window turns the search into a visit of the
    // whole tree, which WorkArea makes use of.
    if (test(w))
        return w;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    // Fails when the window has gone since its parent was listed; that branch then counts as
    // holding no match.
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n))
        return None;
    Window found = None;
    for (unsigned i = 0; i < n && !found; ++i)
        found = SearchTree(dpy, children[i], test);
    if (children)
        XFree(children);
    return found;
}

}  // namespace

// Polls every 20 milliseconds and returns true as soon as the condition holds. The condition is
// tested before the clock, so it runs at least once even with a limit of zero, and a slow
// condition can overrun the limit.
bool WaitFor(const std::function<bool()> &condition, double seconds)
{
    auto end = After(seconds);
    for (;;) {
        if (condition())
            return true;
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The list is built on the first call and lives to the end of the program, so references to its
// entries stay valid. Monitors are {x, y, width, height} in root coordinates, and the first one is
// where the panel goes. The number after the window manager is the height kept for a bar at the
// bottom; for i3 that is its own bar, which StartPanel does not start.
const std::vector<Desktop> &Desktops()
{
    static const std::vector<Desktop> desktops = {
        {"NoWindowManager", Server::Xvfb, 24, {{0, 0, 1024, 768}}, nullptr, 0},
        {"Openbox", Server::Xvfb, 24, {{0, 0, 1024, 768}}, "openbox", 0},
        {"BottomPanel", Server::Xvfb, 24, {{0, 0, 1024, 768}}, nullptr, 40},
        {"OpenboxWithBottomPanel", Server::Xvfb, 24, {{0, 0, 1024, 768}}, "openbox", 40},
        {"Icewm", Server::Xvfb, 24, {{0, 0, 1024, 768}}, "icewm", 0, true},
        {"TwoMonitorsOpenbox", Server::XorgXinerama, 24, {{0, 0, 1024, 768}, {1024, 0, 1280, 1024}}, "openbox", 0},
        {"TwoRandrMonitorsBottomPanel", Server::XorgRandr, 24, {{0, 0, 1024, 768}, {1024, 0, 1280, 1024}}, nullptr, 40},
        {"EightBitOpenbox", Server::Xvfb, 8, {{0, 0, 1024, 768}}, "openbox", 0},
        {"SixteenBit", Server::Xvfb, 16, {{0, 0, 1024, 768}}, nullptr, 0},
        {"I3WithBar", Server::Xvfb, 24, {{0, 0, 1024, 768}}, "i3", 20},
        {"BspwmBorder", Server::Xvfb, 24, {{0, 0, 1024, 768}}, "bspwm", 0},
        {"AwesomeTitleBar", Server::Xvfb, 24, {{0, 0, 1024, 768}}, "awesome", 0},
        {"HerbstluftwmTitleBar", Server::Xvfb, 24, {{0, 0, 1024, 768}}, "herbstluftwm", 0},
    };
    return desktops;
}

namespace {

// The display number a server writes to its -displayfd pipe, as ":N", or "".
std::string ReadDisplayName(int fd)
{
    // Reads byte by byte up to the newline, so "99\n" becomes ":99". The newline is required:
    // digits without one may be only part of the number and give "".
    std::string number;
    pollfd p{fd, POLLIN, 0};
    auto end = After(kTimeout);
    while (Clock::now() < end && number.find('\n') == std::string::npos) {
        // The short poll brings the loop back to its deadline check ten times a second when the
        // server stays silent.
        if (poll(&p, 1, 100) <= 0)
            continue;
        char c;
        // End of file means the write ends are all closed, as when the server died before naming a
        // display. This works only because StartServer closes its own write end first.
        if (read(fd, &c, 1) != 1)
            break;
        number += c;
    }
    if (number.find('\n') == std::string::npos)
        return "";
    return std::string(":").append(number, 0, number.find('\n'));
}

// The smallest box around the monitors.
Monitor Bounds(const std::vector<Monitor> &monitors)
{
    // Needs at least one monitor. For {0, 0, 1024, 768} and {1024, 0, 1280, 1024} the edges come
    // to 0, 0, 2304 and 1024, so the box is {0, 0, 2304, 1024}.
    int left = monitors[0].x, top = monitors[0].y, right = left + monitors[0].width, bottom = top + monitors[0].height;
    for (const Monitor &m : monitors) {
        left = std::min(left, m.x);
        top = std::min(top, m.y);
        right = std::max(right, m.x + m.width);
        bottom = std::max(bottom, m.y + m.height);
    }
    return Monitor{left, top, right - left, bottom - top};
}

// An Xorg configuration of dummy screens: one per monitor at its place, joined
// by Xinerama, or one around them all.
std::string XorgConfig(const Desktop &desktop)
{
    // With XorgRandr the server gets a single screen covering the bounds, which NameMonitors
    // divides later. Otherwise each monitor becomes a screen, and more than one turns Xinerama on
    // below.
    const std::vector<Monitor> screens =
        desktop.server == Server::XorgRandr ? std::vector<Monitor>{Bounds(desktop.monitors)} : desktop.monitors;
    std::ostringstream c;
    c << "Section \"ServerFlags\"\n"
         "  Option \"AutoAddDevices\" \"false\"\n"
         "  Option \"AutoEnableDevices\" \"false\"\n"
         "  Option \"AutoAddGPU\" \"false\"\n"
         "  Option \"DontVTSwitch\" \"true\"\n"
      << "  Option \"Xinerama\" \"" << (screens.size() > 1 ? "true" : "false") << "\"\n"
      << "EndSection\n";
    // Collected apart from the other sections because the loop adds to both at once, while the
    // layout has to come out as one section at the end.
    std::ostringstream layout;
    layout << "Section \"ServerLayout\"\n  Identifier \"layout\"\n";
    for (size_t i = 0; i < screens.size(); ++i) {
        const Monitor &m = screens[i];
        // Totals include the blanking. For 1024x768 they are 1328 and 798, and 1328 * 798 * 60 /
        // 1000 is 63584, written as a pixel clock of 63.584 MHz for 60 frames a second. The sync
        // pulse starts and ends at 1072 and 1176 across, 771 and 775 down, inside those totals.
        const int htotal = m.width + 304, vtotal = m.height + 30;
        // VideoRam is in KiB: four bytes a pixel and 1024 to spare, so 1024x768 gets 3072 + 1024 =
        // 4096.
        c << "Section \"Device\"\n  Identifier \"card" << i << "\"\n  Driver \"dummy\"\n  VideoRam "
          << (m.width * m.height * 4 / 1024 + 1024) << "\nEndSection\n"
          << "Section \"Monitor\"\n  Identifier \"monitor" << i << "\"\n  HorizSync 5.0 - 1000.0\n"
          << "  VertRefresh 5.0 - 200.0\n  Modeline \"mode" << i << "\" " << (htotal * vtotal * 60 / 1000) / 1000.0
          << " " << m.width << " " << m.width + 48 << " " << m.width + 152 << " " << htotal << " " << m.height << " "
          << m.height + 3 << " " << m.height + 7 << " " << vtotal << "\nEndSection\n"
          << "Section \"Screen\"\n  Identifier \"screen" << i << "\"\n  Device \"card" << i << "\"\n  Monitor \"monitor"
          << i << "\"\n  DefaultDepth " << desktop.depth << "\n  SubSection \"Display\"\n    Depth " << desktop.depth
          << "\n    Modes \"mode" << i << "\"\n    Virtual " << m.width << " " << m.height
          << "\n  EndSubSection\nEndSection\n";
        layout << "  Screen " << i << " \"screen" << i << "\" " << m.x << " " << m.y << "\n";
    }
    layout << "EndSection\n";
    return c.str() + layout.str();
}

// The window a window manager names as its own through the EWMH check, or None.
Window SupportingWindow(Display *dpy)
{
    std::vector<long> check = LongProperty(dpy, DefaultRootWindow(dpy), "_NET_SUPPORTING_WM_CHECK");
    if (check.empty())
        return None;
    // The named window must carry the same property pointing to itself. A root property left
    // behind by a window manager that has ended names a dead window, which reads as empty and is
    // turned down.
    std::vector<long> self = LongProperty(dpy, Window(check[0]), "_NET_SUPPORTING_WM_CHECK");
    return !self.empty() && self[0] == check[0] ? Window(check[0]) : None;
}

// A viewable dock window that reserves space, as a panel does once it is up.
bool StrutShown(Display *dpy)
{
    // Waiting for the window to be viewable matters because a panel may set its strut before it is
    // mapped. A full strut has 12 values; a shorter one does not count.
    return SearchTree(dpy, DefaultRootWindow(dpy), [&](Window w) {
        return Viewable(dpy, w) && LongProperty(dpy, w, "_NET_WM_STRUT_PARTIAL").size() >= 12;
    }) != None;
}

// The work area the window manager publishes for its current desktop.
bool PublishedWorkArea(Display *dpy, Box *area)
{
    std::vector<long> areas = LongProperty(dpy, DefaultRootWindow(dpy), "_NET_WORKAREA");
    std::vector<long> current = LongProperty(dpy, DefaultRootWindow(dpy), "_NET_CURRENT_DESKTOP");
    // The property holds four numbers per desktop. With desktop 1 current, at least 8 are needed
    // and those at 4 to 7 are used. A missing current desktop is taken as desktop 0.
    const size_t i = current.empty() ? 0 : size_t(current[0]);
    // Too few numbers for that desktop leaves *area untouched, so callers must look at the result
    // before using it.
    if (areas.size() < 4 * (i + 1))
        return false;
    *area = Box{int(areas[4 * i]), int(areas[4 * i + 1]), int(areas[4 * i + 2]), int(areas[4 * i + 3])};
    return true;
}

}  // namespace

// Runs the steps in the order they depend on each other: folder, server, connection, monitors,
// window manager, panel. A failure at any step leaves display_ null, and the destructor still
// stops whatever had been started.
VirtualScreen::VirtualScreen(const Desktop &desktop) : desktop_(desktop)
{
    // The handler belongs to the whole process, not to one connection, so it also covers
    // DragSource and any other display opened later.
    XSetErrorHandler(IgnoreErrors);
    char dir[] = "/tmp/x11-desktop-XXXXXX";
    if (!mkdtemp(dir))
        return;
    home_ = dir;
    if (!StartServer())
        return;
    display_ = XOpenDisplay(name_.c_str());
    if (!display_)
        return;
    // Xwayland without a pointer of the compositor's (weston's headless one has
    // none) dies when the pointer is warped.
    const Monitor &first = desktop_.monitors.front();
    // Centres the pointer on the first monitor, at 512, 384 for 1024x768, so that WorkArea, which
    // goes by the pointer, begins with that monitor.
    if (desktop_.server != Server::Weston)
        MovePointer(first.x + first.width / 2, first.y + first.height / 2);
    // Monitors are named before the window manager starts, so it finds the final layout. The panel
    // comes last because its readiness is judged by the work area the window manager publishes.
    if ((desktop_.server == Server::XorgRandr && !NameMonitors()) || !StartWindowManager() || !StartPanel()) {
        XCloseDisplay(display_);
        display_ = nullptr;
    }
}

// Starts the server and fills name_ with its display. Xvfb and Xorg choose a free display number
// and report it through the pipe, so parallel runs do not have to agree on one.
bool VirtualScreen::StartServer()
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    // Weston names its display in a log, so the pipe is not needed and both ends are closed here.
    if (desktop_.server == Server::Weston) {
        close(fds[0]);
        close(fds[1]);
        return StartWeston();
    }
    // Xvfb gets only the first monitor. A negative visualClass leaves the choice of visual to the
    // server.
    if (desktop_.server == Server::Xvfb) {
        const Monitor &m = desktop_.monitors.front();
        std::vector<std::string> argv{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                      std::to_string(m.width) + "x" + std::to_string(m.height) + "x" +
                                          std::to_string(desktop_.depth),
                                      "-nolisten", "tcp", "-noreset"};
        if (desktop_.visualClass >= 0)
            argv.insert(argv.end(), {"-cc", std::to_string(desktop_.visualClass)});
        server_ = Spawn(argv, {}, fds[1]);
    } else {
        const std::string config = home_ + "/xorg.conf";
        std::ofstream(config) << XorgConfig(desktop_);
        // Shares the console instead of taking a terminal of its own.
        server_ = Spawn({"Xorg", "-displayfd", std::to_string(fds[1]), "-config", config, "-configdir",
                         home_ + "/none", "-logfile", home_ + "/Xorg.log", "-nolisten", "tcp", "-noreset",
                         "-novtswitch", "-sharevts", "-keeptty"},
                        {}, fds[1]);
    }
    // Must come before the read: while this copy of the write end is open, a server that dies
    // would not produce an end of file, and the read would last until its timeout.
    close(fds[1]);
    name_ = ReadDisplayName(fds[0]);
    close(fds[0]);
    return !name_.empty();
}

// Weston starts Xwayland once an X client connects, on a display it names in
// its log.
bool VirtualScreen::StartWeston()
{
    // The runtime folder holds Weston's socket and is open to its owner alone. Being inside home_,
    // it is removed with everything else.
    const std::string runtime = home_ + "/runtime", log = home_ + "/weston.log";
    if (mkdir(runtime.c_str(), 0700) != 0)
        return false;
    const Monitor &m = desktop_.monitors.front();
    server_ = Spawn({"weston", "--backend=headless-backend.so", "--xwayland", "--no-config", "--socket=x11-tests",
                     "--width=" + std::to_string(m.width), "--height=" + std::to_string(m.height), "--log=" + log},
                    {"XDG_RUNTIME_DIR=" + runtime, "HOME=" + home_});
    const std::string listening = "xserver listening on display ";
    // The log may not exist at first, which ReadFile gives as an empty text, so the wait simply
    // goes on.
    return WaitFor([&] {
        const std::string text = ReadFile(log);
        const size_t at = text.find(listening);
        // Without the newline the name might be only half written. A line ending in "display :1"
        // gives ":1" once it is complete.
        if (at == std::string::npos || text.find('\n', at) == std::string::npos)
            return false;
        name_ = text.substr(at + listening.size(), text.find('\n', at) - at - listening.size());
        return true;
    });
}

// Names the monitors through RandR: the first takes the screen's one output
// (and with it the place of the output's own monitor), the others none.
bool VirtualScreen::NameMonitors()
{
    Window root = DefaultRootWindow(display_);
    XRRScreenResources *resources = XRRGetScreenResources(display_, root);
    if (!resources || resources->noutput < 1) {
        if (resources)
            XRRFreeScreenResources(resources);
        return false;
    }
    for (size_t i = 0; i < desktop_.monitors.size(); ++i) {
        const Monitor &m = desktop_.monitors[i];
        // The count is the number of outputs the monitor holds, so only the first has an outputs
        // array to fill in below.
        XRRMonitorInfo *info = XRRAllocateMonitor(display_, i == 0 ? 1 : 0);
        info->name = AtomNamed(display_, ("monitor" + std::to_string(i)).c_str());
        info->x = m.x;
        info->y = m.y;
        info->width = m.width;
        info->height = m.height;
        // Physical size in millimetres, rounded down: 1024 * 254 / 960 gives 270.
        info->mwidth = m.width * 254 / 960;   // 96 dots an inch
        info->mheight = m.height * 254 / 960;
        if (i == 0)
            info->outputs[0] = resources->outputs[0];
        XRRSetMonitor(display_, root, info);
        XRRFreeMonitors(info);
    }
    XRRFreeScreenResources(resources);
    int count = 0;
    // Errors from XRRSetMonitor are swallowed by IgnoreErrors, so success is judged by asking the
    // server for its active monitors and comparing the count. The request also waits until the
    // server has handled the earlier ones.
    XRRMonitorInfo *list = XRRGetMonitors(display_, root, True, &count);
    if (list)
        XRRFreeMonitors(list);
    return count == int(desktop_.monitors.size());
}

// Starts the desktop's window manager and returns once it is ready to manage windows; a test
// window mapped earlier could be left without its frame. Readiness is a file touched by a start-up
// command for some, and published properties for the others. A desktop without one succeeds at
// once.
bool VirtualScreen::StartWindowManager()
{
    if (!desktop_.windowManager)
        return true;
    // Nothing is spawned here, since the process already running as the server provides the window
    // manager; only its check window is awaited.
    if (desktop_.server == Server::Weston)
        return WaitFor([&] { return SupportingWindow(display_) != None; });
    const std::string wm = desktop_.windowManager;
    const std::string ready = home_ + "/ready";
    std::vector<std::string> argv{wm};
    if (wm == "openbox") {   // runs its start-up command once it manages windows
        argv.insert(argv.end(), {"--sm-disable", "--startup", "touch " + ready});
    } else if (wm == "i3") {
        // Its bar along the bottom, which it puts in a container of its own,
        // out of the client list, and publishes no work area for.
        const std::string config = home_ + "/i3.conf";
        std::ofstream(config) << "# i3 config file (v4)\n"
                                 "font pango:DejaVu Sans Mono 8\n"
                                 "bar {\n"
                                 "    position bottom\n"
                                 "    status_command while :; do echo bar; sleep 60; done\n"
                                 "}\n";
        argv.insert(argv.end(), {"-c", config});
    } else if (wm == "bspwm") {
        // A border of two pixels on each window, which bspwm sets on the
        // window itself; it runs its start-up script once it manages windows.
        const std::string folder = home_ + "/.config/bspwm", script = folder + "/bspwmrc";
        std::filesystem::create_directories(folder);
        std::ofstream(script) << "#!/bin/sh\n"
                                 "bspc monitor -d one\n"
                                 "bspc config border_width 2\n"
                                 "touch '" << ready << "'\n";
        // The script is run as a program, so it needs the execute permission that a newly written
        // file lacks.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    } else if (wm == "herbstluftwm") {
        // Debian's own settings, which float a window of fixed size and give it
        // a title bar and border; then the same start-up command.
        const std::string folder = home_ + "/.config/herbstluftwm", script = folder + "/autostart";
        std::filesystem::create_directories(folder);
        std::ofstream(script) << "#!/bin/sh\n"
                                 "/etc/xdg/herbstluftwm/autostart\n"
                                 "touch '" << ready << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    // HOME and XDG_CONFIG_HOME lead into the temporary folder, so the scripts written above are
    // found and the user's own settings are not.
    windowManager_ = Spawn(argv, {"DISPLAY=" + name_, "HOME=" + home_, "XDG_CONFIG_HOME=" + home_ + "/.config"});
    // Others are running once they name themselves and publish the work area
    // that their own task bar leaves.
    return WaitFor([&] {
        Box area;
        if (wm == "openbox" || wm == "bspwm" || wm == "herbstluftwm")
            return access(ready.c_str(), F_OK) == 0;
        if (wm == "i3" || wm == "awesome")   // with its bar, which it publishes no work area for
            return SupportingWindow(display_) != None && StrutShown(display_);
        // A work area as high as the monitor would mean the task bar has not been counted yet, so
        // the height has to be smaller.
        return SupportingWindow(display_) != None && PublishedWorkArea(display_, &area) &&
               area.height < desktop_.monitors[0].height;
    });
}

// Puts a bar of panelHeight at the bottom of the first monitor: a bare dock window where there is
// no window manager, tint2 otherwise. i3 is passed over because its own configuration already asks
// for a bar.
bool VirtualScreen::StartPanel()
{
    if (!desktop_.panelHeight || (desktop_.windowManager && std::string(desktop_.windowManager) == "i3"))
        return true;
    if (!desktop_.windowManager) {
        const Monitor &m = desktop_.monitors.front();
        XSetWindowAttributes a{};
        a.override_redirect = True;
        // Made on this object's own connection, so the dock lasts until display_ is closed.
        Window dock = XCreateWindow(display_, DefaultRootWindow(display_), m.x, m.y + m.height - desktop_.panelHeight,
                                    unsigned(m.width), unsigned(desktop_.panelHeight), 0, CopyFromParent, InputOutput,
                                    CopyFromParent, CWOverrideRedirect, &a);
        const long screenHeight = DisplayHeight(display_, DefaultScreen(display_));
        // Struts count from the edge of the whole screen, not of the monitor. On a screen 1024
        // high with a first monitor of 768 and a panel of 40, the bottom strut is 1024 - 768 + 40
        // = 296, spanning columns 0 to 1023. Xlib takes 32-bit properties as an array of long,
        // whatever the size of a long.
        long strut[12] = {0, 0, 0, screenHeight - (m.y + m.height) + desktop_.panelHeight, 0, 0, 0, 0, 0, 0, m.x,
                          m.x + m.width - 1};
        XChangeProperty(display_, dock, AtomNamed(display_, "_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<unsigned char *>(strut), 12);
        Atom type = AtomNamed(display_, "_NET_WM_WINDOW_TYPE_DOCK");
        XChangeProperty(display_, dock, AtomNamed(display_, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char *>(&type), 1);
        XMapWindow(display_, dock);
        // Waits until the server has created and mapped the dock, so that other connections see it
        // as soon as this returns.
        XSync(display_, False);
        return true;
    }
    const std::string config = home_ + "/tint2rc";
    std::ofstream(config) << "panel_items = T\n"
                             "panel_position = bottom center horizontal\n"
                             "panel_size = 100% "
                          << desktop_.panelHeight
                          << "\n"
                             "panel_monitor = 1\n"
                             "panel_layer = top\n"
                             "panel_dock = 0\n"
                             "strut_policy = follow_size\n"
                             "autohide = 0\n"
                             "wm_menu = 0\n";
    panel_ = Spawn({"tint2", "-c", config}, {"DISPLAY=" + name_, "HOME=" + home_});
    // Up once its strut is shown and a window manager has taken it out of the work area.
    return WaitFor([&] {
        Box area;
        // On a 768 high monitor with a panel of 40 the published area has to end at 728 or above.
        // A viewable strut alone could still go with the old work area.
        return StrutShown(display_) &&
               (!desktop_.windowManager ||
                (PublishedWorkArea(display_, &area) && area.y + area.height <= desktop_.monitors[0].height -
                                                                                   desktop_.panelHeight));
    });
}

// The connection goes first, then the clients and last the server they depend on. The folder is
// removed only after they have all ended, since they may still be writing logs there. Errors in
// removing it are dropped.
VirtualScreen::~VirtualScreen()
{
    if (display_)
        XCloseDisplay(display_);
    Stop(panel_);
    Stop(windowManager_);
    Stop(server_);
    if (!home_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }
}

// Works out the free part of the monitor under the pointer, starting from its full box and
// narrowing it by each source of limits. Sources may describe the same bar, so edges are combined
// with min and max and nothing is subtracted twice.
Box VirtualScreen::WorkArea() const
{
    Window root = None, child = None;
    int px = 0, py = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &px, &py, &wx, &wy, &mask);
    // Stays at the first monitor if the pointer is in none of them, as in a corner of the screen
    // that the monitors leave uncovered.
    size_t index = 0;
    for (size_t i = 0; i < desktop_.monitors.size(); ++i) {
        const Monitor &m = desktop_.monitors[i];
        if (px >= m.x && px < m.x + m.width && py >= m.y && py < m.y + m.height)
            index = i;
    }
    const Monitor &m = desktop_.monitors[index];
    int left = m.x, top = m.y, right = m.x + m.width, bottom = m.y + m.height;
    Box published;
    // The published area is one rectangle for the whole desktop, so it says nothing about a single
    // monitor when there are several.
    if (desktop_.monitors.size() == 1 && PublishedWorkArea(display_, &published)) {
        left = std::max(left, published.x);
        top = std::max(top, published.y);
        right = std::min(right, published.x + published.width);
        bottom = std::min(bottom, published.y + published.height);
    }
    if (index == 0 && desktop_.panelHeight)
        bottom = std::min(bottom, m.y + m.height - desktop_.panelHeight);
    // Docks' struts, for a bar the window manager publishes no work area for
    // (awesome's): left, right, top, bottom, then each one's first and last
    // row or column.
    const int screenWidth = DisplayWidth(display_, DefaultScreen(display_)),
              screenHeight = DisplayHeight(display_, DefaultScreen(display_));
    // The search is used only to visit every window: the callback narrows the edges and returns
    // false each time, so that it never stops early.
    SearchTree(display_, DefaultRootWindow(display_), [&](Window w) {
        const std::vector<long> s = LongProperty(display_, w, "_NET_WM_STRUT_PARTIAL");
        if (s.size() < 12 || !Viewable(display_, w))
            return false;
        // Both ends of a strut's span are inclusive. A span from 0 to 1023 misses a monitor
        // starting at column 1024, because 1023 >= 1024 is false, so a panel on the first monitor
        // leaves the second one whole.
        const auto along = [](long first, long last, int start, int length) {
            return first < start + length && last >= start;
        };
        if (s[0] > 0 && along(s[4], s[5], m.y, m.height))
            left = std::max(left, int(s[0]));
        if (s[1] > 0 && along(s[6], s[7], m.y, m.height))
            right = std::min(right, screenWidth - int(s[1]));
        if (s[2] > 0 && along(s[8], s[9], m.x, m.width))
            top = std::max(top, int(s[2]));
        // Turns the distance from the screen's edge into a coordinate: 1024 - 296 = 728, which is
        // the top of a 40 pixel panel on a 768 high monitor.
        if (s[3] > 0 && along(s[10], s[11], m.x, m.width))
            bottom = std::min(bottom, screenHeight - int(s[3]));
        return false;
    });
    return Box{left, top, right - left, bottom - top};
}

void VirtualScreen::MovePointer(int x, int y) const
{
    XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, x, y);
    // Waits for the server to carry out the move, so that a window opened right afterwards finds
    // the pointer in its new place.
    XSync(display_, False);
}

// Ends the server abruptly, to see how a running client takes the loss of its display. Afterwards
// display_ is null, so nothing that needs the connection may be called.
void VirtualScreen::KillServer()
{
    // Closed before the kill, because Xlib ends the whole process when it finds that a connection
    // it uses has been lost.
    if (display_)
        XCloseDisplay(display_);
    display_ = nullptr;
    if (server_ > 0) {
        kill(server_, SIGKILL);
        waitpid(server_, nullptr, 0);
    }
    // The process has been reaped and its pid may be given to another, so the destructor must not
    // signal it again.
    server_ = -1;
}

// Launches the tested binary on the screen's display and returns at once; callers wait for its
// window or its exit themselves.
Viewer::Viewer(const VirtualScreen &screen, const std::vector<std::string> &args,
               const std::vector<std::string> &environment, const std::string &errorLog)
    : screen_(screen)
{
    std::vector<std::string> argv{PELMARK_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env{"DISPLAY=" + screen.Name()};
    // The caller's entries come after DISPLAY and can therefore replace it.
    env.insert(env.end(), environment.begin(), environment.end());
    pid_ = Spawn(argv, env, -1, errorLog);
}

Viewer::~Viewer()
{
    // Running is asked first because it reaps a finished process, after which the pid must no
    // longer be signalled.
    if (Running())
        Stop(pid_);
}

// Checks without blocking, and collects the exit status on the first call after the process has
// ended. A status_ of -1 stands for not collected yet, so later calls do not wait on a pid that
// has been reaped.
bool Viewer::Running()
{
    if (pid_ <= 0 || status_ != -1)
        return false;
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0)
        return true;
    // Exit codes lie between 0 and 255, so 1000 can mark an end by a signal without clashing with
    // one.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
    return false;
}

namespace {

// Whether every client the window manager lists still exists.
bool ClientListCurrent(Display *dpy)
{
    for (long client : LongProperty(dpy, DefaultRootWindow(dpy), "_NET_CLIENT_LIST")) {
        XWindowAttributes attributes;
        // Asking for a destroyed window fails and returns zero, since IgnoreErrors keeps the error
        // from ending the process.
        if (!XGetWindowAttributes(dpy, Window(client), &attributes))
            return false;
    }
    return true;
}

}  // namespace

// Returns the exit code, or -1 if the process is still running at the limit or was ended by a
// signal.
int Viewer::WaitForExit(double seconds)
{
    WaitFor([&] { return !Running(); }, seconds);
    // A window manager takes closed windows off its list a little later, and the next test could
    // otherwise meet one of them. This second wait has its own limit, so the call can take twice
    // the given seconds. With no list published it passes at once.
    if (status_ != -1 && screen_.Ready())
        WaitFor([&] { return ClientListCurrent(screen_.display()); }, seconds);
    return status_ == 1000 ? -1 : status_;
}

// Creates the atom if the server does not have it yet, so a name can be used before any other
// client has mentioned it.
Atom AtomNamed(Display *dpy, const char *name) { return XInternAtom(dpy, name, False); }

std::string StringProperty(Display *dpy, Window w, const char *name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::string value;
    // The length is given in units of four bytes, so up to 262144 bytes are read and anything
    // beyond is cut off. Any type is accepted, but the format must be 8; a missing property,
    // another format or a vanished window gives an empty string.
    if (XGetWindowProperty(dpy, w, AtomNamed(dpy, name), 0, 65536, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 8)
        value.assign(reinterpret_cast<char *>(data), count);
    if (data)
        XFree(data);
    return value;
}

// The counterpart for 32-bit properties, up to 65536 values. An empty result covers a missing
// property, another format and a window that has gone, which is why callers check the size before
// indexing.
std::vector<long> LongProperty(Display *dpy, Window w, const char *name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::vector<long> value;
    if (XGetWindowProperty(dpy, w, AtomNamed(dpy, name), 0, 65536, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32)
        value.assign(reinterpret_cast<long *>(data), reinterpret_cast<long *>(data) + count);
    if (data)
        XFree(data);
    return value;
}

Box RootBox(Display *dpy, Window w)
{
    Box box;
    XWindowAttributes a;
    Window child;
    // The position in the attributes is relative to the parent, which may be a window manager's
    // frame, so the origin is translated to the root. The size is that of the window without its
    // border.
    if (XGetWindowAttributes(dpy, w, &a) &&
        XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &box.x, &box.y, &child)) {
        box.width = a.width;
        box.height = a.height;
    }
    return box;
}

bool Viewable(Display *dpy, Window w)
{
    XWindowAttributes a;
    // A window that is mapped inside an unmapped parent is not viewable and does not count.
    return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
}

bool OverrideRedirect(Display *dpy, Window w)
{
    XWindowAttributes a;
    return XGetWindowAttributes(dpy, w, &a) && a.override_redirect;
}

// Depends on the program setting _NET_WM_PID on its windows. The caller's test runs last, so it
// only sees viewable windows of that process.
Window FindWindowOf(Display *dpy, pid_t pid, const std::function<bool(Window)> &test)
{
    return SearchTree(dpy, DefaultRootWindow(dpy), [&](Window w) {
        std::vector<long> p = LongProperty(dpy, w, "_NET_WM_PID");
        return !p.empty() && p[0] == pid && Viewable(dpy, w) && test(w);
    });
}

Window WaitForWindowOf(Display *dpy, pid_t pid, const std::function<bool(Window)> &test)
{
    // The assignment inside the condition keeps the window from the successful try; after a
    // timeout the result is None.
    Window found = None;
    WaitFor([&] { return (found = FindWindowOf(dpy, pid, test)) != None; });
    return found;
}

std::vector<uint32_t> ScreenPixels(Display *dpy, const Box &box)
{
    return RootColours(dpy, box.x, box.y, box.width, box.height);
}

bool HasKeyboard(Display *dpy, Window w)
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    // Only focus on exactly this window counts, not focus on a child or on a frame around it.
    return focus == w;
}

// Sends one half of a key stroke through the XTest extension, so it goes to whichever window has
// the focus. The keysym only selects a key: a shifted symbol needs its modifier pressed by a
// separate call.
void Key(Display *dpy, unsigned long keysym, bool press)
{
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, keysym), press, CurrentTime);
    XSync(dpy, False);
}

void TypeKey(Display *dpy, unsigned long keysym)
{
    Key(dpy, keysym, true);
    Key(dpy, keysym, false);
}

// Moves the pointer there first, in root coordinates, and leaves it there after pressing and
// releasing the first button.
void Click(Display *dpy, int x, int y)
{
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XSync(dpy, False);
}

// Makes a pattern that is the same for each run and shifts with the seed, so pictures can be told
// apart by their pixels. Each channel wraps at 256. At x = 1, y = 0 with seed 1, red is 57, green
// 90 and blue 31, giving 0x395A1F.
Picture MakePicture(int width, int height, int seed)
{
    Picture p;
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.pixels.push_back(uint32_t(((x * 7 + seed * 50) & 0xFF) << 16 | ((y * 5 + seed * 90) & 0xFF) << 8 |
                                        ((x + y + seed * 30) & 0xFF)));
    return p;
}

bool WriteBmp(const std::string &path, const Picture &picture)
{
    pelmark_test::BmpFile file;
    file.width = picture.width;
    file.height = picture.height;
    file.xResolution = 2835;
    file.yResolution = 2835;
    file.pixels = pelmark_test::PackRows(picture.width, picture.height, 24, false,
                                         [&](int32_t x, int32_t y) {
                                             // Rows are handed over bottom first, so with a height
                                             // of 3 row 0 of the file takes row 2 of the picture.
                                             return picture.At(x, picture.height - 1 - y);
                                         });
    const std::vector<uint8_t> bytes = file.Bytes();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), (std::streamsize)bytes.size());
    return bool(out);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TempDir::TempDir()
{
    // mkdtemp writes the chosen name into this array, so it cannot be a constant. On failure path_
    // stays empty, and the destructor then removes nothing.
    char dir[] = "/tmp/x11-tests-XXXXXX";
    if (mkdtemp(dir))
        path_ = dir;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    if (!path_.empty())
        std::filesystem::remove_all(path_, ignored);
}

std::string FileUri(const std::string &path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // Unsigned, because isalnum does not accept negative values and the shift below has to give an
    // index from 0 to 15.
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri.push_back(char(c));
        } else {
            uri.push_back('%');
            uri.push_back(hex[c >> 4]);
            uri.push_back(hex[c & 15]);
        }
    }
    return uri;
}

// Opens a connection of its own, so the tested program deals with it as with any other client. The
// window is never mapped; it serves as the drag's source and owner of the selection.
DragSource::DragSource(const std::string &displayName)
{
    dpy_ = XOpenDisplay(displayName.c_str());
    if (!dpy_)
        return;
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.event_mask = PropertyChangeMask;
    window_ = XCreateWindow(dpy_, DefaultRootWindow(dpy_), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                            CopyFromParent, CWOverrideRedirect | CWEventMask, &a);
}

DragSource::~DragSource()
{
    if (dpy_)
        XCloseDisplay(dpy_);
}

// Sets out what a drag carries and must precede Enter. With incr the data goes in chunks; without
// answer a request for it is counted but gets no reply. The data is stored before the selection is
// claimed, since requests may follow from then on.
void DragSource::Offer(const std::string &uriList, const std::vector<std::string> &actions, bool incr, bool answer)
{
    data_ = uriList;
    incr_ = incr;
    answer_ = answer;
    std::vector<long> atoms;
    for (const std::string &a : actions)
        atoms.push_back(long(AtomNamed(dpy_, a.c_str())));
    XChangeProperty(dpy_, window_, AtomNamed(dpy_, "XdndActionList"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(atoms.data()), int(atoms.size()));
    // Serve supplies only text/uri-list; a request for one of the others is refused.
    long types[] = {long(AtomNamed(dpy_, "text/uri-list")), long(AtomNamed(dpy_, "UTF8_STRING")),
                    long(AtomNamed(dpy_, "text/plain")), long(AtomNamed(dpy_, "text/plain;charset=utf-8"))};
    XChangeProperty(dpy_, window_, AtomNamed(dpy_, "XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(types), 4);
    // Claiming the selection makes the server send conversion requests for it to this connection,
    // where Serve handles them.
    XSetSelectionOwner(dpy_, AtomNamed(dpy_, "XdndSelection"), window_, CurrentTime);
    XSync(dpy_, False);
}

void DragSource::Send(Window target, const char *type, long l0, long l1, long l2, long l3, long l4)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = AtomNamed(dpy_, type);
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    // With an empty event mask the message goes to the client that created the target window. The
    // flush sends it without waiting for a reply.
    XSendEvent(dpy_, target, False, NoEventMask, &e);
    XFlush(dpy_);
}

// The top byte of the second value is the protocol version, 5. Bit 0 tells the target to read the
// full list from XdndTypeList; without it the three types in the message are all it is told of,
// here with the URI list last.
void DragSource::Enter(Window target, bool typesInline)
{
    const long uriList = long(AtomNamed(dpy_, "text/uri-list")), utf8 = long(AtomNamed(dpy_, "UTF8_STRING")),
               plain = long(AtomNamed(dpy_, "text/plain"));
    if (typesInline)
        Send(target, "XdndEnter", long(window_), 5L << 24, utf8, plain, uriList);
    else
        Send(target, "XdndEnter", long(window_), (5L << 24) | 1, uriList, utf8, plain);
}

DragSource::Reply DragSource::Position(Window target, int rootX, int rootY, const std::string &action)
{
    // Root coordinates share one value, x in the upper half: 300, 200 gives 0x012C00C8. rootY must
    // fit in 16 bits without a sign, or it would spill into x.
    Send(target, "XdndPosition", long(window_), 0, long(rootX) << 16 | rootY, CurrentTime,
         long(AtomNamed(dpy_, action.c_str())));
    return Pump("XdndStatus", kTimeout);
}

// The target usually fetches the data between the drop and its answer, so the wait in Pump is also
// what serves that request.
DragSource::Reply DragSource::Drop(Window target)
{
    Send(target, "XdndDrop", long(window_), 0, CurrentTime, 0, 0);
    return Pump("XdndFinished", kTimeout);
}

// Calls off the drag; the protocol has no answer to this, so nothing is awaited.
void DragSource::Leave(Window target) { Send(target, "XdndLeave", long(window_), 0, 0, 0, 0); }

// Handles events until the wanted message arrives or the time is up, in which case the reply's
// arrived flag is not set. A null replyType matches nothing, so selection requests are simply
// served for the whole time.
DragSource::Reply DragSource::Pump(const char *replyType, double seconds)
{
    Reply reply;
    const Atom type = replyType ? AtomNamed(dpy_, replyType) : None;
    auto end = After(seconds);
    while (Clock::now() < end) {
        // Xlib may already have read events into its own queue, where poll would not notice them,
        // so the queue is emptied before sleeping.
        while (XPending(dpy_)) {
            XEvent e;
            XNextEvent(dpy_, &e);
            if (e.type == ClientMessage && type && e.xclient.message_type == type) {
                reply.arrived = true;
                // Bit 0 of the second value says whether the target accepts. The action is in the
                // fifth value of XdndStatus but in the third of XdndFinished.
                reply.accepted = e.xclient.data.l[1] & 1;
                Atom action = Atom(e.xclient.data.l[type == AtomNamed(dpy_, "XdndStatus") ? 4 : 2]);
                if (action) {
                    char *name = XGetAtomName(dpy_, action);
                    reply.action = name ? name : "";
                    if (name)
                        XFree(name);
                }
                return reply;
            }
            Serve(e);
        }
        // A delayed chunk is sent from here and not by sleeping in Serve, so other events are
        // still answered during the pause. The 20 millisecond poll below limits how late it can
        // be.
        if (chunkWanted_ && Clock::now() >= chunkDue_)
            SendChunk();
        pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
        poll(&p, 1, 20);
    }
    return reply;
}

// Writes the next part of the data for an incremental transfer. With 250 bytes and a chunkBytes of
// 100 the sizes are 100, 100, 50 and 0; the empty one tells the requestor that the data is
// complete.
void DragSource::SendChunk()
{
    chunkWanted_ = false;
    const size_t chunk = std::min(chunkBytes, data_.size() - incrOffset_);
    XChangeProperty(dpy_, incrRequestor_, incrProperty_, AtomNamed(dpy_, "text/uri-list"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(data_.data() + incrOffset_), int(chunk));
    incrOffset_ += chunk;
    // Set only by the empty chunk, so the deletion of that last property does not start another.
    incrDone_ = chunk == 0;
    XFlush(dpy_);
}

// Handles the two events that matter to a selection owner: a requestor deleting the transfer
// property, which asks for the next chunk, and a request to convert the selection. Others are
// ignored.
void DragSource::Serve(const XEvent &e)
{
    // Writing a chunk also raises a PropertyNotify, with the state for a new value, so the check
    // for a deletion keeps this from answering its own writes.
    if (e.type == PropertyNotify && e.xproperty.state == PropertyDelete && e.xproperty.window == incrRequestor_ &&
        e.xproperty.atom == incrProperty_ && !incrDone_) {
        if (chunkPause > 0) {
            chunkWanted_ = true;
            chunkDue_ = After(chunkPause);
        } else {
            SendChunk();
        }
        return;
    }
    if (e.type != SelectionRequest)
        return;
    const XSelectionRequestEvent &r = e.xselectionrequest;
    XEvent notify{};
    notify.xselection.type = SelectionNotify;
    notify.xselection.requestor = r.requestor;
    notify.xselection.selection = r.selection;
    notify.xselection.target = r.target;
    notify.xselection.time = r.time;
    // None means refused, and it stays that way for any target not supplied below, so the
    // requestor gets an answer in each case but the deliberate silence.
    notify.xselection.property = None;
    if (r.target == AtomNamed(dpy_, "DELETE")) {
        deleteRequested = true;
    } else if (r.target == AtomNamed(dpy_, "text/uri-list") && r.property != None) {
        // Counted before the check for silence, so a test can see that the data was asked for even
        // when it gets nothing.
        ++dataRequests;
        if (!answer_)
            return;
        if (incr_) {
            long size = long(data_.size());
            // Has to come before the INCR property is written, or its deletion, which starts the
            // first chunk, could be missed. Event masks are kept per client, so the requestor's
            // own selection of events is not changed.
            XSelectInput(dpy_, r.requestor, PropertyChangeMask);
            XChangeProperty(dpy_, r.requestor, r.property, AtomNamed(dpy_, "INCR"), 32, PropModeReplace,
                            reinterpret_cast<unsigned char *>(&size), 1);
            incrRequestor_ = r.requestor;
            // Only one incremental transfer is tracked; a new request takes its place and starts
            // again from the first byte.
            incrProperty_ = r.property;
            incrOffset_ = 0;
            incrDone_ = false;
            chunkWanted_ = false;
        } else {
            // In pieces, as one request holds at most some 16 MiB.
            const size_t piece = 4u << 20;
            size_t offset = 0;
            // The body runs at least once, so an empty list still creates the property. For 10 MiB
            // the pieces are 4, 4 and 2 MiB, the first replacing any old value and the others
            // appended.
            do {
                const size_t n = std::min(piece, data_.size() - offset);
                XChangeProperty(dpy_, r.requestor, r.property, r.target, 8,
                                offset == 0 ? PropModeReplace : PropModeAppend,
                                reinterpret_cast<const unsigned char *>(data_.data() + offset), int(n));
                offset += n;
            } while (offset < data_.size());
        }
        notify.xselection.property = r.property;
    }
    // Sent after the property has been written, since the requestor reads it as soon as it is
    // notified.
    XSendEvent(dpy_, r.requestor, False, NoEventMask, &notify);
    XFlush(dpy_);
}

}  // namespace x11test
