// The viewer on real X servers, on each desktop of the table (window managers,
// panels, monitors), seen from outside through X: its window, place, pixels,
// title, keys, system menu and drops.
// gtest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "root_colours.h"
#include "x11_test_support.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace x11test;

namespace {

class X11Viewer : public ::testing::TestWithParam<Desktop> {
protected:
    void SetUp() override
    {
        screen_ = std::make_unique<VirtualScreen>(GetParam());
        ASSERT_TRUE(screen_->Ready()) << "the desktop " << GetParam().name << " did not start";
        ASSERT_FALSE(dir_.Path().empty());
        dpy_ = screen_->display();
    }

    std::string Fixture(const std::string &name, const Picture &picture)
    {
        std::string path = dir_.Path() + "/" + name;
        EXPECT_TRUE(WriteBmp(path, picture));
        return path;
    }

    // The viewer's frame once its first paint has set the title, the window
    // manager has given it the size and place it asked for, and it has the
    // keyboard (keys typed before that would be lost, clicks land elsewhere).
    Window WaitForFrame(Viewer &viewer)
    {
        Window w = WaitForWindowOf(dpy_, viewer.Pid(), [&](Window w) {
            return !OverrideRedirect(dpy_, w) && StringProperty(dpy_, w, "_NET_WM_NAME") == kTitle;
        });
        if (w != None)
            WaitFor([&] { return HasKeyboard(dpy_, w) && SizedAsAsked(w) && AtLowerLeft(w); });
        return w;
    }

    // The viewer asks for each size in the size hints before it asks for the size.
    bool SizedAsAsked(Window w)
    {
        XSizeHints hints{};
        long supplied = 0;
        const Box b = RootBox(dpy_, w);
        return XGetWMNormalHints(dpy_, w, &hints, &supplied) && (hints.flags & PMinSize) &&
               b.width == hints.min_width && b.height == hints.min_height;
    }

    bool PopupShown(Viewer &viewer)
    {
        return FindWindowOf(dpy_, viewer.Pid(), [&](Window w) { return OverrideRedirect(dpy_, w); }) != None;
    }

    Window WaitForPopup(Viewer &viewer)
    {
        return WaitForWindowOf(dpy_, viewer.Pid(), [&](Window w) { return OverrideRedirect(dpy_, w); });
    }

    // The client area: the frame below its title row.
    Box ClientBox(Window frame)
    {
        Box b = RootBox(dpy_, frame);
        return Box{b.x, b.y + kTitleRow, b.width, b.height - kTitleRow};
    }

    // Whether the client shows the picture's pixels from (x, yFromTop) on: each
    // at the screen's nearest colour, and on an 8-bit screen, dithered onto its
    // few colours, within a mean error of 24 in each channel.
    ::testing::AssertionResult Shows(Window frame, const Picture &picture, int x = 0, int yFromTop = 0)
    {
        Box client = ClientBox(frame);
        std::vector<uint32_t> pixels = ScreenPixels(dpy_, client);
        if (pixels.empty() || pixels.size() != size_t(client.width) * size_t(client.height))
            return ::testing::AssertionFailure() << "no screenshot";
        const Visual *visual = DefaultVisual(dpy_, DefaultScreen(dpy_));
        const bool fewColours = GetParam().depth <= 8;
        double error[3] = {0, 0, 0};
        for (int row = 0; row < client.height; ++row)
            for (int col = 0; col < client.width; ++col) {
                const uint32_t shown = pixels[size_t(row * client.width + col)];
                const uint32_t drawn = picture.At(x + col, yFromTop + row);
                if (!fewColours && shown != NearestColour(visual, drawn))
                    return ::testing::AssertionFailure() << "pixel (" << col << ", " << row << ") is " << std::hex
                                                         << shown << " for " << drawn;
                for (int c = 0; c < 3; ++c)
                    error[c] += std::abs(int(shown >> (8 * c) & 0xFF) - int(drawn >> (8 * c) & 0xFF));
            }
        for (int c = 0; c < 3; ++c)
            if (error[c] / double(pixels.size()) > 24)
                return ::testing::AssertionFailure() << "mean error " << error[c] / double(pixels.size())
                                                     << " in channel " << c << " (0 blue, 2 red)";
        return ::testing::AssertionSuccess();
    }

    // The frame with what the window manager adds around it: a border on the
    // window itself, and the frame it says it puts around.
    Box OuterBox(Window frame)
    {
        const Box b = RootBox(dpy_, frame);
        XWindowAttributes a;
        const int border = XGetWindowAttributes(dpy_, frame, &a) ? a.border_width : 0;
        std::vector<long> e = LongProperty(dpy_, frame, "_NET_FRAME_EXTENTS");
        e.resize(4, 0);
        return Box{b.x - border - int(e[0]), b.y - border - int(e[2]), b.width + 2 * border + int(e[0] + e[1]),
                   b.height + 2 * border + int(e[2] + e[3])};
    }

