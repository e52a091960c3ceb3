// The viewer as an XDND target at the edges of what it takes: where a position
// lands, how long a URI list may be, in one piece and in INCR chunks, and how
// many files a drop holds.
// gtest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "drop_target_fixture.h"

#include <string>
#include <vector>

using namespace x11test;

namespace {

constexpr size_t kListLimit = 64u << 20;

class X11Xdnd : public DropTargetTest {};

// X's y runs down, the layer's up: the client's outermost rows and columns
// take the drop, the rows and columns just outside do not.
TEST_P(X11Xdnd, PositionsLandOnTheRowAndColumnTheyName)
{
    const Box c = ClientBox();
    struct Point {
        const char *what;
        int x, y;
        bool accepted;
    } points[] = {
        {"the client's top row", c.x + c.width / 2, c.y, true},
        {"the title bar's bottom row", c.x + c.width / 2, c.y - 1, false},
        {"the client's bottom row", c.x + c.width / 2, c.y + c.height - 1, true},
        {"the row below the frame", c.x + c.width / 2, c.y + c.height, false},
        {"the client's left column", c.x, c.y + c.height / 2, true},
        {"the column left of the frame", c.x - 1, c.y + c.height / 2, false},
        {"the client's right column", c.x + c.width - 1, c.y + c.height / 2, true},
        {"the column right of the frame", c.x + c.width, c.y + c.height / 2, false},
    };
    for (const Point &p : points) {
        SCOPED_TRACE(p.what);
        source_->Offer(FileUri(firstPath_) + "\r\n", {"XdndActionCopy"});
        source_->Enter(frame_);
        DragSource::Reply status = source_->Position(frame_, p.x, p.y, "XdndActionCopy");
        ASSERT_TRUE(status.arrived);
        EXPECT_EQ(status.accepted, p.accepted);
        source_->Leave(frame_);
    }
}

// A list is taken up to 64 MiB, whether it comes in one property (read in parts)
// or in INCR chunks; a byte more and the drop is refused.
TEST_P(X11Xdnd, URIListsAreTakenUpToTheirLimitInOnePieceAndInChunks)
{
    struct Case {
        const char *what;
        size_t length;
        bool incr;
        size_t chunk;
        bool accepted;
    } cases[] = {
        {"one piece of 5 MiB, read in two parts", 5u << 20, false, 0, true},
        {"one piece at the limit", kListLimit, false, 0, true},
        {"one piece a byte past it", kListLimit + 1, false, 0, false},
        {"chunks to the limit", kListLimit, true, 1u << 20, true},
        {"chunks a byte past it", kListLimit + 1, true, 1u << 20, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        if (k.incr)
            source_->chunkBytes = k.chunk;
        const bool toSecond = !Shown(second_);
        const std::string &path = toSecond ? secondPath_ : firstPath_;
        Outcome o = DragOnto(PaddedList(k.length, path), k.incr);
        ASSERT_TRUE(o.statusArrived);
        EXPECT_EQ(o.accepted, k.accepted);
        ASSERT_TRUE(o.finishedArrived);
        EXPECT_EQ(o.dropped, k.accepted);
        if (k.accepted)
            EXPECT_TRUE(WaitFor([&] { return Shown(toSecond ? second_ : first_); }));
        else
            EXPECT_TRUE(Shown(toSecond ? first_ : second_));
        ASSERT_TRUE(viewer_->Running());
    }
}

// A drop holds at most 65535 files, the first ones listed: the last of those is
// the one shown.
TEST_P(X11Xdnd, ADropHoldsTheFirst65535Files)
{
    const std::string one = FileUri(firstPath_) + "\r\n", other = FileUri(secondPath_) + "\r\n";
    struct Case {
        const char *what;
        size_t before, after;   // copies of the first picture around the second's
        const Picture *shown;
    } cases[] = {
        {"65535 files, the second picture last", 65534, 0, &second_},
        {"65536 files, the second picture the last within the cut", 65534, 1, &second_},
        {"65536 files, the second picture past the cut", 65535, 0, &first_},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // A drop of the first picture alone, so that the case's own shows.
        if (!Shown(first_)) {
            DragOnto(one);
            ASSERT_TRUE(WaitFor([&] { return Shown(first_); }));
        }
        std::string list;
        list.reserve((k.before + k.after + 1) * other.size());
        for (size_t i = 0; i < k.before; ++i)
            list += one;
        list += other;
        for (size_t i = 0; i < k.after; ++i)
            list += one;
        Outcome o = DragOnto(list);
        EXPECT_TRUE(o.accepted);
        EXPECT_TRUE(o.dropped);
        EXPECT_TRUE(WaitFor([&] { return Shown(*k.shown); }));
        if (k.shown == &first_) {
            // Given time to show the second, had it been dropped.
            source_->Pump(nullptr, 0.3);
            EXPECT_TRUE(Shown(first_));
        }
    }
}

std::vector<Desktop> XdndDesktops()
{
    std::vector<Desktop> chosen;
    for (const Desktop &d : Desktops())
        if (std::string(d.name) == "NoWindowManager" || std::string(d.name) == "OpenboxWithBottomPanel")
            chosen.push_back(d);
    return chosen;
}

INSTANTIATE_TEST_SUITE_P(Desktops, X11Xdnd, ::testing::ValuesIn(XdndDesktops()),
                         [](const ::testing::TestParamInfo<Desktop> &info) { return std::string(info.param.name); });

}  // namespace
