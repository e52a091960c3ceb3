#include "memory_block.h"
#include "pm_memory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstring>

namespace {

constexpr size_t kPage = 4096;

size_t WholePages(size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

// The sanitizers catch the fault themselves and exit; the default action
// leaves the signal as the child's end.
void Touch(volatile const BYTE *at, bool write)
{
    signal(SIGSEGV, SIG_DFL);
    if (write)
        *const_cast<volatile BYTE *>(at) = 1;
    else
        (void)*at;
}

struct GuardCase {
    const char *name;
    size_t bytes;
    bool privateBlock;
    bool throughView;
};

// Blocks of anonymous pages, of one memory file and of several, a block only
// the layer uses, and a view with the block it came from. Every byte up to the
// last whole page is the block's; the first past it faults.
TEST(PmBlockGuardDeathTest, TheFirstBytePastABlocksLastPageFaults)
{
#ifndef PM_BLOCK_GUARD_PAGES
    GTEST_SKIP() << "built without guard pages";
#endif
    // Asked for but not there means the blocks come from the heap.
    ASSERT_TRUE(PmBlocksEndAtGuardPages());
    const GuardCase cases[] = {
        {"one page", kPage, false, false},
        {"pages and a part", 5000, false, false},
        {"one memory file", (size_t(256) << 10) + 100, false, false},
        {"several memory files", (size_t(9) << 20) + 5, false, false},
        {"private", 100000, true, false},
        {"view", (size_t(9) << 20) + 5, false, true},
    };
    for (const GuardCase &c : cases) {
        SCOPED_TRACE(c.name);
        const size_t length = WholePages(c.bytes);
        BYTE *block = static_cast<BYTE *>(c.privateBlock ? PmAllocatePrivateBlock(c.bytes) : PmAllocateBlock(c.bytes));
        ASSERT_NE(block, nullptr);
        memset(block, 0x33, length);
        PmBlockView view;
        if (c.throughView) {
            ASSERT_TRUE(PmTakeBlockView(block, c.bytes, view));
            ASSERT_EQ(view.data[length - 1], 0x33);
            EXPECT_EXIT(Touch(view.data + length, false), testing::KilledBySignal(SIGSEGV), "");
            // The block, mapped anew once its pages went to the view.
            block[length - 1] = 0x44;
        }
        EXPECT_EXIT(Touch(block + length, true), testing::KilledBySignal(SIGSEGV), "");
        PmReleaseBlockView(view);
        PmFreeBlock(block);
    }
}

}  // namespace
