// The viewer on a desktop with a first picture shown, and a drag source on the
// same display; the second picture is there to be dropped.
#ifndef TESTS_X11_DROP_TARGET_FIXTURE_H
#define TESTS_X11_DROP_TARGET_FIXTURE_H

#include <gtest/gtest.h>

#include "x11_test_support.h"

#include <X11/keysym.h>

#include <memory>
#include <string>
#include <vector>

namespace x11test {

class DropTargetTest : public ::testing::TestWithParam<Desktop> {
protected:
    void SetUp() override
    {
        screen_ = std::make_unique<VirtualScreen>(GetParam());
        ASSERT_TRUE(screen_->Ready()) << "the desktop " << GetParam().name << " did not start";
        ASSERT_FALSE(dir_.Path().empty());
        dpy_ = screen_->display();
        first_ = MakePicture(160, 100, 21);
        second_ = MakePicture(120, 80, 22);
        firstPath_ = dir_.Path() + "/first.bmp";
        secondPath_ = dir_.Path() + "/second.bmp";
        ASSERT_TRUE(WriteBmp(firstPath_, first_));
        ASSERT_TRUE(WriteBmp(secondPath_, second_));
        // Time limits far beyond what a list of 64 MiB takes under a sanitizer
        // on a busy machine: these drags are not about time.
        viewer_ = std::make_unique<Viewer>(
            *screen_, std::vector<std::string>{firstPath_},
            std::vector<std::string>{"PM_XDND_REPLY_LIMIT_MS=60000", "PM_XDND_TRANSFER_LIMIT_MS=60000"},
            dir_.Path() + "/stderr.txt");
        frame_ = WaitForWindowOf(dpy_, viewer_->Pid(), [&](Window w) {
            return !OverrideRedirect(dpy_, w) && StringProperty(dpy_, w, "_NET_WM_NAME") == kTitle;
        });
        ASSERT_NE(frame_, None);
        ASSERT_TRUE(WaitFor([&] { return Shown(first_); }));
        source_ = std::make_unique<DragSource>(screen_->Name());
        ASSERT_NE(source_->display(), nullptr);
    }

    void TearDown() override
    {
        if (!viewer_)
            return;
        // Keys typed before the frame has the keyboard are lost.
        WaitFor([&] { return HasKeyboard(dpy_, frame_); });
        TypeKey(dpy_, XK_Return);
        EXPECT_EQ(viewer_->WaitForExit(), 0) << ReadFile(dir_.Path() + "/stderr.txt");
    }

    Box ClientBox()
    {
        Box b = RootBox(dpy_, frame_);
        return Box{b.x, b.y + kTitleRow, b.width, b.height - kTitleRow};
    }

    bool Shown(const Picture &p)
    {
        const Box c = ClientBox();
        return c.width == p.width && c.height == p.height && Viewable(dpy_, frame_);
    }

    struct Outcome {
        bool statusArrived, accepted, finishedArrived, dropped;
    };

    // One whole drag of the list onto the client.
    Outcome DragOnto(const std::string &list, bool incr = false)
    {
        const Box c = ClientBox();
        source_->Offer(list, {"XdndActionCopy"}, incr);
        source_->Enter(frame_);
        DragSource::Reply status = source_->Position(frame_, c.x + 5, c.y + 5, "XdndActionCopy");
        DragSource::Reply finished = source_->Drop(frame_);
        return Outcome{status.arrived, status.accepted, finished.arrived, finished.accepted};
    }

    // A list of the given length whose only file is the last line's.
    std::string PaddedList(size_t length, const std::string &path)
    {
        const std::string last = FileUri(path) + "\r\n";
        std::string list = "#";
        list.append(length - last.size() - 3, 'p');
        list += "\r\n" + last;
        return list;
    }

    std::unique_ptr<VirtualScreen> screen_;
    Display *dpy_ = nullptr;
    TempDir dir_;
    Picture first_, second_;
    std::string firstPath_, secondPath_;
    std::unique_ptr<Viewer> viewer_;
    Window frame_ = None;
    std::unique_ptr<DragSource> source_;
};

}  // namespace x11test

#endif