    // Whether the frame, with what the window manager adds, sits at the
    // lower-left corner of the usable part of the monitor under the pointer.
    bool AtLowerLeft(Window frame)
    {
        const Box b = OuterBox(frame), area = screen_->WorkArea();
        return b.x == area.x && b.y + b.height == area.y + area.height;
    }

    ::testing::AssertionResult PlacedAtLowerLeft(Window frame)
    {
        if (WaitFor([&] { return AtLowerLeft(frame); }))
            return ::testing::AssertionSuccess();
        const Box b = OuterBox(frame), area = screen_->WorkArea();
        return ::testing::AssertionFailure() << "frame at " << b.x << "," << b.y << " " << b.width << "x" << b.height
                                             << ", work area " << area.x << "," << area.y << " " << area.width << "x"
                                             << area.height;
    }

    bool ClientIs(Window frame, int width, int height)
    {
        Box b = ClientBox(frame);
        return b.width == width && b.height == height;
    }

    // Opens the system menu by clicking its button: a point after which every
    // earlier input has been handled.
    Window OpenSystemMenu(Viewer &viewer, Window frame)
    {
        Box b = RootBox(dpy_, frame);
        Click(dpy_, b.x + kTitleRow / 2, b.y + kTitleRow / 2);
        return WaitForPopup(viewer);
    }

    // WM_HINTS' icon pixmap and mask as "WxHxDEPTH WxHxDEPTH", or what is missing.
    std::string IconHintsOf(Window frame)
    {
        XWMHints *hints = XGetWMHints(dpy_, frame);
        if (!hints)
            return "no WM_HINTS";
        const bool both = (hints->flags & IconPixmapHint) && (hints->flags & IconMaskHint);
        const Pixmap pixmaps[] = {hints->icon_pixmap, hints->icon_mask};
        XFree(hints);
        if (!both)
            return "no icon hints";
        std::string shape;
        for (Pixmap p : pixmaps) {
            Window root = None;
            int x = 0, y = 0;
            unsigned w = 0, h = 0, border = 0, depth = 0;
            if (!XGetGeometry(dpy_, p, &root, &x, &y, &w, &h, &border, &depth))
                return "a hint names no pixmap";
            char one[40];
            std::snprintf(one, sizeof one, "%s%ux%ux%u", shape.empty() ? "" : " ", w, h, depth);
            shape += one;
        }
        return shape;
    }

    std::unique_ptr<VirtualScreen> screen_;
    Display *dpy_ = nullptr;
    TempDir dir_;
};

TEST_P(X11Viewer, ShowsThePictureOrItsRegionAtTheLowerLeft)
{
    const Picture picture = MakePicture(160, 100, 1);
    const std::string path = Fixture("first.bmp", picture);
    struct Case {
        std::vector<std::string> args;
        int width, height;   // of the client
        int x, yFromTop;     // the picture's pixel at the client's top-left corner
    } cases[] = {
        {{path}, 160, 100, 0, 0},
        {{path, "-r10_20_50_40"}, 50, 40, 10, 100 - 20 - 40},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.size() == 1 ? "whole picture" : c.args[1]);
        Viewer viewer(*screen_, c.args);
        Window frame = WaitForFrame(viewer);
        ASSERT_NE(frame, None);
        EXPECT_TRUE(PlacedAtLowerLeft(frame));
        EXPECT_TRUE(WaitFor([&] { return ClientIs(frame, c.width, c.height) && Shows(frame, picture, c.x, c.yFromTop); }))
            << Shows(frame, picture, c.x, c.yFromTop).message();
        EXPECT_EQ(StringProperty(dpy_, frame, "WM_NAME"), kTitle);
        EXPECT_EQ(StringProperty(dpy_, frame, "WM_CLASS"), std::string("pelmark\0Pelmark\0", 16));
        std::vector<long> motif = LongProperty(dpy_, frame, "_MOTIF_WM_HINTS");
        ASSERT_GE(motif.size(), 3u);
        EXPECT_EQ(motif[2], 0) << "no decorations";
        std::vector<long> icon = LongProperty(dpy_, frame, "_NET_WM_ICON");
        ASSERT_GE(icon.size(), 2u + 32 * 32);
        EXPECT_EQ(icon[0], 32);
        EXPECT_EQ(icon[1], 32);
        // The older hints, for window managers that read no _NET_WM_ICON, on a
        // true-colour screen of 24 bits.
        if (DefaultDepth(dpy_, DefaultScreen(dpy_)) == 24) {
            EXPECT_TRUE(WaitFor([&] { return IconHintsOf(frame) == "32x32x24 32x32x1"; })) << IconHintsOf(frame);
        }
        EXPECT_EQ(LongProperty(dpy_, frame, "XdndAware"), std::vector<long>{5});
        TypeKey(dpy_, XK_Return);
        EXPECT_EQ(viewer.WaitForExit(), 0);
    }
}

