// The work area the viewer's corner keeps to is that of the desktop shown
// now: _NET_WORKAREA holds one area a desktop, _NET_CURRENT_DESKTOP says which.
// gtest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "x11_test_support.h"

#include <X11/Xatom.h>

#include <csignal>

using namespace x11test;

namespace {

void SetLongs(Display *dpy, const char *name, std::vector<long> values)
{
    XChangeProperty(dpy, DefaultRootWindow(dpy), AtomNamed(dpy, name), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(values.data()), int(values.size()));
}

TEST(X11WorkArea, IsTheCurrentDesktopsWhereSeveralArePublished)
{
    const struct Case {
        long current;
        int bottom;   // of the frame, in root rows
    } cases[] = {{0, 740}, {1, 700}, {2, 650}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "desktop " << c.current);
        VirtualScreen screen(Desktop{"Bare", Server::Xvfb, 24, {{0, 0, 1024, 768}}, nullptr, 0});
        ASSERT_TRUE(screen.Ready());
        Display *dpy = screen.display();
        SetLongs(dpy, "_NET_WORKAREA", {0, 0, 1024, 740, 0, 0, 1024, 700, 0, 0, 1024, 650});
        SetLongs(dpy, "_NET_CURRENT_DESKTOP", {c.current});
        XSync(dpy, False);
        TempDir dir;
        const std::string path = dir.Path() + "/picture.bmp";
        ASSERT_TRUE(WriteBmp(path, MakePicture(120, 80, 5)));
        Viewer viewer(screen, {path});
        Window frame = WaitForWindowOf(dpy, viewer.Pid(), [&](Window w) {
            return !OverrideRedirect(dpy, w) && StringProperty(dpy, w, "_NET_WM_NAME") == kTitle;
        });
        ASSERT_NE(frame, None);
        EXPECT_TRUE(WaitFor([&] {
            const Box b = RootBox(dpy, frame);
            return b.x == 0 && b.y + b.height == c.bottom;
        })) << "the frame's bottom is at " << RootBox(dpy, frame).y + RootBox(dpy, frame).height;
        kill(viewer.Pid(), SIGTERM);
        viewer.WaitForExit();
    }
}

}  // namespace
