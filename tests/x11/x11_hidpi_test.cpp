// The viewer on a screen whose desktop sets Xft.dpi in the root's resources,
// as xrdb leaves it: the frame's title row follows the dots an inch, and the
// picture stays one pixel to a screen pixel.
// gtest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "root_colours.h"
#include "x11_test_support.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <cstring>
#include <string>

using namespace x11test;

namespace {

void SetResources(Display *dpy, const char *resources)
{
    XChangeProperty(dpy, DefaultRootWindow(dpy), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(resources), int(std::strlen(resources)));
    XSync(dpy, False);
}

// Whether the frame is the client's size and a title row of rows above it,
// the row one colour along its right end, and the client shows the picture
// pixel for pixel.
::testing::AssertionResult TitleRowAbovePicture(Display *dpy, Window frame, const Picture &picture, int rows)
{
    const Box b = RootBox(dpy, frame);
    if (b.width != picture.width || b.height != picture.height + rows)
        return ::testing::AssertionFailure() << "frame of " << b.width << "x" << b.height;
    const std::vector<uint32_t> edge = ScreenPixels(dpy, Box{b.x + b.width - 2, b.y, 1, rows});
    for (size_t row = 0; row < edge.size(); ++row)
        if (edge[row] != edge.front())
            return ::testing::AssertionFailure() << "the title row's right end changes colour at row " << row;
    const std::vector<uint32_t> shown = ScreenPixels(dpy, Box{b.x, b.y + rows, picture.width, picture.height});
    if (shown.size() != picture.pixels.size())
        return ::testing::AssertionFailure() << "no screenshot";
    const Visual *visual = DefaultVisual(dpy, DefaultScreen(dpy));
    for (int row = 0; row < picture.height; ++row)
        for (int col = 0; col < picture.width; ++col)
            if (shown[size_t(row * picture.width + col)] != NearestColour(visual, picture.At(col, row)))
                return ::testing::AssertionFailure() << "pixel (" << col << ", " << row << ") differs";
    return ::testing::AssertionSuccess();
}

TEST(X11HiDpi, TheTitleRowFollowsXftDpiAndThePictureStaysExact)
{
    const struct Case {
        const char *resources;
        int titleRow;
    } cases[] = {
        {"", 22},
        {"Xft.antialias:\t1\nXft.dpi:\t96\n", 22},
        {"Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 44},
    };
    const Desktop desktop{"UltraHd", Server::Xvfb, 24, {{0, 0, 3840, 2160}}, nullptr, 0};
    TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const Picture picture = MakePicture(300, 120, 5);
    const std::string path = dir.Path() + "/picture.bmp";
    ASSERT_TRUE(WriteBmp(path, picture));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.resources);
        VirtualScreen screen(desktop);
        ASSERT_TRUE(screen.Ready());
        Display *dpy = screen.display();
        SetResources(dpy, c.resources);
        Viewer viewer(screen, {path});
        Window frame = WaitForWindowOf(dpy, viewer.Pid(), [&](Window w) {
            return !OverrideRedirect(dpy, w) && StringProperty(dpy, w, "_NET_WM_NAME") == kTitle;
        });
        ASSERT_NE(frame, None);
        EXPECT_TRUE(WaitFor([&] { return bool(TitleRowAbovePicture(dpy, frame, picture, c.titleRow)); }))
            << TitleRowAbovePicture(dpy, frame, picture, c.titleRow).message();
        EXPECT_TRUE(WaitFor([&] { return HasKeyboard(dpy, frame); }));
        TypeKey(dpy, XK_Return);
        EXPECT_EQ(viewer.WaitForExit(), 0);
    }
}

}  // namespace