// What the root's children went through, as a connection of its own that
// watches the root saw it: where each was placed while on the root, and when
// a window manager took it or it was mapped there.
class RootWatch {
public:
    explicit RootWatch(const std::string &displayName) : dpy_(XOpenDisplay(displayName.c_str()))
    {
        if (!dpy_)
            return;
        XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
        XSync(dpy_, False);
    }
    ~RootWatch()
    {
        if (dpy_)
            XCloseDisplay(dpy_);
    }
    RootWatch(const RootWatch &) = delete;
    RootWatch &operator=(const RootWatch &) = delete;

    struct Seen {
        Box placed;        // the last place and size on the root before it appeared
        int appeared = 0;  // maps on the root, or moves into another window
        int unmapped = 0;
    };
    Seen Of(Window w)
    {
        Seen seen;
        while (dpy_ && XPending(dpy_)) {
            XEvent e;
            XNextEvent(dpy_, &e);
            events_.push_back(e);
        }
        for (const XEvent &e : events_) {
            if (e.type == CreateNotify && e.xcreatewindow.window == w && !seen.appeared)
                seen.placed = Box{e.xcreatewindow.x, e.xcreatewindow.y, e.xcreatewindow.width, e.xcreatewindow.height};
            else if (e.type == ConfigureNotify && e.xconfigure.window == w && !seen.appeared)
                seen.placed = Box{e.xconfigure.x, e.xconfigure.y, e.xconfigure.width, e.xconfigure.height};
            else if ((e.type == MapNotify && e.xmap.window == w) ||
                     (e.type == ReparentNotify && e.xreparent.window == w &&
                      e.xreparent.parent != DefaultRootWindow(dpy_)))
                ++seen.appeared;
            else if (e.type == UnmapNotify && e.xunmap.window == w)
                ++seen.unmapped;
        }
        return seen;
    }

private:
    Display *dpy_;
    std::vector<XEvent> events_;
};

// The frame appears once, with the size and at the place that the first
// paint gives it: never at its start-up size first, and window managers that
// place a window only as they take it on find it there.
TEST_P(X11Viewer, AppearsOnceAtTheSizeAndPlaceOfItsFirstPaint)
{
    RootWatch watch(screen_->Name());
    const Picture picture = MakePicture(170, 110, 14);
    Viewer viewer(*screen_, {Fixture("first.bmp", picture)});
    Window frame = WaitForFrame(viewer);
    ASSERT_NE(frame, None);
    const Box b = RootBox(dpy_, frame), area = screen_->WorkArea();
    const RootWatch::Seen seen = watch.Of(frame);
    EXPECT_EQ(seen.appeared, 1);
    EXPECT_EQ(seen.unmapped, 0);
    EXPECT_EQ(seen.placed.width, b.width);
    EXPECT_EQ(seen.placed.height, b.height);
    EXPECT_EQ(seen.placed.x, area.x);
    EXPECT_EQ(seen.placed.y + seen.placed.height, area.y + area.height);
    TypeKey(dpy_, XK_Return);
    EXPECT_EQ(viewer.WaitForExit(), 0);
}

// Weston's rootless Xwayland places a window only as it takes it on, where the
// server last said the window was, and moves it no more. Its root shows no
// picture and its headless compositor has no pointer to warp or click with,
// so this desktop takes no part in the tests above.
TEST(X11Weston, TheFrameIsMappedOnceAtTheSizeAndPlaceOfItsFirstPaint)
{
    VirtualScreen screen(Desktop{"Weston", Server::Weston, 24, {{0, 0, 1024, 768}}, "weston", 0});
    ASSERT_TRUE(screen.Ready()) << "weston with Xwayland did not start";
    Display *dpy = screen.display();
    RootWatch watch(screen.Name());
    TempDir dir;
    const std::string path = dir.Path() + "/first.bmp";
    ASSERT_TRUE(WriteBmp(path, MakePicture(170, 110, 14)));
    Viewer viewer(screen, {path});
    Window frame = WaitForWindowOf(
        dpy, viewer.Pid(), [&](Window w) { return StringProperty(dpy, w, "_NET_WM_NAME") == kTitle; });
    ASSERT_NE(frame, None);
    const RootWatch::Seen seen = watch.Of(frame);
    EXPECT_EQ(seen.appeared, 1);
    EXPECT_EQ(seen.unmapped, 0);
    EXPECT_EQ(seen.placed.width, 170);
    EXPECT_EQ(seen.placed.height, 110 + kTitleRow);
    EXPECT_EQ(seen.placed.x, 0);
    EXPECT_EQ(seen.placed.y + seen.placed.height, 768);
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = frame;
    close.xclient.message_type = AtomNamed(dpy, "WM_PROTOCOLS");
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(AtomNamed(dpy, "WM_DELETE_WINDOW"));
    XSendEvent(dpy, frame, False, NoEventMask, &close);
    XSync(dpy, False);
    EXPECT_EQ(viewer.WaitForExit(), 0);
}

