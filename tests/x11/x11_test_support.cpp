#include "x11_test_support.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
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

Clock::time_point After(double seconds)
{
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

pid_t Spawn(const std::vector<std::string> &argv, const std::vector<std::string> &env, int keepFd = -1,
            const std::string &errorLog = "")
{
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    for (const std::string &e : env)
        putenv(strdup(e.c_str()));
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    if (!getenv("X11_TESTS_VERBOSE")) {
        dup2(null, 1);
        dup2(null, 2);
        if (const char *log = getenv("X11_TESTS_LOG"); log && argv[0] == PELMARK_BINARY) {
            int fd = open(log, O_WRONLY | O_APPEND | O_CREAT, 0644);
            dup2(fd, 2);
        }
    }
    if (!errorLog.empty())
        dup2(open(errorLog.c_str(), O_WRONLY | O_TRUNC | O_CREAT, 0644), 2);
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd)
            close(fd);
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    auto end = After(5);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int IgnoreErrors(Display *, XErrorEvent *) { return 0; }

}  // namespace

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

VirtualScreen::VirtualScreen(bool windowManager)
{
    XSetErrorHandler(IgnoreErrors);
    int fds[2];
    if (pipe(fds) != 0)
        return;
    server_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten",
                     "tcp", "-noreset"},
                    {}, fds[1]);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    auto end = After(kTimeout);
    while (Clock::now() < end && number.find('\n') == std::string::npos) {
        if (poll(&p, 1, 100) <= 0)
            continue;
        char c;
        if (read(fds[0], &c, 1) != 1)
            break;
        number += c;
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos)
        return;
    name_ = std::string(":").append(number, 0, number.find('\n'));
    display_ = XOpenDisplay(name_.c_str());
    if (!display_)
        return;
    if (windowManager) {
        char dir[] = "/tmp/x11-wm-XXXXXX";
        if (mkdtemp(dir))
            home_ = dir;
        // openbox runs its start-up command once it manages windows.
        const std::string ready = home_ + "/ready";
        windowManager_ = Spawn({"openbox", "--sm-disable", "--startup", "touch " + ready},
                               {"DISPLAY=" + name_, "HOME=" + home_});
        bool running = WaitFor([&] { return access(ready.c_str(), F_OK) == 0; });
        if (!running) {
            XCloseDisplay(display_);
            display_ = nullptr;
        }
    }
}

VirtualScreen::~VirtualScreen()
{
    if (display_)
        XCloseDisplay(display_);
    Stop(windowManager_);
    Stop(server_);
    if (!home_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }
}

int VirtualScreen::Height() const { return DisplayHeight(display_, DefaultScreen(display_)); }

void VirtualScreen::KillServer()
{
    if (display_)
        XCloseDisplay(display_);
    display_ = nullptr;
    if (server_ > 0) {
        kill(server_, SIGKILL);
        waitpid(server_, nullptr, 0);
    }
    server_ = -1;
}

Viewer::Viewer(const VirtualScreen &screen, const std::vector<std::string> &args,
               const std::vector<std::string> &environment, const std::string &errorLog)
{
    std::vector<std::string> argv{PELMARK_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env{"DISPLAY=" + screen.Name()};
    env.insert(env.end(), environment.begin(), environment.end());
    pid_ = Spawn(argv, env, -1, errorLog);
}

Viewer::~Viewer()
{
    if (Running())
        Stop(pid_);
}

bool Viewer::Running()
{
    if (pid_ <= 0 || status_ != -1)
        return false;
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0)
        return true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
    return false;
}

int Viewer::WaitForExit(double seconds)
{
    WaitFor([&] { return !Running(); }, seconds);
    return status_ == 1000 ? -1 : status_;
}

Atom AtomNamed(Display *dpy, const char *name) { return XInternAtom(dpy, name, False); }

std::string StringProperty(Display *dpy, Window w, const char *name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::string value;
    if (XGetWindowProperty(dpy, w, AtomNamed(dpy, name), 0, 65536, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 8)
        value.assign(reinterpret_cast<char *>(data), count);
    if (data)
        XFree(data);
    return value;
}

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
    return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
}

bool OverrideRedirect(Display *dpy, Window w)
{
    XWindowAttributes a;
    return XGetWindowAttributes(dpy, w, &a) && a.override_redirect;
}

namespace {

Window Search(Display *dpy, Window w, pid_t pid, const std::function<bool(Window)> &test)
{
    std::vector<long> p = LongProperty(dpy, w, "_NET_WM_PID");
    if (!p.empty() && p[0] == pid && Viewable(dpy, w) && test(w))
        return w;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n))
        return None;
    Window found = None;
    for (unsigned i = 0; i < n && !found; ++i)
        found = Search(dpy, children[i], pid, test);
    if (children)
        XFree(children);
    return found;
}

}  // namespace

Window FindWindowOf(Display *dpy, pid_t pid, const std::function<bool(Window)> &test)
{
    return Search(dpy, DefaultRootWindow(dpy), pid, test);
}

