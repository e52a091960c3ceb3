/* Preloaded into a viewer (LD_PRELOAD) by show_timer --stages: appends to
 * $STAGE_TIMES_LOG one line per call of the library entry points below,
 *   NAME MAIN_THREAD BEGIN_MS END_MS
 * in ms since $STAGE_TIMES_EXEC_NS (CLOCK_MONOTONIC, taken just before the
 * exec), MAIN_THREAD 1 on the process's first thread; and picture_open and
 * picture_close lines for the opening and closing of $STAGE_TIMES_PICTURE.
 * The program itself is not changed: each wrapper calls the next definition
 * (dlsym RTLD_NEXT). Arguments are passed through as the ABI has them, so no
 * library header is needed and no library is loaded that the program would
 * not load. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* Times selected X, JPEG, Pango and file calls inside a running program and logs them as text
   lines. Control enters at __libc_start_main, which has Open fill the shared state from the
   environment and then puts TimedMain in front of the program's main. After that, the macro-made
   wrappers find the real function with Next, take the time on both sides of it and hand the pair
   to Record. Wrappers that open or close files go through Opened and Closing instead, which share
   a table of picture descriptors so that a later close can be matched by number alone. Until Open
   has stored logFd, calls are forwarded but nothing is logged. */
static int logFd = -1;
/* Set before logFd is published, so a thread that sees a valid logFd in Record also sees this
   value. */
static long long execNs;
static const char *picture;
static size_t pictureLength;

/* Must read the same clock as show_timer's NowNs, since Record subtracts a start time taken there
   in another process. */
static long long NowNs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static void Open(void)
{
    static int opened;
    /* The exchange lets one caller through; later calls return at once, even if the first found no
       log to open. */
    if (__atomic_exchange_n(&opened, 1, __ATOMIC_ACQ_REL))
        return;
    const char *path = getenv("STAGE_TIMES_LOG");
    const char *start = getenv("STAGE_TIMES_EXEC_NS");
    /* With either variable missing logFd stays -1, and the wrappers still forward their calls. */
    if (!path || !start)
        return;
    execNs = atoll(start);
    picture = getenv("STAGE_TIMES_PICTURE");
    /* A length of 0, for an unset or empty variable, makes IsPicture refuse every path. */
    pictureLength = picture ? strlen(picture) : 0;
    /* Nothing that the program runs inherits the log. */
    unsetenv("LD_PRELOAD");
    /* Stored last, with release order, because a non-negative logFd tells Record that the fields
       above are ready. O_APPEND puts each write at the current end of the log, which show_timer
       cuts to nothing between runs. */
    __atomic_store_n(&logFd, open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644), __ATOMIC_RELEASE);
}

static void Record(const char *name, long long begin, long long end)
{
    const int fd = __atomic_load_n(&logFd, __ATOMIC_ACQUIRE);
    if (fd < 0)
        return;
    char line[128];
    /* On Linux the first thread's id equals the process id, which gives the 1 or 0. With execNs at
       5000000000, a begin of 5012500000 is written as 12.500. */
    const int n = snprintf(line, sizeof line, "%s %d %.3f %.3f\n", name, gettid() == getpid(),
                           (double)(begin - execNs) / 1e6, (double)(end - execNs) / 1e6);
    /* One write per line: threads' lines do not interleave. */
    if (n > 0 && write(fd, line, (size_t)n) < 0)
        return;
}

/* RTLD_NEXT searches the libraries after this one, so a wrapper gets the real function and not
   itself. Each wrapper owns its cache; two threads that both find it empty look up the same name
   and store the same address. */
static void *Next(const char *name, void **cache)
{
    void *next = __atomic_load_n(cache, __ATOMIC_ACQUIRE);
    if (!next) {
        next = dlsym(RTLD_NEXT, name);
        __atomic_store_n(cache, next, __ATOMIC_RELEASE);
    }
    return next;
}