// Larger than any monitor: the frame fills the usable area of the one under
// the pointer, and the client shows the picture's lower-left part.
TEST_P(X11Viewer, APictureLargerThanTheScreenStopsAtTheUsableAreasEdges)
{
    const Picture picture = MakePicture(1400, 1100, 13);
    Viewer viewer(*screen_, {Fixture("large.bmp", picture)});
    Window frame = WaitForFrame(viewer);
    ASSERT_NE(frame, None);
    // Some window managers tell of what they add around the frame only once
    // it is shown: the frame then shrinks to fit.
    const Box area = screen_->WorkArea();
    EXPECT_TRUE(WaitFor([&] { return OuterBox(frame) == area; }))
        << "the frame with what the window manager adds at " << OuterBox(frame) << ", the usable area " << area;
    const Box client = ClientBox(frame);
    EXPECT_TRUE(WaitFor([&] { return Shows(frame, picture, 0, picture.height - client.height); }))
        << Shows(frame, picture, 0, picture.height - client.height).message();
    TypeKey(dpy_, XK_Return);
    EXPECT_EQ(viewer.WaitForExit(), 0);
}

TEST_P(X11Viewer, ClosesOnlyWhenEnterIsReleased)
{
    Viewer viewer(*screen_, {Fixture("first.bmp", MakePicture(120, 80, 2))});
    Window frame = WaitForFrame(viewer);
    ASSERT_NE(frame, None);
    for (unsigned long key : {XK_Tab, XK_Left, XK_Up, XK_Right, XK_Down, XK_KP_Enter, XK_Prior, XK_Next})
        TypeKey(dpy_, key);
    Key(dpy_, XK_Return, true);
    ASSERT_NE(OpenSystemMenu(viewer, frame), None);
    EXPECT_TRUE(viewer.Running()) << "a key other than the release of Enter closed the viewer";
    Key(dpy_, XK_Escape, true);
    Key(dpy_, XK_Escape, false);
    EXPECT_TRUE(WaitFor([&] { return !PopupShown(viewer); }));
    // The release of an Enter pressed before the menu opened still closes.
    Key(dpy_, XK_Return, false);
    EXPECT_EQ(viewer.WaitForExit(), 0);
}

TEST_P(X11Viewer, AboutBoxFromTheSystemMenuClosesWithEnter)
{
    Viewer viewer(*screen_, {Fixture("first.bmp", MakePicture(200, 120, 3))});
    Window frame = WaitForFrame(viewer);
    ASSERT_NE(frame, None);
    Window menu = OpenSystemMenu(viewer, frame);
    ASSERT_NE(menu, None);
    Box m = RootBox(dpy_, menu);
    Click(dpy_, m.x + m.width / 2, m.y + m.height - 10);   // "About This", the last item
    auto isDialog = [&](Window w) {
        std::vector<long> type = LongProperty(dpy_, w, "_NET_WM_WINDOW_TYPE");
        return !type.empty() && Atom(type[0]) == AtomNamed(dpy_, "_NET_WM_WINDOW_TYPE_DIALOG");
    };
    Window about = WaitForWindowOf(dpy_, viewer.Pid(), isDialog);
    ASSERT_NE(about, None);
    Window owner = None;
    EXPECT_TRUE(XGetTransientForHint(dpy_, about, &owner));
    EXPECT_EQ(owner, frame);
    EXPECT_FALSE(PopupShown(viewer));
    TypeKey(dpy_, XK_Return);
    EXPECT_TRUE(WaitFor([&] { return FindWindowOf(dpy_, viewer.Pid(), isDialog) == None; }));
    ASSERT_NE(OpenSystemMenu(viewer, frame), None);
    EXPECT_TRUE(viewer.Running()) << "the Enter that closed the About box closed the viewer";
    TypeKey(dpy_, XK_Escape);
    TypeKey(dpy_, XK_Return);
    EXPECT_EQ(viewer.WaitForExit(), 0);
}

