// The space docks reserve, searched for in a window tree made here: docks on
// the root, inside plain parents as window managers nest them, and ones that
// are not shown.
// gtest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "x11_struts.h"
#include "x11_test_support.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <tuple>

using namespace x11test;

namespace {

auto Key(const PmStrut &s)
{
    return std::make_tuple(s.left, s.right, s.top, s.bottom, s.leftStartY, s.leftEndY, s.rightStartY, s.rightEndY,
                           s.topStartX, s.topEndX, s.bottomStartX, s.bottomEndX);
}

class TreeOfDocks {
public:
    explicit TreeOfDocks(Display *dpy) : dpy_(dpy) {}

    Window Make(Window parent, bool mapped)
    {
        Window w = XCreateSimpleWindow(dpy_, parent, 0, 0, 50, 20, 0, 0, 0);
        if (mapped)
            XMapWindow(dpy_, w);
        return w;
    }
    void SetLongs(Window w, const char *name, std::vector<long> values)
    {
        XChangeProperty(dpy_, w, AtomNamed(dpy_, name), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char *>(values.data()), int(values.size()));
    }
    Window Dock(Window parent, bool mapped, const PmStrut &s)
    {
        Window w = Make(parent, mapped);
        SetLongs(w, "_NET_WM_STRUT_PARTIAL",
                 {s.left, s.right, s.top, s.bottom, s.leftStartY, s.leftEndY, s.rightStartY, s.rightEndY, s.topStartX,
                  s.topEndX, s.bottomStartX, s.bottomEndX});
        return w;
    }

private:
    Display *dpy_;
};

TEST(X11Struts, EveryShownDockIsFoundWhereverItSits)
{
    VirtualScreen screen(Desktop{"Bare", Server::Xvfb, 24, {{0, 0, 1024, 768}}, nullptr, 0});
    ASSERT_TRUE(screen.Ready());
    Display *dpy = screen.display();
    const Window root = DefaultRootWindow(dpy);
    TreeOfDocks tree(dpy);
    const PmStrut onRoot{0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1023};
    const PmStrut inFrame{0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 1024};
    const PmStrut deep{64, 0, 0, 0, 0, 767, 0, 0, 0, 0, 0, 0};
    const PmStrut hidden{0, 0, 30, 0, 0, 0, 0, 0, 0, 1023, 0, 0};
    tree.Dock(root, true, onRoot);
    // Inside a window manager's container, as i3 keeps its bar.
    tree.Dock(tree.Make(root, true), true, inFrame);
    tree.Dock(tree.Make(tree.Make(tree.Make(root, true), true), true), true, deep);
    // Not viewable: unmapped itself, or inside an unmapped parent.
    tree.Dock(root, false, hidden);
    tree.Dock(tree.Make(root, false), true, hidden);
    // Inside a client: its own windows reserve nothing.
    const Window client = tree.Make(root, true);
    tree.SetLongs(client, "WM_STATE", {1, 0});
    tree.Dock(client, true, hidden);
    // Skipped, as the searcher's own windows are.
    const Window own = tree.Make(root, true);
    tree.Dock(own, true, hidden);
    // Only the older property: the whole bottom edge.
    tree.SetLongs(tree.Make(tree.Make(root, true), true), "_NET_WM_STRUT", {0, 0, 0, 25});
    XSync(dpy, False);

    const PmStrutAtoms atoms{AtomNamed(dpy, "_NET_WM_STRUT_PARTIAL"), AtomNamed(dpy, "_NET_WM_STRUT"),
                             AtomNamed(dpy, "WM_STATE")};
    std::vector<PmStrut> found = PmFindStruts(dpy, root, 1024, 768, atoms, [&](Window w) { return w == own; });
    std::vector<decltype(Key(onRoot))> keys;
    for (const PmStrut &s : found)
        keys.push_back(Key(s));
    std::sort(keys.begin(), keys.end());
    std::vector<decltype(Key(onRoot))> expected{Key(onRoot), Key(inFrame), Key(deep),
                                                Key(PmStrut{0, 0, 0, 25, 0, 767, 0, 767, 0, 1023, 0, 1023})};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);
}

}  // namespace
