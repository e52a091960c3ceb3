#include "memory_block.h"
#include "pm_memory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool AllZero(const BYTE *block, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i)
        if (block[i] != 0)
            return false;
    return true;
}

// Around the heap's and the page's thresholds and a picture's size. Each block
// is written over and released before the next of its size is taken, so that
// a block handed out again unclear shows.
TEST(PmAllocateBlock, GivesZeroFilledBlocksPageAlignedFromAPage)
{
    const size_t sizes[] = {0, 1, 63, 4095, 4096, 4097, 100000, size_t(4) << 20, (size_t(9) << 20) + 5};
    for (size_t bytes : sizes) {
        SCOPED_TRACE(bytes);
        for (int round = 0; round < 2; ++round) {
            BYTE *block = static_cast<BYTE *>(PmAllocateBlock(bytes));
            ASSERT_NE(block, nullptr);
            EXPECT_TRUE(AllZero(block, bytes));
            if (bytes >= 4096) {
                EXPECT_EQ(uintptr_t(block) % 4096, 0u);
            }
            memset(block, 0xA5, bytes);
            PmFreeBlock(block);
        }
    }
}

// Rounding such a size up to whole pages would wrap it round to a small one.
TEST(PmAllocateBlock, RefusesASizeThatCannotBeRounded)
{
    EXPECT_EQ(PmAllocateBlock(SIZE_MAX), nullptr);
    EXPECT_EQ(PmAllocateBlock(SIZE_MAX - 4095), nullptr);
}

// An empty view at the very end of a memory-file block would map whatever
// lies past it; it is refused, and the block stays as it was.
TEST(PmTakeBlockView, TakesNoEmptyViewAtABlocksEnd)
{
    if (!PmBlocksAreFreshPages())
        GTEST_SKIP() << "a heap block's view is a copy, which reads nothing past the block";
    const size_t bytes = size_t(256) << 10;
    BYTE *block = static_cast<BYTE *>(PmAllocateBlock(bytes));
    ASSERT_NE(block, nullptr);
    block[bytes - 1] = 7;
    PmBlockView view;
    EXPECT_FALSE(PmTakeBlockView(block + bytes, 0, view));
    EXPECT_EQ(view.mapping, nullptr);
    EXPECT_EQ(block[bytes - 1], 7);
    PmFreeBlock(block);
}

// Views of a few memory-file pieces, and of many pieces to release with a
// part one at the end.
const size_t kLargeViewBytes[] = {size_t(300) << 10, (size_t(41) << 20) + 3 * 4096};

// Fills a new block with 0x5A, takes a view of all of it and frees the block.
void ViewAndFree(size_t bytes, PmBlockView &view)
{
    BYTE *block = static_cast<BYTE *>(PmAllocateBlock(bytes));
    ASSERT_NE(block, nullptr);
    memset(block, 0x5A, bytes);
    const bool taken = PmTakeBlockView(block, bytes, view);
    PmFreeBlock(block);
    ASSERT_TRUE(taken);
}

// The view still holds the bytes once the block is gone, and its release
// leaves it empty.
TEST(PmTakeBlockView, OutlivesItsBlock)
{
    for (size_t bytes : kLargeViewBytes) {
        SCOPED_TRACE(bytes);
        PmBlockView view;
        ASSERT_NO_FATAL_FAILURE(ViewAndFree(bytes, view));
        EXPECT_EQ(view.data[0], 0x5A);
        EXPECT_EQ(view.data[bytes - 1], 0x5A);
        PmReleaseBlockView(view);
        EXPECT_EQ(view.data, nullptr);
        EXPECT_EQ(view.mapping, nullptr);
    }
}

// A large view goes back in pieces, on several threads: every page of it,
// the last part piece included, is gone once the release returns.
TEST(PmReleaseBlockView, UnmapsEveryPageOfALargeView)
{
    if (!PmBlocksAreFreshPages())
        GTEST_SKIP() << "a heap block's view is a heap block of its own, which the heap takes back";
    const size_t page = 4096;
    for (size_t bytes : kLargeViewBytes) {
        SCOPED_TRACE(bytes);
        PmBlockView view;
        ASSERT_NO_FATAL_FAILURE(ViewAndFree(bytes, view));
        void *mapping = view.mapping;
        const size_t length = view.length;
        PmReleaseBlockView(view);
        // mincore refuses a range holding any unmapped page; page by page none may be left.
        size_t mapped = 0;
        unsigned char resident;
        for (size_t at = 0; at < length; at += page)
            mapped += mincore(static_cast<char *>(mapping) + at, page, &resident) == 0;
        EXPECT_EQ(mapped, 0u);
    }
}

// Under a tight descriptor limit a large block leaves the process the
// descriptors it needs for other files: it is anonymous pages rather than
// memory files that would take them all.
TEST(PmAllocateBlock, LeavesDescriptorsUnderATightLimit)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int lowest = open("/dev/null", O_RDONLY);
        close(lowest);
        rlimit limit;
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = rlim_t(lowest + 24);
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            _exit(2);
        // 20 pieces of memory file: there are descriptors for them, but then
        // only 4 left.
        BYTE *block = static_cast<BYTE *>(PmAllocateBlock(size_t(20) * kPmBlockSegment));
        if (block == nullptr)
            _exit(3);
        block[0] = 1;
        int opened = 0;
        while (opened < 16 && open("/dev/null", O_RDONLY) >= 0)
            ++opened;
        _exit(opened == 16 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Null, what a refused allocation gives, goes back as a block does: the call
// returns, having done nothing.
TEST(PmFreeBlock, TakesNull)
{
    EXPECT_EXIT(
        {
            PmFreeBlock(nullptr);
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
