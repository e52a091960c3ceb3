// Times a picture viewer on the X server of $DISPLAY from outside:
//   show_timer [--runs N] [--key KEYSYM] [--repaint] [--memory cgroup|sample]
//              [--stages SHIM] -- COMMAND [ARG ...]
// Each run execs the command, samples the screen until a photo-like picture
// covers its middle (every sampled row shows several colours, where a window's
// background or an empty screen shows one), presses the close key a quarter
// of a second later and waits for the exit. The last run also asks xrestop what the X server holds for all
// its clients, against the same figure before the start, and with --repaint
// covers the viewer with a window and times, from the uncovering, until the
// picture is back.
//
// Peak memory is the process's physical memory at its highest, memfd and
// shared memory that it holds outside its RSS included: the largest usage of a
// memory cgroup made for the run (a child of show_timer's own), or where none
// can be made, RSS plus the contents of the memfds it holds open, sampled
// every 2 ms; never less than VmHWM.
//
// Prints the medians:
//   drawn_ms exit_ms peak_bytes cgroup|sampled xserver_bytes repaint_ms gone_ms quit_ms
// where gone_ms and quit_ms count from the close key's release (sent right
// after its press) to the picture's leaving the screen and to the exit.
// and with --stages, which preloads SHIM (stage_times.so) into every run, a
// second line of the medians of when the run reached each stage, in ms since
// the exec (COMMAND's last argument is taken for the picture's path):
//   main display read_start read_end text_start text_end put_start presented
// (-1 for a stage not seen).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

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

// The folder of show_timer's own memory cgroup (version 1 or 2), or "".
std::string OwnMemoryCgroup()
{
    std::ifstream in("/proc/self/cgroup");
    std::string line, unified;
    while (std::getline(in, line)) {
        const size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        std::stringstream list(controllers);
        std::string controller;
        while (std::getline(list, controller, ','))
            if (controller == "memory")
                return "/sys/fs/cgroup/memory" + path;
        if (controllers.empty())
            unified = "/sys/fs/cgroup" + path;
    }
    struct stat st;
    if (!unified.empty() && stat((unified + "/memory.peak").c_str(), &st) == 0)
        return unified;
    return "";
}

long long ReadNumber(const std::string &path)
{
    std::ifstream in(path);
    long long v = -1;
    in >> v;
    return v;
}

// The run under way, for StopRun.
std::atomic<pid_t> runningChild{0};
char runningCgroup[512];

void RemoveCgroup(const char *path)
{
    // The last pages are handed to the parent a moment after the exit.
    const timespec pause{0, 10000000};
    for (int i = 0; i < 100 && rmdir(path) != 0; ++i)
        nanosleep(&pause, nullptr);
}

// On an interrupt: ends the run's child and leaves no cgroup behind.
void StopRun(int signal)
{
    const pid_t child = runningChild.load();
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    if (runningCgroup[0])
        RemoveCgroup(runningCgroup);
    _exit(128 + signal);
}

// A memory cgroup for one run, removed when the run has been measured.
struct RunCgroup {
    std::string path, procs;

    bool Make(const std::string &parent, int run)
    {
        if (parent.empty())
            return false;
        path = parent + "/show_timer." + std::to_string(getpid()) + "." + std::to_string(run);
        if (mkdir(path.c_str(), 0755) != 0) {
            path.clear();
            return false;
        }
        procs = path + "/cgroup.procs";
        if (path.size() < sizeof runningCgroup)
            memcpy(runningCgroup, path.c_str(), path.size() + 1);
        return true;
    }
    long long Peak() const
    {
        const long long v1 = ReadNumber(path + "/memory.max_usage_in_bytes");
        return v1 >= 0 ? v1 : ReadNumber(path + "/memory.peak");
    }
    void Remove()
    {
        if (path.empty())
            return;
        RemoveCgroup(path.c_str());
        runningCgroup[0] = 0;
        path.clear();
    }
};

