// The X11 driver's scale factor, read from the Xft.dpi line of the root's
// resources as desktops and xrdb leave it there.
#include "x11_scale.h"

#include <gtest/gtest.h>

namespace {

TEST(X11Scale, IsXftDpiOverNinetySixRoundedToAWholeFactor)
{
    const struct Case {
        const char *resources;
        LONG scale;
    } cases[] = {
        {nullptr, 1},
        {"", 1},
        {"Xft.dpi:\t96\n", 1},
        {"Xft.dpi:\t192\n", 2},
        {"Xft.dpi:\t192", 2},
        {"Xft.dpi: 144.5\n", 2},
        {"Xft.dpi:\t143\n", 1},
        {"Xft.dpi:\t288\r\n", 3},
        {"Xft.dpi:\t72\n", 1},
        {"Xft.dpi:\t0\n", 1},
        {"Xft.dpi:\t-192\n", 1},
        {"Xft.dpi:\tlarge\n", 1},
        {"Xft.dpi:\t192dpi\n", 1},
        {"Xft.dpi:\t\n", 1},
        {"Xft.dpi 192\n", 1},
        {"Xft.dpiX:\t192\n", 1},
        {"NotXft.dpi:\t192\n", 1},
        {"Xft.dpi:\t99999999999999999999\n", kLargestScreenScale},
        {"Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2},
        {"*customization:\t-color\nXcursor.size:\t48\n", 1},
        {"  Xft.dpi :  192  \n", 2},
        {"Xft.dpi:\t96\nXft.dpi:\t192\n", 2},
    };
    // EXPECT lets the remaining rows run after a mismatch.
    for (const Case &c : cases)
        EXPECT_EQ(ScreenScaleFromResources(c.resources), c.scale) << (c.resources ? c.resources : "(null)");
}

}  // namespace
