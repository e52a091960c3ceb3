// How a run ends when the window system fails under it: the exit status, the
// one line on the standard error stream, and no window left behind.
#include "display_driver.h"
#include "viewer_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace viewer_test;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

bool RefuseToOpen() { return false; }

bool ReachButCannotDraw()
{
    PmDisplayUnusable();
    return false;
}

TEST(SessionEnd, WithoutAUsableDisplayTheViewerSaysWhyAndEndsWithStatusOne)
{
    const std::string bmp = WriteBmp("end_no_display.bmp", 8, 6);
    // The unusable display first: what it reported must not stay for the next failure.
    const struct Case {
        const char *what;
        bool (*open)();
        const char *line;
    } cases[] = {
        {"a grey screen", ReachButCannotDraw, "pelmark: the display cannot show colours\n"},
        {"no display", RefuseToOpen, "pelmark: no display could be opened\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DisplayDriver driver{};
        driver.name = c.what;
        driver.open = c.open;
        PmSetDisplayDriver(&driver);
        CaptureStderr();
        const int status = RunMain({bmp});
        const std::string errors = GetCapturedStderr();
        PmSetDisplayDriver(nullptr);

        EXPECT_EQ(status, 1);
        EXPECT_EQ(errors, c.line);
        EXPECT_EQ(viewerApp.frameWindow, NULLHANDLE);
    }
}

// --help and --version answer on the standard output and end at once: a
// driver that cannot open shows that no display was asked for.
TEST(SessionEnd, HelpAndVersionPrintAndEndWithoutADisplay)
{
    const struct Case {
        std::vector<std::string> arguments;
        const char *start;
    } cases[] = {
        {{"--help"}, "Usage: pelmark [PICTURE] [-rX_Y_CX_CY]\n"},
        {{"picture.bmp", "--version"}, "pelmark 1.27c\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.back());
        DisplayDriver driver{};
        driver.name = "refuses";
        driver.open = RefuseToOpen;
        PmSetDisplayDriver(&driver);
        CaptureStdout();
        CaptureStderr();
        const int status = RunMain(c.arguments);
        const std::string errors = GetCapturedStderr();
        const std::string output = GetCapturedStdout();
        PmSetDisplayDriver(nullptr);

        EXPECT_EQ(status, 0);
        EXPECT_EQ(errors, "");
        EXPECT_EQ(output.rfind(c.start, 0), 0u) << output;
        EXPECT_EQ(viewerApp.frameWindow, NULLHANDLE);
    }
}

TEST(SessionEnd, LosingTheDisplayEndsWithStatusOneAndOneLine)
{
    HeadlessDisplay display;
    const std::string bmp = WriteBmp("end_lost.bmp", 30, 20);
    // Input arriving with the loss, as events read just before it, must not
    // turn the end into an ordinary one.
    for (bool enterTyped : {false, true}) {
        SCOPED_TRACE(enterTyped ? "Enter typed as the display went" : "no input after the loss");
        HWND frame = NULLHANDLE;
        int waits = 0;
        display.SetIdleHandler([&]() {
            if (waits++ > 0) {
                ADD_FAILURE() << "the viewer waited for input after losing its display";
                return false;
            }
            frame = viewerApp.frameWindow;
            EXPECT_TRUE(display.IsShown(frame));
            EXPECT_EQ(viewerApp.document.displayWidth, 30);
            display.LoseDisplay();
            if (enterTyped)
                display.TypeKey(VK_NEWLINE);
            return true;
        });
        CaptureStderr();
        const int status = RunMain({bmp});
        const std::string errors = GetCapturedStderr();
        display.SetIdleHandler(nullptr);

        EXPECT_EQ(status, 1);
        EXPECT_EQ(errors, "pelmark: the display was lost\n");
        EXPECT_NE(frame, NULLHANDLE);
        EXPECT_TRUE(display.TopLevelWindows().empty());
    }

    // The next session starts clear of the loss.
    CaptureStderr();
    EXPECT_EQ(RunViewer(display, {bmp}, [] {}), 0);
    EXPECT_EQ(GetCapturedStderr(), "");
}

}
