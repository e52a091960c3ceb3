/*
 * Gives the viewer tests their fixture files, their ways to run the viewer, their readings of
 * windows and menus, and picture readers that make up their data. ViewerSession creates the
 * windows directly, while RunViewer goes through the program's main and calls the test's check
 * once the message loop waits for input. Both begin with ResetViewerApp, because viewerApp is one
 * global object that would carry state from test to test. Fixture bitmaps are drawn with
 * PatternColour, so a test can work out any pixel's expected colour from its position.
 */
#include "viewer_test_support.h"

#include "../support/bmp_file.h"

#include "painter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>

namespace viewer_test {

// Rebuilds the object in place, so its address stays the same for code that refers to the global.
// The old object must be destroyed before its bytes are cleared. Clearing them comes before
// construction, as it does for any object in static storage.
void ResetViewerApp()
{
    viewerApp.~ViewerApp();
    memset(static_cast<void *>(&viewerApp), 0, sizeof viewerApp);
    new (&viewerApp) ViewerApp();
}

uint32_t PatternColour(LONG x, LONG y, uint8_t red)
{
    // Green follows the row and blue the column, so a shift by one pixel either way changes the
    // colour. With red 0x40, the pixel at (12, 23) is 0x407324. Both patterns repeat after 256
    // pixels.
    return (uint32_t)red << 16 | ((uint32_t)(y * 5 & 0xff) << 8) | (uint32_t)(x * 3 & 0xff);
}

std::string WriteBmp(const std::string &name, LONG cx, LONG cy, uint8_t red,
                     LONG xResolution, LONG yResolution)
{
    pelmark_test::BmpFile file;
    file.width = cx;
    file.height = cy;
    file.xResolution = (uint32_t)xResolution;
    file.yResolution = (uint32_t)yResolution;
    file.pixels = pelmark_test::PackRows(cx, cy, 24, false, [red](int32_t x, int32_t y) {
        return PatternColour(x, y, red);
    });
    return WriteTempFile(name, file.Bytes());
}

// Writes a plain PPM file and has cjpeg convert it. An empty result means that no picture was
// made, which callers can use to skip.
std::string WriteFlatJpeg(const std::string &name, LONG cx, LONG cy, uint32_t colour)
{
    const std::string ppm = TempPath(name + ".ppm");
    FILE *f = fopen(ppm.c_str(), "wb");
    if (f == nullptr)
        return "";
    // P6 is the binary form of PPM: after the size and the largest channel value come three bytes
    // per pixel, red first.
    fprintf(f, "P6\n%ld %ld\n255\n", (long)cx, (long)cy);
    for (LONG i = 0; i < cx * cy; ++i) {
        fputc((int)(colour >> 16 & 0xff), f);
        fputc((int)(colour >> 8 & 0xff), f);
        fputc((int)(colour & 0xff), f);
    }
    fclose(f);
    const std::string path = TempPath(name);
    const std::string command = "cjpeg -quality 100 -outfile '" + path + "' '" + ppm + "'";
    // A non-zero status covers both a missing cjpeg and a failed conversion.
    if (system(command.c_str()) != 0)
        return "";
    return path;
}

LONG TitleBarHeight()
{
    return WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
}

// The frame is the client plus a title bar on top, with no border, cut to a 1024 by 768 screen.
// The height is added before the cut, so cy must leave room for it: tests with the largest LONG
// spell out their frame instead.
RECTL ExpectedFrameRect(LONG cx, LONG cy)
{
    RECTL r = {0, 0, cx, cy + TitleBarHeight()};
    if (r.xRight > 1024)
        r.xRight = 1024;
    if (r.yTop > 768)
        r.yTop = 768;
    return r;
}

::testing::AssertionResult HoldsTheWholeTitle(const RECTL &frame)
{
    // The title bar keeps 4 pixels either side of its text.
    const LONG least = TitleBarHeight() + TextWidth("Pelmark ver.1.27c") + 8;
    // A height of exactly one title bar means the client has no height at all.
    if (frame.xLeft != 0 || frame.yBottom != 0 || frame.yTop != TitleBarHeight())
        return ::testing::AssertionFailure() << "frame " << RectText(frame) << " is not a title bar at the origin";
    if (frame.xRight < least)
        return ::testing::AssertionFailure()
               << "frame " << RectText(frame) << " is narrower than the " << least << " its title needs";
    return ::testing::AssertionSuccess();
}

std::string WindowText(HWND hwnd)
{
    char buffer[4096];
    LONG length = WinQueryWindowText(hwnd, sizeof buffer, buffer);
    // A negative length would turn into a huge size_t below.
    if (length < 0)
        length = 0;
    return std::string(buffer, (size_t)length);
}

// The frame's system menu holds a button, and the items are in that button's submenu. The button's
// id therefore has to be found first, then its submenu handle, and only then can the items be read
// by position.
std::vector<std::string> SystemMenuItems(HWND frame)
{
    std::vector<std::string> items;
    HWND systemMenu = WinWindowFromID(frame, FID_SYSMENU);
    USHORT buttonId = SHORT1FROMMR(WinSendMsg(systemMenu, MM_ITEMIDFROMPOSITION, 0, 0));
    MENUITEM button = {};
    WinSendMsg(systemMenu, MM_QUERYITEM, MPFROM2SHORT(buttonId, FALSE), MPFROMP(&button));
    HWND pullDown = button.hwndSubMenu;
    LONG count = (LONG)SHORT1FROMMR(WinSendMsg(pullDown, MM_QUERYITEMCOUNT, 0, 0));
    for (LONG position = 0; position < count; ++position) {
        SHORT id = (SHORT)SHORT1FROMMR(
            WinSendMsg(pullDown, MM_ITEMIDFROMPOSITION, MPFROMSHORT(position), 0));
        char text[256] = "";
        WinSendMsg(pullDown, MM_QUERYITEMTEXT, MPFROM2SHORT(id, sizeof text), MPFROMP(text));
        MENUITEM item = {};
        WinSendMsg(pullDown, MM_QUERYITEM, MPFROM2SHORT(id, FALSE), MPFROMP(&item));
        // Needs both the style and an empty text, so a separator that carries text is listed like
        // an ordinary item, as its id, a colon and the text.
        if ((item.afStyle & MIS_SEPARATOR) != 0 && text[0] == '\0')
            items.push_back("<separator>");
        else
            items.push_back(std::to_string(id) + ":" + text);
    }
    return items;
}

bool SameRect(const RECTL &a, const RECTL &b)
{
    return a.xLeft == b.xLeft && a.yBottom == b.yBottom && a.xRight == b.xRight &&
           a.yTop == b.yTop;
}

std::string RectText(const RECTL &r)
{
    std::ostringstream out;
    out << "(" << r.xLeft << ", " << r.yBottom << ", " << r.xRight << ", " << r.yTop << ")";
    return out.str();
}

// Readers are plain functions with no context argument, so the picture to return and the record of
// calls have to be shared here.
static StandInReaders standIns;

static int StandInRead(ImageAttributes *attrs, const char *path, PBYTE *bits,
                       PBITMAPINFOHEADER2 header, PBITMAPINFO2 *info)
{
    standIns.lastPath = path;
    const StandInPicture &p = standIns.picture;
    // Any result other than 1 is passed on at once, leaving the caller's outputs untouched.
    if (p.result != 1)
        return p.result;

    memset(header, 0, sizeof *header);
    header->cbFix = 64;
    header->cx = p.width;
    header->cy = p.height;
    header->cPlanes = p.planes;
    header->cBitCount = p.bitCount;
    header->cxResolution = p.xResolution;
    header->cyResolution = p.yResolution;

    const ULONG depth = (ULONG)p.planes * p.bitCount;
    // Rows are padded to whole 4-byte units: 5 pixels of 24 bits take 15 bytes, stored as 16.
    const ULONG stride = ((p.width * depth + 7) / 8 + 3) & ~3u;
    // Only depths up to 8 bits have a colour table: 8 gives 256 entries, 24 gives none.
    const ULONG colours = depth <= 8 ? 1u << depth : 0;
    *info = static_cast<PBITMAPINFO2>(malloc(64 + 4 * (colours > 0 ? colours : 1)));
    *bits = static_cast<PBYTE>(PmAllocateBlock(size_t(stride) * p.height));
    // If either allocation fails, both are given back, each through the release that matches its
    // allocator.
    if (*info == nullptr || *bits == nullptr) {
        free(*info);
        PmFreeBlock(*bits);
        return 0;
    }
    memcpy(*info, header, 64);
    for (ULONG i = 0; i < colours; ++i)
        (*info)->argbColor[i] = RGB2{(BYTE)i, (BYTE)(255 - i), (BYTE)(i / 2), 0};
    // Predictable bytes that wrap at 256: byte 40 holds 280 - 256 = 24.
    for (ULONG i = 0; i < stride * p.height; ++i)
        (*bits)[i] = (BYTE)(i * 7);

    attrs->width = p.width;
    attrs->height = p.height;
    attrs->xResolution = p.xResolution;
    attrs->yResolution = p.yResolution;
    attrs->planes = p.planes;
    attrs->bitCount = p.bitCount;
    return 1;
}

static int StandInBmp(ImageAttributes *attrs, const char *path, PBYTE *bits,
                      PBITMAPINFOHEADER2 header, PBITMAPINFO2 *info)
{
    // Counted before the read, so failed reads are included.
    ++standIns.bmpCalls;
    return StandInRead(attrs, path, bits, header, info);
}

static int StandInJpg(ImageAttributes *attrs, const char *path, PBYTE *bits,
                      PBITMAPINFOHEADER2 header, PBITMAPINFO2 *info)
{
    ++standIns.jpgCalls;
    return StandInRead(attrs, path, bits, header, info);
}

StandInReaderScope::StandInReaderScope() : readers(standIns), sources(pictureSources)
{
    // Clears the counts, the last path and the picture settings of an earlier scope.
    standIns = StandInReaders();
    for (PictureReaderEntry &entry : sources.readers) {
        if (strcmp(entry.suffix, ".bmp") == 0)
            entry.reader = StandInBmp;
        else if (strcmp(entry.suffix, ".jpg") == 0)
            entry.reader = StandInJpg;
    }
    // ResetViewerApp would wipe this pointer, so the scope has to open after the reset and cannot
    // reach into RunMain.
    viewerApp.document.sources = &sources;
}

StandInReaderScope::~StandInReaderScope()
{
    // The document must stop pointing into this object before it goes away.
    viewerApp.document.sources = &pictureSources;
}

int FailingResampler(PBITMAPINFO2 *, PBITMAPINFOHEADER2, PBYTE *, const BITMAPINFO2 *,
                     const BITMAPINFOHEADER2 *, const BYTE *, ULONG, ULONG)
{
    return 0;
}

// The queue needs the anchor block, so that comes first. Windows wait for Start, which lets a test
// adjust viewerApp in between.
void ViewerSession::SetUp()
{
    ResetViewerApp();
    hab = WinInitialize(0);
    ASSERT_NE(hab, NULLHANDLE);
    queue = WinCreateMsgQueue(hab, 0);
}

void ViewerSession::Start(const char *file)
{
    viewerApp.initialFile = file;
    viewerApp.CreateWindows(hab, ClientWindowProc);
    started = true;
}

// Undoes the setup in reverse: windows, queue, anchor block. Each step is taken only if its
// counterpart was reached, since a test may never call Start.
void ViewerSession::TearDown()
{
    if (started)
        viewerApp.DestroyWindows();
    if (queue != NULLHANDLE)
        WinDestroyMsgQueue(queue);
    if (hab != NULLHANDLE)
        WinTerminate(hab);
}

int RunMain(const std::vector<std::string> &arguments)
{
    ResetViewerApp();
    std::vector<std::string> storage;
    storage.push_back("pelmark");
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    // Taken only once storage is complete, because a growing vector would move the strings and
    // leave these pointers dangling.
    for (std::string &s : storage)
        argv.push_back(s.data());
    // C promises a null pointer at argv[argc], and the count passed to main leaves it out.
    argv.push_back(nullptr);
    return PelmarkMain((int)storage.size(), argv.data());
}

int RunViewer(HeadlessDisplay &display, const std::vector<std::string> &arguments,
              const std::function<void()> &check)
{
    int idleCalls = 0;
    display.SetIdleHandler([&]() {
        ++idleCalls;
        if (idleCalls == 1) {
            check();
            display.TypeKey(VK_NEWLINE);
            return true;
        }
        // A second wait means Enter did not end the loop, so the test is marked as failed here.
        ADD_FAILURE() << "the released Enter key did not end the message loop";
        return false;
    });
    int status = RunMain(arguments);
    // The handler refers to this function's locals, so it must be removed before they go out of
    // scope.
    display.SetIdleHandler(nullptr);
    return status;
}

}
