#include "block_faulting.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {

// Blocks from this size are worth the threads.
const size_t kFaultedBlockBytes = (size_t)8 << 20;
// A piece at a time: the call holds the address space's lock, which every
// other thread's mmap, and so its thread stacks and larger allocations,
// would wait for.
const uintptr_t kFaultedPiece = (uintptr_t)256 << 10;

// Faults in the whole pages of a range, from its start up; a reader fills
// a block from its top row, at the end, down.
void FaultRangeIn(void *context, int share)
{
    const BlockRange *range = &((const BlockRange *)context)[share - 1];
    const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    const uintptr_t from = ((uintptr_t)range->from + page - 1) / page * page;
    const uintptr_t to = (uintptr_t)range->to / page * page;
    for (uintptr_t at = from; at < to; at += kFaultedPiece)
        (void)madvise((void *)at, to - at < kFaultedPiece ? to - at : kFaultedPiece, MADV_POPULATE_WRITE);
}

} // namespace

void StartFaultingIn(BlockFaulting *faulting, BYTE *block, size_t bytes)
{
    faulting->started = 0;
    if (block == NULL || bytes < kFaultedBlockBytes)
        return;
    const int cores = UsableCoreCount();
    const int shares = cores < kMostFaultingThreads + 1 ? cores : kMostFaultingThreads + 1;
    const int count = shares - 1;
    for (int i = 0; i < count; i++) {
        BlockRange *range = &faulting->ranges[i];
        range->from = block + bytes / (size_t)count * (size_t)i;
        range->to = i == count - 1 ? block + bytes : block + bytes / (size_t)count * (size_t)(i + 1);
    }
    (void)StartShares(&faulting->shares, shares, FaultRangeIn, faulting->ranges, 0);
    faulting->started = shares;
}

void FinishFaultingIn(BlockFaulting *faulting)
{
    if (faulting->started != 0)
        FinishShares(&faulting->shares);
    faulting->started = 0;
}