// RSS plus the memfds that the process holds open, in bytes; shared memory
// already in its RSS (mapped memfd pages among it) is counted once.
long long SampleBytes(pid_t pid)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream status(proc + "/status");
    std::string key;
    long long anon = 0, file = 0, shmem = 0, kib;
    while (status >> key) {
        if (key == "RssAnon:" && status >> kib)
            anon = kib;
        else if (key == "RssFile:" && status >> kib)
            file = kib;
        else if (key == "RssShmem:" && status >> kib)
            shmem = kib;
    }
    long long memfd = 0;
    if (DIR *fds = opendir((proc + "/fd").c_str())) {
        while (dirent *entry = readdir(fds)) {
            const std::string fd = proc + "/fd/" + entry->d_name;
            char target[256];
            const ssize_t n = readlink(fd.c_str(), target, sizeof target - 1);
            if (n <= 0)
                continue;
            target[n] = 0;
            struct stat st;
            if (strncmp(target, "/memfd:", 7) == 0 && stat(fd.c_str(), &st) == 0)
                memfd += (long long)st.st_blocks * 512 / 1024;
        }
        closedir(fds);
    }
    return (anon + file + std::max(shmem, memfd)) * 1024;
}

struct Sampler {
    std::atomic<bool> stop{false};
    std::atomic<long long> peak{0};
    std::thread thread;

    void Start(pid_t pid)
    {
        thread = std::thread([this, pid] {
            while (!stop.load()) {
                const long long v = SampleBytes(pid);
                if (v > peak.load())
                    peak.store(v);
                SleepMs(2);
            }
        });
    }
    long long Stop()
    {
        stop.store(true);
        if (thread.joinable())
            thread.join();
        return peak.load();
    }
};

// What a run leaves in the child's environment: the shim, where its lines go
// and, written by the child itself, when the exec began.
struct Environment {
    std::vector<std::string> strings;
    std::vector<char *> pointers;
    char *execNs = nullptr; // the digits of STAGE_TIMES_EXEC_NS

    void Make(const char *shim, const std::string &log, const char *picture)
    {
        strings.clear();
        for (char **e = environ; *e; ++e)
            if (strncmp(*e, "LD_PRELOAD=", 11) != 0)
                strings.emplace_back(*e);
        if (shim) {
            strings.push_back(std::string("LD_PRELOAD=") + shim);
            strings.push_back("STAGE_TIMES_LOG=" + log);
            strings.push_back(std::string("STAGE_TIMES_PICTURE=") + picture);
            strings.push_back("STAGE_TIMES_EXEC_NS=" + std::string(20, '0'));
        }
        pointers.clear();
        for (std::string &s : strings)
            pointers.push_back(s.data());
        pointers.push_back(nullptr);
        execNs = shim ? strings.back().data() + strlen("STAGE_TIMES_EXEC_NS=") : nullptr;
    }
};

long long NowNs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

// Forks and execs, and sets *startMs to when the exec began. The child first
// joins procs (a cgroup's list) unless it is null: that can take tens of ms,
// which the times leave out.
pid_t Start(char **command, Environment &environment, const char *procs, double *startMs)
{
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        if (procs) {
            const int fd = open(procs, O_WRONLY);
            if (fd < 0 || write(fd, "0\n", 2) != 2)
                _exit(126);
            close(fd);
        }
        // Some viewers talk on stdout, which carries this program's figures.
        if (FILE *null = freopen("/dev/null", "w", stdout))
            (void)null;
        const long long start = NowNs();
        if (environment.execNs) {
            char digits[21];
            snprintf(digits, sizeof digits, "%020lld", start);
            memcpy(environment.execNs, digits, 20);
        }
        if (write(ready[1], &start, sizeof start) != sizeof start)
            _exit(126);
        execvpe(command[0], command, environment.pointers.data());
        _exit(127);
    }
    if (pid > 0)
        runningChild.store(pid);
    close(ready[1]);
    long long start = 0;
    const bool started = pid > 0 && read(ready[0], &start, sizeof start) == sizeof start;
    close(ready[0]);
    if (!started) {
        if (pid > 0)
            waitpid(pid, nullptr, 0);
        runningChild.store(0);
        return -1;
    }
    *startMs = double(start) / 1e6;
    return pid;
}

