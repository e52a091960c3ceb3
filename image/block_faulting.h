// Faulting a fresh block's pages in on other cores while one thread fills it,
// and the count of cores the process may run on.
#ifndef IMAGE_BLOCK_FAULTING_H
#define IMAGE_BLOCK_FAULTING_H

#include "pm_types.h"

#include <pthread.h>

#include <cstddef>

const int kMostFaultingThreads = 4;

struct BlockRange {
    BYTE *from;
    BYTE *to;
};

// The threads of one block, from StartFaultingIn to FinishFaultingIn.
struct BlockFaulting {
    int started;
    pthread_t threads[kMostFaultingThreads];
    BlockRange ranges[kMostFaultingThreads];
};

// Starts threads that fault in the pages of a block of bytes bytes for
// writing, leaving what the pages hold alone, so that the block may be
// written meanwhile; none for a small or a null block.
void StartFaultingIn(BlockFaulting *faulting, BYTE *block, size_t bytes);

// Waits for them to end; any number of times.
void FinishFaultingIn(BlockFaulting *faulting);

// The cores the process may run on; 1 when that cannot be told.
int UsableCoreCount();

#endif