// The System V shared memory segments that the process made and that are
// still attached somewhere (each is marked for removal when made), as id and
// size.
std::vector<std::pair<long, long>> SegmentsMadeBy(pid_t pid)
{
    std::vector<std::pair<long, long>> segments;
    std::FILE *list = std::fopen("/proc/sysvipc/shm", "r");
    if (!list)
        return segments;
    char line[512];
    if (std::fgets(line, sizeof line, list))   // the heading
        while (std::fgets(line, sizeof line, list)) {
            long key = 0, id = 0, size = 0, creator = 0;
            unsigned perms = 0;
            if (std::sscanf(line, "%ld %ld %o %ld %ld", &key, &id, &perms, &size, &creator) == 5 && creator == pid)
                segments.emplace_back(id, size);
        }
    std::fclose(list);
    return segments;
}

// A window's shared image is let go on both sides once it closes, while the
// viewer runs on, and every one that is left goes at the viewer's end.
TEST_P(X11Viewer, SharedImagesGoWithTheirWindows)
{
    Viewer viewer(*screen_, {Fixture("first.bmp", MakePicture(200, 120, 4))});
    Window frame = WaitForFrame(viewer);
    ASSERT_NE(frame, None);
    if (SegmentsMadeBy(viewer.Pid()).empty())
        GTEST_SKIP() << "the screen is not drawn on through shared memory";
    Window menu = OpenSystemMenu(viewer, frame);
    ASSERT_NE(menu, None);
    Box m = RootBox(dpy_, menu);
    Click(dpy_, m.x + m.width / 2, m.y + m.height - 10);   // "About This"
    Window about = WaitForWindowOf(dpy_, viewer.Pid(), [&](Window w) {
        std::vector<long> type = LongProperty(dpy_, w, "_NET_WM_WINDOW_TYPE");
        return !type.empty() && Atom(type[0]) == AtomNamed(dpy_, "_NET_WM_WINDOW_TYPE_DIALOG");
    });
    ASSERT_NE(about, None);
    const Box a = RootBox(dpy_, about);
    long aboutSegment = -1;
    ASSERT_TRUE(WaitFor([&] {
        for (const auto &[id, size] : SegmentsMadeBy(viewer.Pid()))
            if (size == long(a.width) * a.height * 4)
                aboutSegment = id;
        return aboutSegment >= 0;
    })) << "no segment of the About box's " << a.width << "x" << a.height;
    TypeKey(dpy_, XK_Return);
    auto made = [&](long wanted) {
        for (const auto &segment : SegmentsMadeBy(viewer.Pid()))
            if (segment.first == wanted)
                return true;
        return false;
    };
    EXPECT_TRUE(WaitFor([&] { return !made(aboutSegment); })) << "the closed About box's segment is still attached";
    EXPECT_TRUE(viewer.Running());
    EXPECT_TRUE(WaitFor([&] { return HasKeyboard(dpy_, frame); }));
    TypeKey(dpy_, XK_Return);
    EXPECT_EQ(viewer.WaitForExit(), 0);
    EXPECT_TRUE(WaitFor([&] { return SegmentsMadeBy(viewer.Pid()).empty(); }))
        << SegmentsMadeBy(viewer.Pid()).size() << " segments outlived the viewer";
}

TEST_P(X11Viewer, SystemMenuOpensFromTheIconAndFromShiftEsc)
{
    Viewer viewer(*screen_, {Fixture("first.bmp", MakePicture(180, 90, 9))});
    Window frame = WaitForFrame(viewer);
    ASSERT_NE(frame, None);
    const struct {
        const char *what;
        bool click;
    } ways[] = {{"a click on the icon", true}, {"Shift+Esc", false}};
    for (const auto &way : ways) {
        SCOPED_TRACE(way.what);
        if (!way.click && GetParam().takesShiftEsc)
            continue;
        if (way.click) {
            ASSERT_NE(OpenSystemMenu(viewer, frame), None);
        } else {
            Key(dpy_, XK_Shift_L, true);
            TypeKey(dpy_, XK_Escape);
            Key(dpy_, XK_Shift_L, false);
            ASSERT_NE(WaitForPopup(viewer), None);
        }
        TypeKey(dpy_, XK_Escape);
        EXPECT_TRUE(WaitFor([&] { return !PopupShown(viewer); }));
    }
    TypeKey(dpy_, XK_Return);
    EXPECT_EQ(viewer.WaitForExit(), 0);
}

// As after a window manager's own menu that leaves the keyboard nowhere.
TEST_P(X11Viewer, AClickGivesTheKeyboardBackWhenItWentNowhere)
{
    Viewer viewer(*screen_, {Fixture("first.bmp", MakePicture(160, 90, 12))});
    Window frame = WaitForFrame(viewer);
    ASSERT_NE(frame, None);
    XSetInputFocus(dpy_, None, RevertToNone, CurrentTime);
    XSync(dpy_, False);
    const Box client = ClientBox(frame);
    Click(dpy_, client.x + client.width / 2, client.y + client.height / 2);
    EXPECT_TRUE(WaitFor([&] { return HasKeyboard(dpy_, frame); }));
    TypeKey(dpy_, XK_Return);
    EXPECT_EQ(viewer.WaitForExit(), 0);
}