// Waits for the child; false (after killing it) when it outlives the timeout.
// Waits for the child's end, and with goneMs set also times, from now, when
// the picture left the screen (-1 when it had not before the end).
bool Reap(pid_t pid, double timeoutMs, long *peakRssKib, double *goneMs = nullptr)
{
    const double start = NowMs(), end = start + timeoutMs;
    int status;
    rusage usage;
    if (goneMs)
        *goneMs = -1;
    for (;;) {
        if (goneMs && *goneMs < 0 && !PictureShown())
            *goneMs = NowMs() - start;
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) {
            runningChild.store(0);
            *peakRssKib = usage.ru_maxrss;
            return true;
        }
        if (NowMs() > end) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            runningChild.store(0);
            *peakRssKib = usage.ru_maxrss;
            return false;
        }
        if (!goneMs || *goneMs >= 0)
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

struct Call {
    std::string name;
    bool mainThread;
    double begin, end;
};

const int kStageCount = 8;

// When the run reached each stage, from the shim's lines: main's start; the
// display open; the picture file's first open (or the first JPEG header read);
// the end of reading it: its last close or the last decompressor finished,
// whichever is later, before the picture's put; the first text laid out after
// that on the main thread, and drawn; the picture's put; the wait that ends
// its present.
std::vector<double> Stages(const std::string &log)
{
    std::vector<Call> calls;
    std::ifstream in(log);
    Call c;
    int mainThread;
    while (in >> c.name >> mainThread >> c.begin >> c.end) {
        c.mainThread = mainThread == 1;
        calls.push_back(c);
    }
    std::sort(calls.begin(), calls.end(), [](const Call &a, const Call &b) { return a.begin < b.begin; });
    auto first = [&](auto &&match, double after) -> const Call * {
        for (const Call &call : calls)
            if (call.begin >= after && match(call))
                return &call;
        return nullptr;
    };
    auto named = [](std::initializer_list<const char *> names) {
        return [names](const Call &call) {
            for (const char *n : names)
                if (call.name == n)
                    return true;
            return false;
        };
    };
    std::vector<double> at(kStageCount, -1);
    if (const Call *m = first(named({"main"}), -1e9))
        at[0] = m->end;
    if (const Call *d = first(named({"XOpenDisplay"}), -1e9))
        at[1] = d->end;
    const Call *opened = first(named({"picture_open", "jpeg_read_header"}), -1e9);
    if (!opened)
        return at;
    at[2] = opened->begin;
    const Call *put = first(named({"XShmPutImage", "XPutImage"}), opened->begin);
    const double putBegin = put ? put->begin : 1e18;
    at[3] = opened->end;
    for (const Call &call : calls)
        if ((call.name == "picture_close" || call.name == "jpeg_finish_decompress" ||
             call.name == "jpeg_destroy_decompress") &&
            call.end <= putBegin)
            at[3] = std::max(at[3], call.end);
    auto mainText = [](const Call &call) {
        return call.mainThread &&
               (call.name == "pango_cairo_create_layout" || call.name == "pango_cairo_show_layout");
    };
    if (const Call *text = first(mainText, at[3])) {
        at[4] = text->begin;
        auto shown = [](const Call &call) { return call.mainThread && call.name == "pango_cairo_show_layout"; };
        if (const Call *drawn = first(shown, text->begin))
            at[5] = drawn->end;
    }
    if (put) {
        at[6] = put->begin;
        const bool shm = put->name == "XShmPutImage";
        auto wait = [shm](const Call &call) {
            return call.mainThread && call.name == (shm ? "XSync" : "XFlush");
        };
        const Call *done = first(wait, put->end);
        at[7] = done ? done->end : put->end;
    }
    return at;
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 5;
    KeySym key = XStringToKeysym("q");
    bool repaintWanted = false, sampleWanted = false;
    const char *shim = nullptr;
    int i = 1;
    for (; i < argc && strcmp(argv[i], "--") != 0; ++i) {
        if (strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, atoi(argv[++i]));
        else if (strcmp(argv[i], "--key") == 0 && i + 1 < argc)
            key = XStringToKeysym(argv[++i]);
        else if (strcmp(argv[i], "--repaint") == 0)
            repaintWanted = true;
        else if (strcmp(argv[i], "--memory") == 0 && i + 1 < argc)
            sampleWanted = strcmp(argv[++i], "sample") == 0;
        else if (strcmp(argv[i], "--stages") == 0 && i + 1 < argc)
            shim = argv[++i];
    }
    if (i + 1 >= argc || key == NoSymbol) {
        fprintf(stderr, "usage: show_timer [--runs N] [--key KEYSYM] [--repaint] [--memory cgroup|sample] "
                        "[--stages SHIM] -- COMMAND [ARG ...]\n");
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

    struct sigaction stop = {};
    stop.sa_handler = StopRun;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &stop, nullptr);
    const std::string cgroupParent = sampleWanted ? "" : OwnMemoryCgroup();
    char logTemplate[] = "/tmp/show_timer_stages.XXXXXX";
    const int logFd = shim ? mkstemp(logTemplate) : -1;
    if (shim && logFd < 0) {
        fprintf(stderr, "show_timer: cannot make the stage log\n");
        return 1;
    }
    const std::string log = logTemplate;
    std::vector<double> drawn, exited, peak, gone, quit;
    std::vector<std::vector<double>> stages(kStageCount);
    bool allInCgroups = true;
    double serverBytes = -1, repaint = -1;
    Environment environment;
    for (int run = 0; run <= runs; ++run) {
        const bool lastRun = run == runs;
        const double before = lastRun ? ServerBytes() : 0;
        if (shim && ftruncate(logFd, 0) != 0)
            return 1;
        RunCgroup cgroup;
        const bool inCgroup = cgroup.Make(cgroupParent, run);
        allInCgroups = allInCgroups && inCgroup;
        environment.Make(shim, log, command[argc - i - 2]);
        double start = 0;
        const pid_t pid = Start(command, environment, inCgroup ? cgroup.procs.c_str() : nullptr, &start);
        if (pid < 0) {
            cgroup.Remove();
            fprintf(stderr, "show_timer: cannot start %s\n", command[0]);
            return 1;
        }
        Sampler sampler;
        if (!inCgroup)
            sampler.Start(pid);
        if (!WaitFor(true, 30000)) {
            long ignored;
            kill(pid, SIGKILL);
            Reap(pid, 1000, &ignored);
            sampler.Stop();
            cgroup.Remove();
            fprintf(stderr, "show_timer: %s showed no picture\n", command[0]);
            return 1;
        }
        const double shown = NowMs() - start;
        if (lastRun) {
            SleepMs(200);
            serverBytes = ServerBytes() - before;
            if (repaintWanted)
                repaint = RepaintMs();
        }
        // Closed as a user closes a picture looked at: once the viewer is idle.
        SleepMs(lastRun ? 0 : 250);
        PressAndRelease(key);
        const double released = NowMs();
        long hwmKib = 0;
        double goneMs = -1;
        const bool ended = Reap(pid, 10000, &hwmKib, &goneMs);
        const double endedMs = NowMs() - released;
        const long long sampled = sampler.Stop();
        const long long inGroup = inCgroup ? cgroup.Peak() : -1;
        cgroup.Remove();
        if (!ended) {
            fprintf(stderr, "show_timer: %s did not exit on its key\n", command[0]);
            return 1;
        }
        const double exit = NowMs() - start;
        if (!lastRun) {
            drawn.push_back(shown);
            exited.push_back(exit);
            // A picture still there at the end went with the process.
            gone.push_back(goneMs >= 0 ? goneMs : endedMs);
            quit.push_back(endedMs);
            if (shim) {
                const std::vector<double> at = Stages(log);
                for (int s = 0; s < kStageCount; ++s)
                    if (at[size_t(s)] >= 0)
                        stages[size_t(s)].push_back(at[size_t(s)]);
            }
        }
        peak.push_back(double(std::max({(long long)hwmKib * 1024, sampled, inGroup})));
        // The next run starts from an empty screen.
        if (!WaitFor(false, 5000)) {
            fprintf(stderr, "show_timer: the picture stayed after the exit\n");
            return 1;
        }
        SleepMs(100);
    }
    if (shim) {
        close(logFd);
        unlink(log.c_str());
    }
    printf("%.1f %.1f %.0f %s %.0f %.2f %.2f %.2f\n", Median(drawn), Median(exited), Median(peak),
           allInCgroups ? "cgroup" : "sampled", serverBytes, repaint, Median(gone), Median(quit));
    if (shim) {
        for (int s = 0; s < kStageCount; ++s)
            printf("%s%.1f", s ? " " : "", Median(stages[size_t(s)]));
        printf("\n");
    }
    XCloseDisplay(dpy);
    return 0;
}
