// Times a picture viewer on the X server of $DISPLAY from outside:
//   show_timer [--runs N] [--key KEYSYM] -- COMMAND [ARG ...]
// Each run execs the command, samples the screen until a photo-like picture
// covers its middle (every sampled row shows several colours, where a window's
// background or an empty screen shows one), presses the close key and waits
// for the exit. One more run then covers the viewer with a window and times,
// from the uncovering, until the picture is back; and asks xrestop what the
// X server holds for all its clients, against the same figure before the start.
// Prints the medians: drawn_ms exit_ms peak_rss_kib xserver_bytes repaint_ms
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

namespace {

Display *dpy;
int screenWidth, screenHeight;

double NowMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void SleepMs(double ms)
{
    timespec t{time_t(ms / 1e3), long(ms * 1e6) % 1000000000L};
    nanosleep(&t, nullptr);
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int IgnoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

// True when each of 8 rows across the middle of the screen shows at least 3
// colours in 16 samples.
bool PictureShown()
{
    const int left = screenWidth / 5, right = screenWidth * 4 / 5;
    const int top = screenHeight / 4, bottom = screenHeight * 3 / 4;
    for (int r = 0; r < 8; ++r) {
        const int y = top + (bottom - top) * r / 7;
        XImage *image = XGetImage(dpy, DefaultRootWindow(dpy), left, y, unsigned(right - left), 1,
                                  AllPlanes, ZPixmap);
        if (!image)
            return false;
        std::set<unsigned long> colours;
        for (int s = 0; s < 16; ++s)
            colours.insert(XGetPixel(image, (right - left - 1) * s / 15, 0));
        XDestroyImage(image);
        if (colours.size() < 3)
            return false;
    }
    return true;
}

bool WaitFor(bool shown, double timeoutMs)
{
    const double end = NowMs() + timeoutMs;
    while (NowMs() < end) {
        if (PictureShown() == shown)
            return true;
        SleepMs(0.5);
    }
    return false;
}

// What xrestop reports for all clients together, in bytes.
double ServerBytes()
{
    FILE *p = popen("xrestop -b -m 1 2>/dev/null", "r");
    if (!p)
        return -1;
    char line[512];
    double total = 0;
    while (fgets(line, sizeof line, p)) {
        const char *at = strstr(line, "total bytes");
        if (at && (at = strchr(at, ':'))) {
            while (*at == ':' || *at == ' ' || *at == '~')
                ++at;
            total += atof(at);
        }
    }
    pclose(p);
    return total;
}

void PressAndRelease(KeySym keysym)
{
    XTestFakeMotionEvent(dpy, -1, screenWidth / 2, screenHeight / 2, 0);
    const KeyCode code = XKeysymToKeycode(dpy, keysym);
    XTestFakeKeyEvent(dpy, code, True, 0);
    XTestFakeKeyEvent(dpy, code, False, 0);
    XFlush(dpy);
}

pid_t Start(char **command)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // Some viewers talk on stdout, which carries this program's figures.
        if (FILE *null = freopen("/dev/null", "w", stdout))
            (void)null;
        execvp(command[0], command);
        _exit(127);
    }
    return pid;
}

// Waits for the child; false (after killing it) when it outlives the timeout.
bool Reap(pid_t pid, double timeoutMs, long *peakRssKib)
{
    const double end = NowMs() + timeoutMs;
    int status;
    rusage usage;
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) {
            *peakRssKib = usage.ru_maxrss;
            return true;
        }
        if (NowMs() > end) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            *peakRssKib = usage.ru_maxrss;
            return false;
        }
        SleepMs(0.5);
    }
}

// Covers the screen, uncovers it and times until the picture is back.
double RepaintMs()
{
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(dpy, DefaultScreen(dpy));
    Window cover = XCreateWindow(dpy, DefaultRootWindow(dpy), 0, 0, unsigned(screenWidth),
                                 unsigned(screenHeight), 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel, &attributes);
    std::vector<double> times;
    for (int i = 0; i < 7; ++i) {
        XMapRaised(dpy, cover);
        XSync(dpy, False);
        if (!WaitFor(false, 2000))
            break;
        const double start = NowMs();
        XUnmapWindow(dpy, cover);
        XSync(dpy, False);
        if (!WaitFor(true, 2000))
            break;
        times.push_back(NowMs() - start);
        SleepMs(50);
    }
    XDestroyWindow(dpy, cover);
    XSync(dpy, False);
    return Median(times);
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 5;
    KeySym key = XStringToKeysym("q");
    int i = 1;
    for (; i < argc && strcmp(argv[i], "--") != 0; ++i) {
        if (strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, atoi(argv[++i]));
        else if (strcmp(argv[i], "--key") == 0 && i + 1 < argc)
            key = XStringToKeysym(argv[++i]);
    }
    if (i + 1 >= argc || key == NoSymbol) {
        fprintf(stderr, "usage: show_timer [--runs N] [--key KEYSYM] -- COMMAND [ARG ...]\n");
        return 2;
    }
    char **command = argv + i + 1;
    dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        fprintf(stderr, "show_timer: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreErrors);
    screenWidth = DisplayWidth(dpy, DefaultScreen(dpy));
    screenHeight = DisplayHeight(dpy, DefaultScreen(dpy));
    if (!WaitFor(false, 5000)) {
        fprintf(stderr, "show_timer: the screen already shows a picture\n");
        return 1;
    }

    std::vector<double> drawn, exited, rss;
    double serverBytes = -1, repaint = -1;
    for (int run = 0; run <= runs; ++run) {
        const bool lastRun = run == runs;
        const double before = lastRun ? ServerBytes() : 0;
        const double start = NowMs();
        const pid_t pid = Start(command);
        if (!WaitFor(true, 20000)) {
            long ignored;
            kill(pid, SIGKILL);
            Reap(pid, 1000, &ignored);
            fprintf(stderr, "show_timer: %s showed no picture\n", command[0]);
            return 1;
        }
        const double shown = NowMs() - start;
        if (lastRun) {
            SleepMs(200);
            serverBytes = ServerBytes() - before;
            repaint = RepaintMs();
        }
        PressAndRelease(key);
        long peak = 0;
        if (!Reap(pid, 10000, &peak)) {
            fprintf(stderr, "show_timer: %s did not exit on its key\n", command[0]);
            return 1;
        }
        const double exit = NowMs() - start;
        if (!lastRun) {
            drawn.push_back(shown);
            exited.push_back(exit);
        }
        rss.push_back(double(peak));
        // The next run starts from an empty screen.
        if (!WaitFor(false, 5000)) {
            fprintf(stderr, "show_timer: the picture stayed after the exit\n");
            return 1;
        }
        SleepMs(100);
    }
    printf("%.1f %.1f %.0f %.0f %.2f\n", Median(drawn), Median(exited), Median(rss), serverBytes,
           repaint);
    XCloseDisplay(dpy);
    return 0;
}
