// Moves the server reports of the viewer's frame: one made before the viewer's
// latest placement reached the server is stale and not followed.
// gtest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "drop_target_fixture.h"

#include <X11/Xatom.h>

#include <string>
#include <vector>

using namespace x11test;

namespace {

class X11Configure : public DropTargetTest {
protected:
    void SetFrameExtents(Display *dpy, long left, long bottom)
    {
        long extents[] = {left, 0, 0, bottom};
        XChangeProperty(dpy, frame_, AtomNamed(dpy, "_NET_FRAME_EXTENTS"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char *>(extents), 4);
    }

    bool FrameAt(int x, int bottom)
    {
        const Box b = RootBox(dpy_, frame_);
        return b.x == x && b.y + b.height == bottom;
    }
};

// The drag source holds the server while it tells the viewer of a frame
// extent, which has the viewer place its frame anew, and moves the frame
// elsewhere: the viewer's placement waits until the server is let go, and the
// move's report reaches the viewer after it placed the frame. Positions sent
// meanwhile land by the placed frame, the frame ends there, and it is still
// the viewer's to place when the extent goes.
TEST_P(X11Configure, AMoveReportedBeforeThePlacementIsNotFollowed)
{
    const Box area = screen_->WorkArea();
    ASSERT_TRUE(WaitFor([&] { return FrameAt(area.x, area.y + area.height); }));
    const int inset = 40;
    Display *src = source_->display();
    source_->Offer(FileUri(secondPath_) + "\r\n", {"XdndActionCopy"});
    source_->Enter(frame_);
    Box c = ClientBox();
    ASSERT_TRUE(source_->Position(frame_, c.x + 5, c.y + 5, "XdndActionCopy").accepted);

    XGrabServer(src);
    SetFrameExtents(src, inset, inset);
    XMoveWindow(src, frame_, area.x + area.width / 2, area.y + 10);
    // The placed frame's client, off the one the move reports.
    const int px = area.x + inset + 5, py = area.y + area.height - inset - c.height + 5;
    source_->Send(frame_, "XdndPosition", long(source_->window()), 0, long(px) << 16 | py, CurrentTime,
                  long(AtomNamed(src, "XdndActionCopy")));
    XUngrabServer(src);
    XFlush(src);
    DragSource::Reply status = source_->Pump("XdndStatus", kTimeout);
    EXPECT_TRUE(status.arrived);
    EXPECT_TRUE(status.accepted) << "the position landed by the frame's stale place";
    source_->Leave(frame_);
    EXPECT_TRUE(WaitFor([&] { return FrameAt(area.x + inset, area.y + area.height - inset); }));
    source_->Pump(nullptr, 0.2);
    EXPECT_TRUE(FrameAt(area.x + inset, area.y + area.height - inset));

    SetFrameExtents(src, 0, 0);
    XFlush(src);
    EXPECT_TRUE(WaitFor([&] { return FrameAt(area.x, area.y + area.height); }))
        << "the frame was taken as moved from outside";

    // A drop there is taken.
    c = ClientBox();
    source_->Enter(frame_);
    EXPECT_TRUE(source_->Position(frame_, c.x + 5, c.y + 5, "XdndActionCopy").accepted);
    EXPECT_TRUE(source_->Drop(frame_).accepted);
    EXPECT_TRUE(WaitFor([&] { return Shown(second_); }));
}

std::vector<Desktop> WithoutWindowManager()
{
    std::vector<Desktop> chosen;
    for (const Desktop &d : Desktops())
        if (std::string(d.name) == "NoWindowManager")
            chosen.push_back(d);
    return chosen;
}

INSTANTIATE_TEST_SUITE_P(Desktops, X11Configure, ::testing::ValuesIn(WithoutWindowManager()),
                         [](const ::testing::TestParamInfo<Desktop> &info) { return std::string(info.param.name); });

}  // namespace
