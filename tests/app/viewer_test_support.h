// Helpers shared by the viewer tests: a fresh viewerApp per test, a PM session
// with the viewer's windows, picture fixtures and stand-in readers.
#ifndef TESTS_APP_VIEWER_TEST_SUPPORT_H
#define TESTS_APP_VIEWER_TEST_SUPPORT_H

#include "../support/temp_files.h"
#include "headless_display.h"
#include "picture_sources.h"
#include "viewer_app.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace viewer_test {

// Destroys viewerApp and builds it again in zeroed storage, as at process start,
// so that the next paint is the first one again.
void ResetViewerApp();

using pelmark_test::TempPath;
using pelmark_test::WriteTempFile;

// The colour of picture pixel (x, y) in the fixtures, 0x00RRGGBB; red tells
// fixtures apart.
uint32_t PatternColour(LONG x, LONG y, uint8_t red = 0x40);

// Writes a 24-bit BMP (Windows info header) of the pattern; resolutions in
// pixels per metre. Returns the path.
std::string WriteBmp(const std::string &name, LONG cx, LONG cy, uint8_t red = 0x40,
                     LONG xResolution = 2835, LONG yResolution = 2835);

// Writes a JPEG of one colour with cjpeg; empty when that failed.
std::string WriteFlatJpeg(const std::string &name, LONG cx, LONG cy, uint32_t colour);

LONG TitleBarHeight();

// The frame rectangle expected for a client of cx x cy at the desktop origin on
// the 1024 x 768 test screen.
RECTL ExpectedFrameRect(LONG cx, LONG cy);

// Whether a frame at the desktop origin around a client 0 high is wide enough
// for its title bar to show the system-menu button and the whole fixed title.
::testing::AssertionResult HoldsTheWholeTitle(const RECTL &frame);

std::string WindowText(HWND hwnd);

// The texts of the system menu pull-down's items, in order; a separator gives
// "<separator>".
std::vector<std::string> SystemMenuItems(HWND frame);

bool SameRect(const RECTL &a, const RECTL &b);
std::string RectText(const RECTL &r);

#define EXPECT_RECT_EQ(expected, actual) \
    EXPECT_TRUE(::viewer_test::SameRect(expected, actual)) \
        << "expected " << ::viewer_test::RectText(expected) << ", got " \
        << ::viewer_test::RectText(actual)

// A stand-in for a picture reader: reports the configured attributes with a
// pattern of pixels, or fails; counts its calls.
struct StandInPicture {
    ULONG width = 4;
    ULONG height = 2;
    ULONG xResolution = 0;
    ULONG yResolution = 0;
    USHORT planes = 1;
    USHORT bitCount = 24;
    int result = 1;
};

struct StandInReaders {
    StandInPicture picture;
    int bmpCalls = 0;
    int jpgCalls = 0;
    std::string lastPath;
};

// While it lives, viewerApp's document reads with the stand-ins (and its
// resampler may be replaced); the real ones come back when it ends.
class StandInReaderScope {
public:
    StandInReaderScope();
    ~StandInReaderScope();
    StandInReaders &readers;
    PictureSources sources;
};

int FailingResampler(PBITMAPINFO2 *, PBITMAPINFOHEADER2, PBYTE *, const BITMAPINFO2 *,
                     const BITMAPINFOHEADER2 *, const BYTE *, ULONG, ULONG);

// A PM session on a 1024 x 768 headless display, with viewerApp's windows made
// by CreateWindows as main makes them; nothing is dispatched yet.
class ViewerSession : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Creates the windows with the given path in initialFile (null for none).
    void Start(const char *file);

    HeadlessDisplay display{1024, 768};
    HAB hab = NULLHANDLE;
    HMQ queue = NULLHANDLE;
    bool started = false;
};

// Runs PelmarkMain, on a fresh viewerApp, with the arguments after the
// program's name; its status.
int RunMain(const std::vector<std::string> &arguments);

// Runs PelmarkMain with the arguments; at its first wait for input calls
// check, then releases Enter, which must end the run.
int RunViewer(HeadlessDisplay &display, const std::vector<std::string> &arguments,
              const std::function<void()> &check);

}

#endif
