// Faulting a fresh block's pages in on other cores while one thread fills it.
#ifndef IMAGE_BLOCK_FAULTING_H
#define IMAGE_BLOCK_FAULTING_H

#include "pm_types.h"
#include "pm_work_shares.h"

#include <cstddef>

const int kMostFaultingThreads = 4;

struct BlockRange {
    BYTE *from;
    BYTE *to;
};

// The threads of one block, from StartFaultingIn to FinishFaultingIn. Share
// 0 is the filling thread's; share i faults in ranges[i - 1].
struct BlockFaulting {
    int started; // shares, 0 before StartFaultingIn and after FinishFaultingIn
    ShareThreads shares;
    BlockRange ranges[kMostFaultingThreads];
};

// Starts threads that fault in the pages of a block of bytes bytes for
// writing, leaving what the pages hold alone, so that the block may be
// written meanwhile; none for a small or a null block.
void StartFaultingIn(BlockFaulting *faulting, BYTE *block, size_t bytes);

// Waits for them to end, faulting in here any range whose thread could not
// start; any number of times.
void FinishFaultingIn(BlockFaulting *faulting);

#endif
