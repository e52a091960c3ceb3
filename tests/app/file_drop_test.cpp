// Dropping files on the client: which drags are accepted, what a drop loads,
// how the frame follows, and the edge cases of the drag information.
#include "viewer_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace viewer_test;

const char fixedTitle[] = "Pelmark ver.1.27c";
// The tests compare the full 32-bit answer, so both of its 16-bit halves have to match.
const LONG accept = 0x00200001;
const LONG refuse = 0x00000002;

// Some tests go through the display, as a user's drag would, and others hand a drag block straight
// to viewerApp.OnDrop. The second way lets a test choose odd contents for the block and look at it
// afterwards.
class FileDrop : public ViewerSession {
protected:
    HWND Frame() const { return viewerApp.frameWindow; }

    void StartWith(const char *file)
    {
        // The viewer works off its start-up messages first, so that a test sees only what its own
        // drag causes.
        Start(file);
        display.RunUntilIdle();
    }

    // A drag information block made by hand, as a source would make it.
    PDRAGINFO MakeDragInfo(USHORT operation, const std::vector<std::string> &paths)
    {
        PDRAGINFO info = DrgAllocDraginfo((ULONG)paths.size());
        info->usOperation = operation;
        for (ULONG i = 0; i < paths.size(); ++i) {
            // The path is split after its last slash, which stays with the folder: "/tmp/a.bmp"
            // becomes "/tmp/" and "a.bmp". A path without a slash gets an empty folder and is all
            // name.
            const size_t slash = paths[i].rfind('/');
            const std::string folder =
                slash == std::string::npos ? "" : paths[i].substr(0, slash + 1);
            const std::string name = paths[i].substr(folder.size());
            DRAGITEM item = {};
            item.hstrRMF = DrgAddStrHandle("<DRM_OS2FILE,DRF_UNKNOWN>");
            item.hstrContainerName = DrgAddStrHandle(folder.c_str());
            item.hstrSourceName = DrgAddStrHandle(name.c_str());
            DrgSetDragitem(info, &item, sizeof item, i);
        }
        return info;
    }

    // Releases the test's own use of the block and the names it made.
    static void Release(PDRAGINFO info)
    {
        // The string handles are read out of the block's items, so they have to be deleted before
        // the block itself is given up.
        for (ULONG i = 0; i < DrgQueryDragitemCount(info); ++i) {
            PDRAGITEM item = DrgQueryDragitemPtr(info, i);
            DrgDeleteStrHandle(item->hstrRMF);
            DrgDeleteStrHandle(item->hstrContainerName);
            DrgDeleteStrHandle(item->hstrSourceName);
        }
        DrgFreeDraginfo(info);
    }
};

struct DragOverCase {
    const char *name;
    USHORT operation;
    std::vector<HeadlessDisplay::OfferedItem> items;
    LONG answer;
};

// Only the first item's format decides: a print-only item is refused in first place but accepted
// behind a file. The operation is checked too, and just default and move pass.
TEST_F(FileDrop, DragOverAcceptsMoveAndDefaultDragsOfFiles)
{
    StartWith(nullptr);
    const std::string file = TempPath("over.bmp");
    const std::vector<DragOverCase> cases = {
        {"default", DO_DEFAULT, {{file}}, accept},
        {"move", DO_MOVE, {{file}}, accept},
        {"copy", DO_COPY, {{file}}, refuse},
        {"link", DO_LINK, {{file}}, refuse},
        {"unknown", DO_UNKNOWN, {{file}}, refuse},
        {"first item not a file", DO_DEFAULT, {{file, "<DRM_PRINT,DRF_UNKNOWN>"}, {file}}, refuse},
        {"later item not a file", DO_MOVE, {{file}, {file, "<DRM_PRINT,DRF_UNKNOWN>"}}, accept},
    };
    for (const DragOverCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((LONG)(intptr_t)display.DragOver(c.items, c.operation, 10, 10), c.answer);
        // Each case has to end its drag, or the next one would start in the middle of it.
        display.DragLeave();
    }
}

