// Drags from the display reach the window under the pointer.
#include "drag_offer.h"
#include "window_core_support.h"

#include <string>

namespace {

std::string Name(HSTR hstr)
{
    char buffer[256];
    DrgQueryStrName(hstr, sizeof buffer, buffer);
    return buffer;
}

// Gives the client a hook that plays the drop target: it answers DM_DRAGOVER and DM_DROP and
// records what the latest of them carried. A test sets accept before dragging to choose the
// answer, then reads operation, dropPoint and names.
class DragTest : public WindowCoreTest {
public:
    void SetUp() override
    {
        WindowCoreTest::SetUp();
        // The lambda reads client and accept when a message arrives, not now, so it can be
        // installed before CreateFrame and follows later changes to accept.
        hook = [this](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM, bool *handled) -> MRESULT {
            if (hwnd != client || (msg != DM_DRAGOVER && msg != DM_DROP))
                return 0;
            *handled = true;
            auto *info = static_cast<PDRAGINFO>(PVOIDFROMMP(mp1));
            // This takes a use of the block that DrgFreeDraginfo gives back below. No path between
            // the two may return early, or the block would outlive the drag.
            if (!DrgAccessDraginfo(info))
                return MRFROM2SHORT(DOR_NEVERDROP, 0);
            operation = info->usOperation;
            dropPoint = POINTL{info->xDrop, info->yDrop};
            // Cleared for each message, so the list holds one message's items and does not grow as
            // the drag moves.
            names.clear();
            for (ULONG i = 0; i < DrgQueryDragitemCount(info); ++i) {
                PDRAGITEM item = DrgQueryDragitemPtr(info, i);
                names.push_back(Name(item->hstrContainerName) + Name(item->hstrSourceName));
            }
            DrgFreeDraginfo(info);
            // Only DM_DRAGOVER carries an answer: the drop indicator in the low half and the
            // operation in the high half. DM_DROP gets 0.
            return msg == DM_DRAGOVER ? MRFROM2SHORT(accept ? DOR_DROP : DOR_NODROPOP, DO_MOVE) : 0;
        };
        CreateFrame(200, 100);
    }
    bool accept = true;
    USHORT operation = 0;
    POINTL dropPoint{-1, -1};
    std::vector<std::string> names;
};

}  // namespace

TEST_F(DragTest, OverAndDropReachTheClientWithTheItemsNames)
{
    MRESULT answer = display.DragOverFiles({"/tmp/a b/first.bmp", "/second.jpg"}, DO_MOVE, 50, 50);
    // The hook's own answer comes back through the display unchanged: DOR_DROP (1) in the low
    // half, DO_MOVE (0x20) in the high half.
    EXPECT_EQ(LONGFROMMR(answer), 0x00200001u);
    EXPECT_EQ(operation, DO_MOVE);
    EXPECT_EQ(names, (std::vector<std::string>{"/tmp/a b/first.bmp", "/second.jpg"}));
    EXPECT_EQ(Count(DM_DRAGOVER), 1);
    display.Drop(60, 50);
    EXPECT_EQ(Count(DM_DROP), 1);
    EXPECT_EQ(Last(DM_DROP)->hwnd, client);
}

TEST_F(DragTest, LeavingTheClientTellsIt)
{
    display.DragOverFiles({"/x.bmp"}, DO_DEFAULT, 50, 50);
    // Over the title bar now: another window.
    RECTL r = display.WindowRect(frame);
    // Desktop y grows upwards and yTop is exclusive, so 5 below it is a point inside the frame
    // near its upper edge.
    display.DragOverFiles({"/x.bmp"}, DO_DEFAULT, 100, r.yTop - 5);
    EXPECT_EQ(Count(DM_DRAGLEAVE), 1);
    // Going back over the client gives DragLeave a window to tell. The first DM_DRAGLEAVE came
    // from moving to another window, the second comes from the drag leaving the display.
    display.DragOverFiles({"/x.bmp"}, DO_DEFAULT, 50, 50);
    display.DragLeave();
    EXPECT_EQ(Count(DM_DRAGLEAVE), 2);
    EXPECT_EQ(Count(DM_DROP), 0);
}

// When the last answer was a refusal, a drop turns into DM_DRAGLEAVE: the target still learns that
// the drag has ended, and the caller gets 0.
TEST_F(DragTest, RefusedDragIsNotDropped)
{
    accept = false;
    display.DragOverFiles({"/x.bmp"}, DO_COPY, 50, 50);
    EXPECT_EQ(display.Drop(50, 50), MRESULT(0));
    EXPECT_EQ(Count(DM_DROP), 0);
    EXPECT_EQ(Count(DM_DRAGLEAVE), 1);
}

// With no window under the point there is nobody to ask, so the answer is DOR_NEVERDROP, unlike
// the DOR_NODROP given over a disabled window.
TEST_F(DragTest, DropOutsideOurWindowsGoesNowhere)
{
    EXPECT_EQ(SHORT1FROMMR(display.DragOverFiles({"/x.bmp"}, DO_MOVE, 800, 600)), DOR_NEVERDROP);
    EXPECT_EQ(display.Drop(800, 600), MRESULT(0));
    EXPECT_EQ(Count(DM_DRAGOVER) + Count(DM_DROP), 0);
}

