// The calls both kinds of block share: the record of blocks of a page or
// more, and the checks made before a kind of block is asked.
#include "block_records.h"
#include "memory_block.h"
#include "pm_memory.h"
#include "window_graphics.h"

#include <sys/resource.h>

#include <cstdlib>
#include <new>

namespace {

// From this size a block is a large one, which may wait for the layer's
// background setup (FinishPreparingIfLimited).
constexpr size_t kPreparedBefore = size_t(64) << 10;

// Rounding a size this large up to whole pages, or huge ones, would wrap it
// round to a small one.
bool TooLargeToRound(size_t bytes) { return bytes > SIZE_MAX - kHugePage; }

// Where the address space is limited, what the layer set up in the
// background (the fonts) finishes before a large block takes its share: under
// the limit, libraries' allocations may fail, and font configuration does
// not survive that.
void FinishPreparingIfLimited(size_t bytes)
{
    rlimit limit;
    if (bytes < kPreparedBefore || getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return;
    if (InstalledWindowGraphics().finishPreparing)
        InstalledWindowGraphics().finishPreparing();
}

}  // namespace

std::mutex &BlockRecordsLock()
{
    static std::mutex lock;
    return lock;
}

// Never destroyed: blocks are still released during static destruction.
BlockRecordMap &BlockRecords()
{
    static BlockRecordMap *records = new BlockRecordMap;
    return *records;
}

bool AddBlockRecord(void *block, const BlockRecord &record)
{
    std::lock_guard<std::mutex> hold(BlockRecordsLock());
    try {
        BlockRecords().emplace(uintptr_t(block), record);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

BlockRecordMap::iterator RecordHolding(const void *at, size_t bytes)
{
    BlockRecordMap &records = BlockRecords();
    const uintptr_t start = uintptr_t(at);
    auto found = records.upper_bound(start);
    if (found == records.begin())
        return records.end();
    --found;
    if (start - found->first > found->second.bytes || bytes > found->second.bytes - (start - found->first))
        return records.end();
    return found;
}

PVOID PmAllocateBlock(size_t bytes)
{
    if (TooLargeToRound(bytes))
        return nullptr;
    FinishPreparingIfLimited(bytes);
    return NewBlock(bytes, true);
}

void *PmAllocatePrivateBlock(size_t bytes)
{
    if (TooLargeToRound(bytes))
        return nullptr;
    return NewBlock(bytes, false);
}

void PmFreeBlock(PVOID block)
{
    if (block == nullptr)
        return;
    {
        std::lock_guard<std::mutex> hold(BlockRecordsLock());
        auto found = BlockRecords().find(uintptr_t(block));
        if (found != BlockRecords().end()) {
            BlockRecord record = std::move(found->second);
            BlockRecords().erase(found);
            ReleaseRecordedBlock(block, record);
            return;
        }
    }
    std::free(block);
}

size_t PmRecordedBlockBytes(const void *block)
{
    std::lock_guard<std::mutex> hold(BlockRecordsLock());
    auto found = BlockRecords().find(uintptr_t(block));
    return found != BlockRecords().end() ? found->second.bytes : 0;
}

bool PmTakeBlockView(const void *at, size_t bytes, PmBlockView &view)
{
    std::lock_guard<std::mutex> hold(BlockRecordsLock());
    auto found = RecordHolding(at, bytes);
    if (found == BlockRecords().end() || (uintptr_t(at) - found->first) % kPage != 0)
        return false;
    return ViewOfRecordedBlock(found->first, found->second, uintptr_t(at), bytes, view);
}

void PmReleaseBlockView(PmBlockView &view)
{
    if (view.mapping != nullptr)
        ReleaseViewMapping(view.mapping, view.length);
    view = PmBlockView{};
}
