// The desktop the X11 driver chooses: one monitor, less what docks reserve and
// within what the window manager publishes.
#include "x11_work_area.h"

#include <gtest/gtest.h>

namespace {

// Rows count downwards from the top. Side by side these make a 2304x1024 screen in which kLeft
// ends at row 768, so 256 rows below it belong to no monitor.
constexpr PmRootBox kLeft{0, 0, 1024, 768}, kRight{1024, 0, 1280, 1024};
// Sits directly under kLeft, for a 1024x1536 screen.
constexpr PmRootBox kLower{0, 768, 1024, 768};

// A strut on the bottom edge only. The height counts up from the screen's bottom, and both ends of
// the column range are included, so 0 to 1023 covers 1024 columns.
PmStrut Bottom(LONG height, LONG fromX, LONG toX) { return PmStrut{0, 0, 0, height, 0, 0, 0, 0, 0, 0, fromX, toX}; }

// A strut counts for a monitor only if its range meets the monitor and its depth reaches it. On
// the 1024-row screen a 296-row bottom panel starts at row 728 and takes 40 rows from kLeft, while
// a 40-row one starts at row 984 and takes none. A strut of 500 would leave 268 of 768 rows, less
// than half, so the whole monitor is expected.
TEST(X11WorkArea, IsTheMonitorLessWhatReachesIntoIt)
{
    // Ends 25 rows above kLeft's bottom. With a 40-row panel as well, the tighter limit wins: 728
    // rows, not 743.
    const PmRootBox icewmBar{0, 0, 1024, 743};
    // Covers both monitors, so it must be cut to the one asked about.
    const PmRootBox spanning{0, 0, 2304, 1024};
    const struct Case {
        const char *what;
        PmRootBox monitor;
        // The whole screen's size, needed because struts are measured from its edges: 1380 from
        // the right of 2304 starts at column 924, which is the width kLeft keeps.
        LONG screenCx, screenCy;
        std::vector<PmStrut> struts;
        // Null when the window manager publishes no area.
        const PmRootBox *published;
        PmRootBox area;
    } cases[] = {
        {"a bare screen", kLeft, 1024, 768, {}, nullptr, kLeft},
        {"a 40-row panel at the bottom", kLeft, 1024, 768, {Bottom(40, 0, 1023)}, nullptr, {0, 0, 1024, 728}},
        {"a task bar the window manager leaves out", kLeft, 1024, 768, {}, &icewmBar, icewmBar},
        {"a panel inside the published area", kLeft, 1024, 768, {Bottom(40, 0, 1023)}, &icewmBar, {0, 0, 1024, 728}},
        {"a top bar and a left dock", kLeft, 1024, 768,
         {PmStrut{0, 0, 20, 0, 0, 0, 0, 0, 0, 1023, 0, 0}, PmStrut{64, 0, 0, 0, 0, 767, 0, 0, 0, 0, 0, 0}}, nullptr,
         {64, 20, 960, 748}},
        {"a panel along the short monitor's bottom, seen from it", kLeft, 2304, 1024, {Bottom(296, 0, 1023)},
         nullptr, {0, 0, 1024, 728}},
        {"the same panel seen from its taller neighbour", kRight, 2304, 1024, {Bottom(296, 0, 1023)}, nullptr,
         kRight},
        {"a panel along the whole screen's bottom, seen from the short monitor", kLeft, 2304, 1024,
         {Bottom(40, 0, 2303)}, nullptr, kLeft},
        {"the same panel seen from the tall monitor", kRight, 2304, 1024, {Bottom(40, 0, 2303)}, nullptr,
         {1024, 0, 1280, 984}},
        {"a right dock on the right monitor", kRight, 2304, 1024,
         {PmStrut{0, 100, 0, 0, 0, 0, 0, 1023, 0, 0, 0, 0}}, nullptr, {1024, 0, 1180, 1024}},
        {"a plain strut along a whole edge", kLeft, 1024, 768, {PmStrut{0, 0, 0, 25, 0, 767, 0, 767, 0, 1023, 0, 1023}},
         nullptr, {0, 0, 1024, 743}},
        {"a strut that would leave less than half", kLeft, 1024, 768, {Bottom(500, 0, 1023)}, nullptr, kLeft},
        // Monitors one above the other: a left dock's range ending on the
        // lower one's first row reaches it; one row short, it does not.
        {"a left dock ending on the lower monitor's first row", kLower, 1024, 1536,
         {PmStrut{64, 0, 0, 0, 700, 768, 0, 0, 0, 0, 0, 0}}, nullptr, {64, 768, 960, 768}},
        {"a left dock ending just above the lower monitor", kLower, 1024, 1536,
         {PmStrut{64, 0, 0, 0, 700, 767, 0, 0, 0, 0, 0, 0}}, nullptr, kLower},
        {"a bottom panel starting on the right monitor's first column, seen from the left one", kLeft, 2304, 1024,
         {Bottom(40, 1024, 2303)}, nullptr, kLeft},
        // A right strut counts from the screen's right edge, not the monitor's.
        {"a right dock reaching from the screen's edge into the left monitor", kLeft, 2304, 1024,
         {PmStrut{0, 1380, 0, 0, 0, 0, 0, 767, 0, 0, 0, 0}}, nullptr, {0, 0, 924, 768}},
        {"a right dock along the right monitor only, seen from the left one", kLeft, 2304, 1024,
         {PmStrut{0, 100, 0, 0, 0, 0, 0, 1023, 0, 0, 0, 0}}, nullptr, kLeft},
        {"a published area that does not meet the monitor", kRight, 2304, 1024, {}, &icewmBar, kRight},
        {"a published area spanning more than the monitor", kRight, 2304, 1024, {}, &spanning, kRight},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PmRootBox a = PmUsableArea(c.monitor, c.screenCx, c.screenCy, c.struts, c.published);
        EXPECT_EQ(a.x, c.area.x);
        EXPECT_EQ(a.y, c.area.y);
        EXPECT_EQ(a.cx, c.area.cx);
        EXPECT_EQ(a.cy, c.area.cy);
    }
}

// A monitor's far edges are exclusive: column 1023 is still kLeft's and 1024 is kRight's. The last
// two points lie on no monitor, one in the gap below kLeft and one off the screen, and both expect
// index 0.
TEST(X11WorkArea, MonitorIsTheOneUnderThePointer)
{
    // The order matters, since the expected results are indexes into this list.
    const std::vector<PmRootBox> monitors{kLeft, kRight};
    const struct {
        LONG x, y;
        size_t monitor;
    } cases[] = {{0, 0, 0}, {1023, 767, 0}, {1024, 0, 1}, {2303, 1023, 1}, {500, 900, 0}, {-1, -1, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(PmMonitorAt(monitors, c.x, c.y), c.monitor);
    }
}

}  // namespace