// Moved from outside (as a window manager moves windows it places), the frame
// takes clicks and drops where it now is, until the next picture puts it back
// at the lower-left corner of the monitor under the pointer.
TEST_P(X11Viewer, FollowsTheFrameWhereverItIsMoved)
{
    const Picture first = MakePicture(200, 120, 10), second = MakePicture(150, 100, 11);
    const std::string secondPath = Fixture("second.bmp", second);
    Viewer viewer(*screen_, {Fixture("first.bmp", first)});
    Window frame = WaitForFrame(viewer);
    ASSERT_NE(frame, None);
    const Box area = screen_->WorkArea();
    const int toX = area.x + 150, toY = area.y + 100;
    // A move places the outer corner of a border the window manager gave the window.
    XWindowAttributes a;
    const int border = XGetWindowAttributes(dpy_, frame, &a) ? a.border_width : 0;
    XMoveWindow(dpy_, frame, toX - border, toY - border);
    XSync(dpy_, False);
    ASSERT_TRUE(WaitFor([&] {
        Box b = RootBox(dpy_, frame);
        return b.x == toX && b.y == toY;
    }));

    Window menu = OpenSystemMenu(viewer, frame);
    ASSERT_NE(menu, None) << "a click on the moved icon opened no menu";
    Box m = RootBox(dpy_, menu);
    EXPECT_EQ(m.x, toX) << "the menu opened away from the frame";
    EXPECT_EQ(m.y, toY + kTitleRow);
    TypeKey(dpy_, XK_Escape);
    ASSERT_TRUE(WaitFor([&] { return !PopupShown(viewer); }));

    // Dropped on the picture's top row, which lay outside the frame at its old place.
    const Monitor &last = screen_->desktop().monitors.back();
    screen_->MovePointer(last.x + last.width / 2, last.y + last.height / 2);
    DragSource source(screen_->Name());
    ASSERT_NE(source.display(), nullptr);
    source.Offer(FileUri(secondPath) + "\r\n", {"XdndActionCopy"});
    const Box client = ClientBox(frame);
    source.Enter(frame);
    EXPECT_TRUE(source.Position(frame, client.x + 5, client.y + 1, "XdndActionCopy").accepted);
    EXPECT_TRUE(source.Drop(frame).accepted);
    EXPECT_TRUE(WaitFor([&] { return ClientIs(frame, second.width, second.height) && Shows(frame, second); }));
    EXPECT_TRUE(PlacedAtLowerLeft(frame));
    TypeKey(dpy_, XK_Return);
    EXPECT_EQ(viewer.WaitForExit(), 0);
}

