#include "memory_block.h"
#include "pm_memory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstring>

namespace {

constexpr size_t kPage = 4096;

size_t WholePages(size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

// The sanitizers catch a fault themselves and exit; the default action leaves
// the signal as the child's end.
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
// the layer uses, and a view with the block it came from.
const GuardCase kCases[] = {
    {"one page", kPage, false, false},
    {"pages and a part", 5000, false, false},
    {"one memory file", (size_t(256) << 10) + 100, false, false},
    {"several memory files", (size_t(9) << 20) + 5, false, false},
    {"private", 100000, true, false},
    {"view", (size_t(9) << 20) + 5, false, true},
};

// A block of the case's kind, written whole; with its view where the case
// has one, the block then mapped anew.
BYTE *Take(const GuardCase &c, PmBlockView &view)
{
    BYTE *block = static_cast<BYTE *>(c.privateBlock ? PmAllocatePrivateBlock(c.bytes) : PmAllocateBlock(c.bytes));
    if (block == nullptr)
        return nullptr;
    memset(block, 0x33, c.bytes);
    if (c.throughView && !PmTakeBlockView(block, c.bytes, view)) {
        PmFreeBlock(block);
        return nullptr;
    }
    return block;
}

// Every byte up to the last whole page is the block's; the first past it
// faults.
TEST(PmBlockGuardDeathTest, TheFirstBytePastABlocksLastPageFaults)
{
#ifndef PM_BLOCK_GUARD_PAGES
    GTEST_SKIP() << "built without guard pages";
#endif
    // Asked for but not there means the blocks come from the heap.
    ASSERT_TRUE(PmBlocksEndAtGuardPages());
    for (const GuardCase &c : kCases) {
        SCOPED_TRACE(c.name);
        const size_t length = WholePages(c.bytes);
        PmBlockView view;
        BYTE *block = Take(c, view);
        ASSERT_NE(block, nullptr);
        if (c.throughView) {
            ASSERT_EQ(view.data[c.bytes - 1], 0x33);
            EXPECT_EXIT(Touch(view.data + length, false), testing::KilledBySignal(SIGSEGV), "");
        }
        EXPECT_EXIT(Touch(block + length, true), testing::KilledBySignal(SIGSEGV), "");
        PmReleaseBlockView(view);
        PmFreeBlock(block);
    }
}

#if defined(__SANITIZE_ADDRESS__)
// Short of that page, AddressSanitizer reports the first byte past the bytes
// asked for.
TEST(PmBlockGuardDeathTest, AddressSanitizerSeesTheFirstBytePastABlocksBytes)
{
    if (!PmBlocksAreFreshPages())
        GTEST_SKIP() << "heap blocks";
    for (const GuardCase &c : kCases) {
        if (c.bytes % kPage == 0)
            continue;
        SCOPED_TRACE(c.name);
        PmBlockView view;
        BYTE *block = Take(c, view);
        ASSERT_NE(block, nullptr);
        if (c.throughView) {
            ASSERT_EQ(view.data[c.bytes - 1], 0x33);
            EXPECT_DEATH(Touch(view.data + c.bytes, false), "use-after-poison");
        }
        block[c.bytes - 1] = 0x44;
        EXPECT_DEATH(Touch(block + c.bytes, true), "use-after-poison");
        PmReleaseBlockView(view);
        PmFreeBlock(block);
    }
}
#endif

}  // namespace