/* WRAP(RESULT, NAME, (PARAMETERS), (ARGUMENTS)) for a call that returns a value. */
#define WRAP(result, name, parameters, arguments)                                   \
    result name parameters                                                          \
    {                                                                               \
        static void *cache;                                                         \
        result (*next) parameters = (result (*) parameters)Next(#name, &cache);     \
        const long long begin = NowNs();                                            \
        result r = next arguments;                                                  \
        Record(#name, begin, NowNs());                                              \
        return r;                                                                   \
    }
/* Separate from WRAP because a void call has no result to keep while the end time is recorded. In
   both, #name serves as the symbol to look up and as the name in the log. */
#define WRAP_VOID(name, parameters, arguments)                                      \
    void name parameters                                                            \
    {                                                                               \
        static void *cache;                                                         \
        void (*next) parameters = (void (*) parameters)Next(#name, &cache);         \
        const long long begin = NowNs();                                            \
        next arguments;                                                             \
        Record(#name, begin, NowNs());                                              \
    }

/* Same width as the X library's own id type, so arguments keep their places when passed on. */
typedef unsigned long Xid;

/* show_timer's Stages compares these names as strings, so a renamed or dropped wrapper leaves its
   stage unseen or taken from another call. */
WRAP(void *, XOpenDisplay, (const char *name), (name))
WRAP(int, XShmPutImage,
     (void *d, Xid w, void *gc, void *image, int sx, int sy, int dx, int dy, unsigned cw, unsigned ch, int send),
     (d, w, gc, image, sx, sy, dx, dy, cw, ch, send))
WRAP(int, XPutImage,
     (void *d, Xid w, void *gc, void *image, int sx, int sy, int dx, int dy, unsigned cw, unsigned ch),
     (d, w, gc, image, sx, sy, dx, dy, cw, ch))
WRAP(int, XSync, (void *d, int discard), (d, discard))
WRAP(int, XFlush, (void *d), (d))
WRAP(int, jpeg_read_header, (void *cinfo, int required), (cinfo, required))
WRAP(int, jpeg_finish_decompress, (void *cinfo), (cinfo))
WRAP_VOID(jpeg_destroy_decompress, (void *cinfo), (cinfo))
WRAP(void *, pango_cairo_create_layout, (void *cr), (cr))
WRAP_VOID(pango_cairo_show_layout, (void *cr, void *layout), (cr, layout))

/* The descriptors open on the picture; -1 where free. */
#define TRACKED 64
static int pictureFds[TRACKED] = {[0 ... TRACKED - 1] = -1};
/* Number of taken slots in pictureFds. It spares Closing the scan on every close while no picture
   is open. */
static int trackedCount;

/* Matches whole trailing path components. For the picture a/b.jpg (length 7), /tmp/a/b.jpg (length
   12) matches because index 4 is a slash, while /tmp/xa/b.jpg has an x at index 5 and does not.
   The equal-length test comes first, so the index never drops below 0. */
static int IsPicture(const char *path)
{
    if (!path || !pictureLength)
        return 0;
    const size_t n = strlen(path);
    return n >= pictureLength && strcmp(path + n - pictureLength, picture) == 0 &&
           (n == pictureLength || path[n - pictureLength - 1] == '/');
}

/* Remembers a successful open of the picture. With all 64 slots taken the open is still logged,
   but its close will not be. */
static void Opened(const char *path, int fd, long long begin)
{
    if (fd < 0 || !IsPicture(path))
        return;
    for (int i = 0; i < TRACKED; ++i) {
        /* Reset for each slot, because a failed exchange overwrites it with the slot's content:
           after a slot holding 7, it would look for another 7 instead of a free one. */
        int empty = -1;
        if (__atomic_compare_exchange_n(&pictureFds[i], &empty, fd, 0, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
            __atomic_add_fetch(&trackedCount, 1, __ATOMIC_ACQ_REL);
            break;
        }
    }
    Record("picture_open", begin, NowNs());
}

/* Called before fd is closed; records the close of a picture descriptor. */
static int Closing(int fd)
{
    if (fd < 0 || __atomic_load_n(&trackedCount, __ATOMIC_ACQUIRE) == 0)
        return 0;
    for (int i = 0; i < TRACKED; ++i) {
        int expected = fd;
        /* Clearing by exchange means that one caller claims the slot, so one open gives at most
           one picture_close line. */
        if (__atomic_compare_exchange_n(&pictureFds[i], &expected, -1, 0, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
            __atomic_sub_fetch(&trackedCount, 1, __ATOMIC_ACQ_REL);
            return 1;
        }
    }
    return 0;
}

/* The mode argument exists only when the flags ask for a new file, so it is read only then.
   O_TMPFILE shares a bit with O_DIRECTORY, hence the comparison with the full mask: a plain
   directory open must not read a missing argument. */
#define WRAP_OPEN(name)                                                             \
    int name(const char *path, int flags, ...)                                      \
    {                                                                               \
        static void *cache;                                                         \
        int (*next)(const char *, int, ...) = (int (*)(const char *, int, ...))Next(#name, &cache); \
        unsigned mode = 0;                                                          \
        if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {                \
            va_list rest;                                                           \
            va_start(rest, flags);                                                  \
            mode = va_arg(rest, unsigned);                                          \
            va_end(rest);                                                           \
        }                                                                           \
        const long long begin = NowNs();                                            \
        const int fd = next(path, flags, mode);                                     \
        Opened(path, fd, begin);                                                    \
        return fd;                                                                  \
    }
WRAP_OPEN(open)
WRAP_OPEN(open64)

/* What _FORTIFY_SOURCE makes of open without O_CREAT. */
#define WRAP_OPEN_2(name)                                                           \
    int name(const char *path, int flags)                                           \
    {                                                                               \
        static void *cache;                                                         \
        int (*next)(const char *, int) = (int (*)(const char *, int))Next(#name, &cache); \
        const long long begin = NowNs();                                            \
        const int fd = next(path, flags);                                           \
        Opened(path, fd, begin);                                                    \
        return fd;                                                                  \
    }
WRAP_OPEN_2(__open_2)
WRAP_OPEN_2(__open64_2)

#define WRAP_FOPEN(name)                                                            \
    FILE *name(const char *path, const char *how)                                   \
    {                                                                               \
        static void *cache;                                                         \
        FILE *(*next)(const char *, const char *) = (FILE * (*)(const char *, const char *)) Next(#name, &cache); \
        const long long begin = NowNs();                                            \
        FILE *stream = next(path, how);                                             \
        Opened(path, stream ? fileno(stream) : -1, begin);                          \
        return stream;                                                              \
    }
WRAP_FOPEN(fopen)
WRAP_FOPEN(fopen64)

int close(int fd)
{
    static void *cache;
    int (*next)(int) = (int (*)(int))Next("close", &cache);
    /* Has to come before the real close: once the number is free, another thread's open may
       receive it, and its new slot could be mistaken for this one. */
    const int picture = Closing(fd);
    const long long begin = NowNs();
    const int r = next(fd);
    if (picture)
        Record("picture_close", begin, NowNs());
    return r;
}

int fclose(FILE *stream)
{
    static void *cache;
    int (*next)(FILE *) = (int (*)(FILE *))Next("fclose", &cache);
    /* The descriptor is asked for now because the stream is gone after the real fclose. A null
       stream skips the lookup. */
    const int picture = stream && Closing(fileno(stream));
    const long long begin = NowNs();
    const int r = next(stream);
    if (picture)
        Record("picture_close", begin, NowNs());
    return r;
}

/* main's start marks the end of exec, the dynamic linking and the static
 * constructors. */
typedef int (*MainFunction)(int, char **, char **);
static MainFunction realMain;

static int TimedMain(int argc, char **argv, char **env)
{
    const long long now = NowNs();
    /* An instant, so begin and end are equal; show_timer reads the end. */
    Record("main", now, now);
    return realMain(argc, argv, env);
}

/* The program's startup code calls this with the address of main, which makes it the place to swap
   main for TimedMain. The other arguments pass through unchanged. */
int __libc_start_main(MainFunction main, int argc, char **argv, void (*init)(void), void (*fini)(void),
                      void (*rtldFini)(void), void *stackEnd)
{
    /* Comes before anything else so that the log is ready for calls made by the program's
       constructors and by main. */
    Open();
    static void *cache;
    int (*next)(MainFunction, int, char **, void (*)(void), void (*)(void), void (*)(void), void *) =
        (int (*)(MainFunction, int, char **, void (*)(void), void (*)(void), void (*)(void), void *))Next(
            "__libc_start_main", &cache);
    /* Must be set before the next line, since the C library calls TimedMain from inside that call
       and then exits with its result. */
    realMain = main;
    return next(TimedMain, argc, argv, init, fini, rtldFini, stackEnd);
}