Window WaitForWindowOf(Display *dpy, pid_t pid, const std::function<bool(Window)> &test)
{
    Window found = None;
    WaitFor([&] { return (found = FindWindowOf(dpy, pid, test)) != None; });
    return found;
}

std::vector<uint32_t> ScreenPixels(Display *dpy, const Box &box)
{
    std::vector<uint32_t> pixels;
    XImage *image = XGetImage(dpy, DefaultRootWindow(dpy), box.x, box.y, unsigned(box.width),
                              unsigned(box.height), AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    for (int y = 0; y < box.height; ++y)
        for (int x = 0; x < box.width; ++x)
            pixels.push_back(uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu);
    XDestroyImage(image);
    return pixels;
}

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

void Click(Display *dpy, int x, int y)
{
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XSync(dpy, False);
}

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
    const uint32_t rowBytes = (uint32_t(picture.width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * uint32_t(picture.height);
    std::string bytes;
    auto le = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            bytes.push_back(char(v >> (8 * i)));
    };
    bytes += "BM";
    le(54 + imageBytes, 4);
    le(0, 4);
    le(54, 4);
    le(40, 4);
    le(uint32_t(picture.width), 4);
    le(uint32_t(picture.height), 4);
    le(1, 2);
    le(24, 2);
    le(0, 4);
    le(imageBytes, 4);
    le(2835, 4);
    le(2835, 4);
    le(0, 4);
    le(0, 4);
    for (int row = picture.height - 1; row >= 0; --row) {
        for (int x = 0; x < picture.width; ++x) {
            uint32_t p = picture.At(x, row);
            bytes.push_back(char(p & 0xFF));
            bytes.push_back(char((p >> 8) & 0xFF));
            bytes.push_back(char((p >> 16) & 0xFF));
        }
        bytes.append(rowBytes - uint32_t(picture.width) * 3, '\0');
    }
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return bool(out);
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TempDir::TempDir()
{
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
    long types[] = {long(AtomNamed(dpy_, "text/uri-list")), long(AtomNamed(dpy_, "UTF8_STRING")),
                    long(AtomNamed(dpy_, "text/plain")), long(AtomNamed(dpy_, "text/plain;charset=utf-8"))};
    XChangeProperty(dpy_, window_, AtomNamed(dpy_, "XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(types), 4);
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
    XSendEvent(dpy_, target, False, NoEventMask, &e);
    XFlush(dpy_);
}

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
    Send(target, "XdndPosition", long(window_), 0, long(rootX) << 16 | rootY, CurrentTime,
         long(AtomNamed(dpy_, action.c_str())));
    return Pump("XdndStatus", kTimeout);
}

DragSource::Reply DragSource::Drop(Window target)
{
    Send(target, "XdndDrop", long(window_), 0, CurrentTime, 0, 0);
    return Pump("XdndFinished", kTimeout);
}

void DragSource::Leave(Window target) { Send(target, "XdndLeave", long(window_), 0, 0, 0, 0); }

DragSource::Reply DragSource::Pump(const char *replyType, double seconds)
{
    Reply reply;
    const Atom type = replyType ? AtomNamed(dpy_, replyType) : None;
    auto end = After(seconds);
    while (Clock::now() < end) {
        while (XPending(dpy_)) {
            XEvent e;
            XNextEvent(dpy_, &e);
            if (e.type == ClientMessage && type && e.xclient.message_type == type) {
                reply.arrived = true;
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
        if (chunkWanted_ && Clock::now() >= chunkDue_)
            SendChunk();
        pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
        poll(&p, 1, 20);
    }
    return reply;
}

void DragSource::SendChunk()
{
    chunkWanted_ = false;
    const size_t chunk = std::min(chunkBytes, data_.size() - incrOffset_);
    XChangeProperty(dpy_, incrRequestor_, incrProperty_, AtomNamed(dpy_, "text/uri-list"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(data_.data() + incrOffset_), int(chunk));
    incrOffset_ += chunk;
    incrDone_ = chunk == 0;
    XFlush(dpy_);
}

void DragSource::Serve(const XEvent &e)
{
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
    notify.xselection.property = None;
    if (r.target == AtomNamed(dpy_, "DELETE")) {
        deleteRequested = true;
    } else if (r.target == AtomNamed(dpy_, "text/uri-list") && r.property != None) {
        ++dataRequests;
        if (!answer_)
            return;
        if (incr_) {
            long size = long(data_.size());
            XSelectInput(dpy_, r.requestor, PropertyChangeMask);
            XChangeProperty(dpy_, r.requestor, r.property, AtomNamed(dpy_, "INCR"), 32, PropModeReplace,
                            reinterpret_cast<unsigned char *>(&size), 1);
            incrRequestor_ = r.requestor;
            incrProperty_ = r.property;
            incrOffset_ = 0;
            incrDone_ = false;
            chunkWanted_ = false;
        } else {
            XChangeProperty(dpy_, r.requestor, r.property, r.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(data_.data()), int(data_.size()));
        }
        notify.xselection.property = r.property;
    }
    XSendEvent(dpy_, r.requestor, False, NoEventMask, &notify);
    XFlush(dpy_);
}

}  // namespace x11test
