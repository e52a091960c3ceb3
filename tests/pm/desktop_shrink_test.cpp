// Frames made to fit a desktop that has shrunk under them, as the display
// driver reports it once the window system tells what it adds around a frame.
#include "display_driver.h"
#include "window_core_support.h"

namespace {

TEST_F(WindowCoreTest, AFrameLargerThanAShrunkDesktopFitsItAlongEachSideItOverran)
{
    CreateFrame(100, 100);
    const struct {
        const char *what;
        LONG x, y, cx, cy;   // before, on a desktop of 1024 x 768
        bool shown;
        LONG toX, toY, toCx, toCy;   // on one of 1016 x 742
    } cases[] = {
        {"both sides", 0, 0, 1024, 768, true, 0, 0, 1016, 742},
        {"wider only", 30, 100, 1020, 300, true, 0, 100, 1016, 300},
        {"taller only", 200, 10, 400, 760, true, 200, 0, 400, 742},
        {"smaller", 50, 60, 300, 200, true, 50, 60, 300, 200},
        {"as large", 0, 0, 1016, 742, true, 0, 0, 1016, 742},
        {"hidden", 0, 0, 1024, 768, false, 0, 0, 1024, 768},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        display.SetScreenSize(1024, 768);
        WinSetWindowPos(frame, HWND_TOP, c.x, c.y, c.cx, c.cy, SWP_MOVE | SWP_SIZE | (c.shown ? SWP_SHOW : SWP_HIDE));
        display.SetScreenSize(1016, 742);
        PmInputDesktopShrunk();
        SWP swp{};
        WinQueryWindowPos(frame, &swp);
        EXPECT_EQ(swp.x, c.toX);
        EXPECT_EQ(swp.y, c.toY);
        EXPECT_EQ(swp.cx, c.toCx);
        EXPECT_EQ(swp.cy, c.toCy);
    }
}

}  // namespace