TEST_P(X11Viewer, FileDropsReplaceThePictureAndLeaveTheFilesAlone)
{
    const Picture first = MakePicture(160, 100, 4), second = MakePicture(120, 90, 5), third = MakePicture(100, 70, 6);
    const std::string firstPath = Fixture("first.bmp", first);
    const std::string secondPath = Fixture("second.bmp", second);
    const std::string thirdPath = Fixture("Bild mit Lücke – ü.bmp", third);
    const std::string secondBytes = ReadFile(secondPath), thirdBytes = ReadFile(thirdPath);
    Viewer viewer(*screen_, {firstPath});
    Window frame = WaitForFrame(viewer);
    ASSERT_NE(frame, None);
    DragSource source(screen_->Name());
    ASSERT_NE(source.display(), nullptr);

    struct Drag {
        const char *what;
        std::string path;
        std::vector<unsigned long> modifiers;   // held through XTest
        std::vector<std::string> actions;       // as listed; the first is proposed
        bool typesInline;                       // the three types in XdndEnter, text/uri-list last
        bool accepted;
        const Picture *shown;
    } drags[] = {
        {"a plain drag", secondPath, {}, {"XdndActionCopy", "XdndActionMove", "XdndActionLink"}, false, true, &second},
        {"a Ctrl drag", firstPath, {XK_Control_L}, {"XdndActionCopy"}, false, false, &second},
        {"a Shift drag of a name with spaces and letters beyond ASCII", thirdPath, {XK_Shift_L}, {"XdndActionMove"},
         false, true, &third},
        {"a Ctrl+Shift drag", secondPath, {XK_Control_L, XK_Shift_L}, {"XdndActionLink"}, false, false, &third},
        {"an Alt drag proposing Ask", secondPath, {XK_Alt_L}, {"XdndActionAsk", "XdndActionCopy"}, false, true,
         &second},
        {"an Alt drag proposing Link, its types inline", firstPath, {XK_Alt_L}, {"XdndActionLink"}, true, true,
         &first},
        {"a Ctrl+Alt drag proposing Ask", secondPath, {XK_Control_L, XK_Alt_L}, {"XdndActionAsk"}, false, false,
         &first},
    };
    for (const Drag &d : drags) {
        SCOPED_TRACE(d.what);
        source.Offer(FileUri(d.path) + "\r\n", d.actions);
        for (unsigned long key : d.modifiers)
            Key(dpy_, key, true);
        Box client = ClientBox(frame);
        source.Enter(frame, d.typesInline);
        DragSource::Reply status = source.Position(frame, client.x + 5, client.y + client.height - 5, d.actions[0]);
        ASSERT_TRUE(status.arrived);
        EXPECT_EQ(status.accepted, d.accepted);
        EXPECT_EQ(status.action, d.accepted ? "XdndActionCopy" : "");
        // A second position is answered at once, from the data already fetched.
        status = source.Position(frame, client.x + 6, client.y + client.height - 6, d.actions[0]);
        EXPECT_TRUE(status.arrived);
        EXPECT_EQ(status.accepted, d.accepted);
        DragSource::Reply finished = source.Drop(frame);
        for (unsigned long key : d.modifiers)
            Key(dpy_, key, false);
        ASSERT_TRUE(finished.arrived);
        EXPECT_EQ(finished.accepted, d.accepted);
        EXPECT_EQ(finished.action, d.accepted ? "XdndActionCopy" : "");
        const Picture &shown = *d.shown;
        EXPECT_TRUE(WaitFor([&] {
            return ClientIs(frame, shown.width, shown.height) && Shows(frame, shown) &&
                   StringProperty(dpy_, frame, "_NET_WM_NAME") == kTitle;
        })) << Shows(frame, shown).message();
        EXPECT_TRUE(PlacedAtLowerLeft(frame));
    }
    EXPECT_EQ(source.dataRequests, int(std::size(drags)));
    EXPECT_FALSE(source.deleteRequested);
    EXPECT_EQ(ReadFile(secondPath), secondBytes);
    EXPECT_EQ(ReadFile(thirdPath), thirdBytes);
    TypeKey(dpy_, XK_Return);
    EXPECT_EQ(viewer.WaitForExit(), 0);
}