TEST_F(FileDrop, DragOverAndDropRefuseDragInfoTheyCannotAccess)
{
    StartWith(nullptr);
    // This block lives on the stack and does not come from DrgAllocDraginfo, so it cannot be
    // accessed. Its operation is one that would otherwise be accepted, which leaves the failed
    // access as the reason for the refusal.
    DRAGINFO forged = {};
    forged.usOperation = DO_MOVE;
    EXPECT_EQ((LONG)(intptr_t)viewerApp.OnDragOver(MPFROMP(&forged), 0), refuse);
    EXPECT_EQ(viewerApp.OnDrop(MPFROMP(&forged), 0), (MRESULT)0);
    EXPECT_EQ(viewerApp.document.displayWidth, 640);
}

TEST_F(FileDrop, DropShowsTheLastFileWithinTheFirstRegion)
{
    const std::string first = WriteBmp("drop_first.bmp", 40, 30);
    const std::string other = WriteBmp("drop_other.bmp", 20, 20, 0x10);
    const std::string larger = WriteBmp("drop_larger.bmp", 70, 50, 0x90);
    StartWith(first.c_str());
    // ExpectedFrameRect takes nothing but the picture's size, so the check after the drop also
    // shows that the frame does not stay where the user moved it.
    display.MoveWindowByUser(Frame(), 300, 200);
    display.RunUntilIdle();

    // Of the two files the second is shown, so the 70 by 50 picture sets the title and the frame.
    display.DragOverFiles({other, larger}, DO_DEFAULT, 310, 210);
    display.Drop(310, 210);
    EXPECT_STREQ(viewerApp.document.path, larger.c_str());
    // The title has to be read before the queue runs: the drop puts the info line there, and the
    // messages handled next bring the fixed title back.
    EXPECT_EQ(display.WindowTitle(Frame()), larger + " (x=70 , y=50, colour bit=24)");
    EXPECT_RECT_EQ(ExpectedFrameRect(70, 50), display.WindowRect(Frame()));
    EXPECT_EQ(display.ActiveWindow(), Frame());

    display.RunUntilIdle();
    EXPECT_EQ(display.WindowTitle(Frame()), fixedTitle);
    // The region was set from the first picture and stays 40 by 30 although the frame now fits 70
    // by 50. Pixel (39, 29) is the last one inside it.
    EXPECT_EQ(viewerApp.region.cx, 40);
    EXPECT_EQ(viewerApp.region.cy, 30);
    EXPECT_EQ(display.ScreenPixel(39, 29), PatternColour(39, 29, 0x90));
    EXPECT_EQ(display.ScreenPixel(5, 12), PatternColour(5, 12, 0x90));
}

TEST_F(FileDrop, UnreadableDropKeepsThePreviousPictureSize)
{
    const std::string first = WriteBmp("drop_kept.bmp", 40, 30);
    StartWith(first.c_str());
    const std::string missing = TempPath("drop_missing.jpg");
    // A file left by an earlier run would make the drop succeed.
    remove(missing.c_str());

    PDRAGINFO info = MakeDragInfo(DO_MOVE, {missing});
    EXPECT_EQ(viewerApp.OnDrop(MPFROMP(info), 0), (MRESULT)0);
    Release(info);
    // The title already names the new path, while the size and colour depth are still those of the
    // picture loaded before.
    EXPECT_EQ(display.WindowTitle(Frame()), missing + " (x=40 , y=30, colour bit=24)");
    EXPECT_EQ(viewerApp.document.displayWidth, 40);
    EXPECT_RECT_EQ(ExpectedFrameRect(40, 30), display.WindowRect(Frame()));
}

TEST_F(FileDrop, RefusedOperationOrNoItemChangesNothing)
{
    StartWith(nullptr);
    const std::string picture = WriteBmp("drop_refused.bmp", 30, 20);
    // The third case has an operation that is accepted but no items, so that the empty block is
    // what stops the drop.
    struct {
        USHORT operation;
        std::vector<std::string> paths;
    } cases[] = {{DO_COPY, {picture}}, {DO_LINK, {picture}}, {DO_MOVE, {}}};
    for (const auto &c : cases) {
        PDRAGINFO info = MakeDragInfo(c.operation, c.paths);
        EXPECT_EQ(viewerApp.OnDrop(MPFROMP(info), 0), (MRESULT)0);
        // Only the test's own use of the block is left.
        Release(info);
        // Access fails once the last use of the block is gone. If OnDrop kept a use of its own,
        // the block would outlive Release and this call would succeed.
        EXPECT_FALSE(DrgAccessDraginfo(info));
        EXPECT_STREQ(viewerApp.document.path, "");
        EXPECT_EQ(viewerApp.document.displayWidth, 640);
        EXPECT_EQ(display.WindowTitle(Frame()), fixedTitle);
    }
}

