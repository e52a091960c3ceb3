// Memory blocks for pixels: picture-sized blocks are asked to come in huge
// pages, as touching hundreds of megabytes a small page at a time costs more
// than decoding into them.
#ifndef PM_PM_MEMORY_H
#define PM_PM_MEMORY_H

#include "pm_types.h"

// A block of at least bytes bytes, or null when the memory cannot be had. An
// empty block is still a block, so that it is not mistaken for a failure. The
// block comes from the C heap: free() releases it as PmFreeBlock does.
PVOID PmAllocateBlock(size_t bytes);
void PmFreeBlock(PVOID block);

#endif