TEST_P(X11Viewer, HostileDragSourcesLeaveTheViewerRunning)
{
    const Picture first = MakePicture(150, 90, 7), second = MakePicture(110, 80, 8);
    const std::string secondPath = Fixture("second.bmp", second);
    // Limits short enough to wait for; a dripping source pauses well within the
    // reply limit, and would take well beyond the transfer limit.
    constexpr double replyLimit = 1.0, transferLimit = 2.5, drip = 0.15;
    static_assert(drip < replyLimit / 4);
    Viewer viewer(*screen_, {Fixture("first.bmp", first)},
                  {"PM_XDND_REPLY_LIMIT_MS=" + std::to_string(int(replyLimit * 1000)),
                   "PM_XDND_TRANSFER_LIMIT_MS=" + std::to_string(int(transferLimit * 1000))});
    Window frame = WaitForFrame(viewer);
    ASSERT_NE(frame, None);
    DragSource source(screen_->Name());
    ASSERT_NE(source.display(), nullptr);
    const Box client = ClientBox(frame);
    const int px = client.x + 5, py = client.y + client.height - 5;
    const long src = long(source.window());
    const long uriList = long(AtomNamed(source.display(), "text/uri-list"));

    // Out of order and malformed: positions and drops without an enter, an
    // unknown version, a source window that does not exist, garbage fields.
    source.Offer(FileUri(secondPath) + "\r\n", {"XdndActionCopy"});
    DragSource::Reply r = source.Position(frame, px, py, "XdndActionCopy");
    EXPECT_TRUE(r.arrived);
    EXPECT_FALSE(r.accepted);
    r = source.Drop(frame);
    EXPECT_TRUE(r.arrived);
    EXPECT_FALSE(r.accepted);
    source.Send(frame, "XdndEnter", src, 99L << 24, uriList, 0, 0);
    EXPECT_FALSE(source.Position(frame, px, py, "XdndActionCopy").accepted);
    source.Send(frame, "XdndEnter", 0x7FFFFFF, 5L << 24, uriList, 0, 0);
    source.Send(frame, "XdndPosition", 0x7FFFFFF, 0, -1, -1, -1);
    source.Send(frame, "XdndDrop", 0x7FFFFFF, 0, 0, 0, 0);
    source.Send(frame, "XdndLeave", -1, -1, -1, -1, -1);
    source.Send(frame, "XdndEnter", src, (5L << 24) | 1, -1, -1, -1);
    source.Send(frame, "XdndPosition", src, -1, -1, -1, -1);
    source.Pump(nullptr, 0.2);
    source.Send(frame, "XdndLeave", src, 0, 0, 0, 0);

    // Some 27 chunks: dripped, they take longer than the transfer limit.
    const std::string dripped = FileUri(secondPath) + "\r\n#" + std::string(1600, 'p') + "\r\n";
    const size_t dripChunk = 64;

    struct Offer {
        const char *what;
        std::string list;
        bool incr, answer, accepted;
        double chunkPause = 0;
    } offers[] = {
        {"a URI list of 1 MiB in chunks", std::string(1 << 20, 'a'), true, true, false},
        {"a file's URI in small chunks, each in time but the whole too slow", dripped, true, true, false, drip},
        {"URIs that are not local files",
         "http://example.invalid/a.bmp\r\nfile://elsewhere.invalid" + secondPath + "\r\nfile://" + secondPath +
             "%00\r\n#" + FileUri(secondPath) + "\r\n",
         false, true, false},
        {"a source that never sends its data", FileUri(secondPath) + "\r\n", false, false, false},
        // Taken like any file: the viewer cuts the path short and cannot read it.
        {"a file URI of 1 MiB", "file:///" + std::string((1 << 20) - 8, 'b') + "\r\n", false, true, true},
    };
    for (const Offer &o : offers) {
        SCOPED_TRACE(o.what);
        source.chunkBytes = o.chunkPause > 0 ? dripChunk : 65536;
        source.chunkPause = o.chunkPause;
        source.Offer(o.list, {"XdndActionCopy", "XdndActionMove"}, o.incr, o.answer);
        source.Enter(frame);
        r = source.Position(frame, px, py, "XdndActionCopy");
        EXPECT_TRUE(r.arrived);
        EXPECT_EQ(r.accepted, o.accepted);
        r = source.Drop(frame);
        EXPECT_TRUE(r.arrived);
        EXPECT_EQ(r.accepted, o.accepted);
        ASSERT_TRUE(viewer.Running());
        if (!o.accepted) {
            EXPECT_TRUE(Shows(frame, first));
        }
    }

    // A source that vanishes in the middle of a drag.
    {
        DragSource gone(screen_->Name());
        gone.Offer(FileUri(secondPath) + "\r\n", {"XdndActionCopy"});
        gone.Enter(frame);
        EXPECT_TRUE(gone.Position(frame, px, py, "XdndActionCopy").accepted);
    }

    // After all that an ordinary drop still works.
    source.Offer(FileUri(secondPath) + "\r\n", {"XdndActionCopy", "XdndActionMove", "XdndActionLink"});
    source.Enter(frame);
    EXPECT_TRUE(source.Position(frame, px, py, "XdndActionCopy").accepted);
    EXPECT_TRUE(source.Drop(frame).accepted);
    EXPECT_TRUE(WaitFor([&] { return ClientIs(frame, second.width, second.height) && Shows(frame, second); }));
    EXPECT_FALSE(source.deleteRequested);
    TypeKey(dpy_, XK_Return);
    EXPECT_EQ(viewer.WaitForExit(), 0);
}

TEST_P(X11Viewer, ServerThatGoesAwayEndsTheViewerWithStatusOneAndOneLine)
{
    const std::string errorLog = dir_.Path() + "/stderr.txt";
    Viewer viewer(*screen_, {Fixture("shown.bmp", MakePicture(90, 60, 6))}, {}, errorLog);
    ASSERT_NE(WaitForFrame(viewer), None);
    screen_->KillServer();
    EXPECT_EQ(viewer.WaitForExit(), 1);
    EXPECT_EQ(ReadFile(errorLog), "pelmark: the display was lost\n");
}

// Screens the viewer cannot show a picture on, in colour or at all: it says so
// and fails, rather than showing a black or meaningless window.
TEST(X11Screens, GreyScreensAreRefusedWithOneLine)
{
    for (int visualClass : {StaticGray, GrayScale}) {
        SCOPED_TRACE(visualClass == StaticGray ? "StaticGray" : "GrayScale");
        VirtualScreen screen(Desktop{"Grey", Server::Xvfb, 8, {{0, 0, 640, 480}}, nullptr, 0, false, visualClass});
        ASSERT_TRUE(screen.Ready());
        TempDir dir;
        const std::string picture = dir.Path() + "/shown.bmp", errorLog = dir.Path() + "/stderr.txt";
        ASSERT_TRUE(WriteBmp(picture, MakePicture(90, 60, 6)));
        Viewer viewer(screen, {picture}, {}, errorLog);
        EXPECT_EQ(viewer.WaitForExit(), 1);
        EXPECT_EQ(ReadFile(errorLog), "pelmark: the display cannot show colours\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, X11Viewer, ::testing::ValuesIn(Desktops()),
                         [](const ::testing::TestParamInfo<Desktop> &info) { return std::string(info.param.name); });

}  // namespace