TEST_F(FileDrop, OnlyAPathThatFitsTheBufferIsOpened)
{
    StartWith(nullptr);
    // Past 1023 bytes the path is made so that, cut at 1023, it still ends in ".jpg".
    const std::string folder = "/" + std::string(1000, 'f') + "/";
    // The folder takes 1002 bytes, so 17 letters and ".jpg" bring the path to 1023, the longest
    // that fits beside its terminating null. The two longer cases add 1 and 8 bytes to it.
    const std::string stem = folder + std::string(1019 - folder.size(), 'n') + ".jpg";
    const struct {
        std::string path;
        bool opened;
    } cases[] = {{stem, true}, {stem + "x", false}, {stem + "tail.jpg", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.size());
        // Each case gets its own scope because the call count checked below has to start from
        // zero.
        StandInReaderScope standIn;
        PDRAGINFO info = MakeDragInfo(DO_DEFAULT, {c.path});
        viewerApp.OnDrop(MPFROMP(info), 0);
        Release(info);
        EXPECT_EQ(standIn.readers.jpgCalls, c.opened ? 1 : 0);
        if (c.opened) {
            EXPECT_EQ(standIn.readers.lastPath, c.path);
        }
        EXPECT_EQ(viewerApp.document.sourceKind, c.opened ? SOURCE_FILE : SOURCE_UNFIT_FILE);
        // A path of 1023 bytes leaves no room for the size text, so the title is the path alone,
        // cut where the buffer ends.
        EXPECT_EQ(display.WindowTitle(Frame()), c.path.substr(0, 1023));
    }
}

TEST_F(FileDrop, WithoutAFileOnlyTheBlankPicturesRegionIsDrawn)
{
    StartWith(nullptr);
    const std::string larger = WriteBmp("drop_onblank.bmp", 700, 150, 0x90);
    PDRAGINFO info = MakeDragInfo(DO_DEFAULT, {larger});
    viewerApp.OnDrop(MPFROMP(info), 0);
    Release(info);
    display.RunUntilIdle();
    EXPECT_RECT_EQ(ExpectedFrameRect(700, 150), display.WindowRect(Frame()));
    // The frame grows to 700 by 150, but the region still has the blank picture's 640 by 128,
    // which makes (639, 127) its last pixel.
    EXPECT_EQ(display.ScreenPixel(639, 127), PatternColour(639, 127, 0x90));
    EXPECT_EQ(viewerApp.region.cx, 640);
    EXPECT_EQ(viewerApp.region.cy, 128);
}

// The drop lays the bars out for a client of zero size. Taking the bars' thickness from zero gives
// a negative view width and height, and the view starts one horizontal bar's height up. Both bar
// windows exist all the same.
TEST_F(FileDrop, DropLaysOutScrollBarsThatCoverNothing)
{
    StartWith(nullptr);
    const std::string picture = WriteBmp("drop_bars.bmp", 50, 40);
    PDRAGINFO info = MakeDragInfo(DO_DEFAULT, {picture});
    viewerApp.OnDrop(MPFROMP(info), 0);
    Release(info);
    display.RunUntilIdle();

    const ScrollBarState &bars = viewerApp.scrollBars;
    EXPECT_NE(bars.vertScroll, NULLHANDLE);
    EXPECT_NE(bars.horzScroll, NULLHANDLE);
    EXPECT_EQ(bars.clientCx, 0);
    EXPECT_EQ(bars.clientCy, 0);
    EXPECT_EQ(bars.viewX, 0);
    EXPECT_EQ(bars.viewY, bars.horzScrollCy);
    EXPECT_EQ(bars.viewCx, -bars.vertScrollCx);
    EXPECT_EQ(bars.viewCy, -bars.horzScrollCy);
    EXPECT_EQ(bars.vertPos, 0);
    EXPECT_EQ(bars.horzPos, 0);
    // The picture shows where the bars would otherwise be.
    EXPECT_EQ(display.ScreenPixel(49, 0), PatternColour(49, 0));
    EXPECT_EQ(display.ScreenPixel(49, 39), PatternColour(49, 39));
}

}