TEST_F(DragTest, DropsOnTheClientsEdgeRowsAndColumnsReachIt)
{
    // Away from the screen's edges, so that every side has a neighbour.
    WinSetWindowPos(frame, 0, 100, 200, 0, 0, SWP_MOVE);
    display.RunUntilIdle();
    // The rectangle includes its left column and bottom row but not xRight or yTop, hence the - 1
    // in the top row and right column cases. With yBottom at 200, a drop at y 200 reaches the
    // client and one at 199 falls below the frame.
    const RECTL c = DesktopRectOf(client);
    ASSERT_EQ(c.yBottom, 200);
    struct Case {
        const char *what;
        LONG x, y;
        bool reachesClient;
    } cases[] = {
        {"bottom row", 150, c.yBottom, true},
        {"top row", 150, c.yTop - 1, true},
        {"left column", c.xLeft, 250, true},
        {"right column", c.xRight - 1, 250, true},
        {"below the bottom row", 150, c.yBottom - 1, false},
        {"above the top row, on the title bar", 150, c.yTop, false},
        {"left of the left column", c.xLeft - 1, 250, false},
        {"right of the right column", c.xRight, 250, false},
    };
    for (const Case &k : cases) {
        messages.clear();
        // An impossible point, so that a position left from the previous case cannot pass for this
        // one.
        dropPoint = POINTL{-1, -1};
        display.DragOverFiles({"/x.bmp"}, DO_MOVE, k.x, k.y);
        display.Drop(k.x, k.y);
        EXPECT_EQ(Count(DM_DROP), k.reachesClient ? 1 : 0) << k.what;
        if (k.reachesClient) {
            // The drop point arrives in desktop coordinates, not relative to the client, so it
            // equals the point given to the display.
            EXPECT_EQ(dropPoint.x, k.x) << k.what;
            EXPECT_EQ(dropPoint.y, k.y) << k.what;
        }
    }
}

// A disabled window, or one inside a disabled frame, is never asked: the
// drag over it is refused and a drop there is no drop, until it is enabled.
TEST_F(DragTest, DisabledWindowsAreNeitherAskedNorDroppedOn)
{
    // Disabling the frame must cover the client inside it, although the client itself stays
    // enabled in that round.
    for (const HWND disabled : {client, frame}) {
        SCOPED_TRACE(disabled == client ? "client" : "frame");
        messages.clear();
        WinEnableWindow(disabled, FALSE);
        EXPECT_EQ(SHORT1FROMMR(display.DragOverFiles({"/x.bmp"}, DO_MOVE, 50, 50)), DOR_NODROP);
        EXPECT_EQ(display.Drop(50, 50), MRESULT(0));
        EXPECT_EQ(Count(DM_DRAGOVER) + Count(DM_DROP), 0);

        // Dragged over nothing of ours, then dropped on the window.
        display.DragOverFiles({"/x.bmp"}, DO_MOVE, 800, 600);
        // The drop has to look at the window under its own point, since the last drag position had
        // none under it and so says nothing about this one.
        EXPECT_EQ(display.Drop(50, 50), MRESULT(0));
        EXPECT_EQ(Count(DM_DRAGOVER) + Count(DM_DROP), 0);

        // Enabling it again also clears the way for the next round, where the client must be
        // enabled for the frame alone to be the cause.
        WinEnableWindow(disabled, TRUE);
        EXPECT_EQ(SHORT1FROMMR(display.DragOverFiles({"/x.bmp"}, DO_MOVE, 50, 50)), DOR_DROP);
        // The hook answers DM_DROP with 0, so the non-zero result is not the window's answer; it
        // tells a delivered drop from the refused ones above.
        EXPECT_NE(display.Drop(50, 50), MRESULT(0));
        EXPECT_EQ(Count(DM_DROP), 1);
    }
}

// Shift means move, Ctrl copy and both together link, whatever the source proposes; Alt changes
// nothing. With neither Shift nor Ctrl held, a proposed move is kept and the other proposals
// become DO_DEFAULT, so a proposed copy is not passed on as DO_COPY.
TEST(DragOperation, KeysHeldOutweighTheSourcesProposal)
{
    struct Case {
        USHORT modifiers;
        PmDragAction proposed;
        USHORT operation;
    };
    const Case cases[] = {
        {0, PmDragAction::Copy, DO_DEFAULT},
        {0, PmDragAction::Move, DO_MOVE},
        {0, PmDragAction::Link, DO_DEFAULT},
        {0, PmDragAction::Ask, DO_DEFAULT},
        {0, PmDragAction::Other, DO_DEFAULT},
        {KC_SHIFT, PmDragAction::Copy, DO_MOVE},
        {KC_CTRL, PmDragAction::Move, DO_COPY},
        {KC_CTRL | KC_SHIFT, PmDragAction::Move, DO_LINK},
        {KC_CTRL | KC_SHIFT, PmDragAction::Other, DO_LINK},
        {KC_ALT, PmDragAction::Link, DO_DEFAULT},
        {KC_ALT | KC_SHIFT, PmDragAction::Ask, DO_MOVE},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PmDragOperation(c.modifiers, c.proposed), c.operation)
            << "modifiers " << c.modifiers << ", proposal " << int(c.proposed);
}
