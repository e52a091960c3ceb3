// Memory blocks for pixels. A large block is fresh pages from the kernel, so
// that rows its caller never writes cost nothing and a block is never cleared
// twice; touching hundreds of megabytes a small page at a time costs more than
// writing them, so such blocks ask for huge pages.
#ifndef PM_PM_MEMORY_H
#define PM_PM_MEMORY_H

#include "pm_types.h"

#include <cstddef>

// A block of 64 KB or more is memory files of this many bytes each, the last
// one shorter, while up to 128 of them cover it. Faults in one file take
// turns on its locks: threads that fill a block go faster in different files.
constexpr size_t kPmBlockSegment = size_t(4) << 20;

// A zero-filled block of at least bytes bytes, or null when the memory cannot
// be had. A block of a page or more starts on a page boundary. An empty block
// is still a block, so that it is not mistaken for a failure. Only
// PmFreeBlock releases a block: it may not come from the C heap.
PVOID PmAllocateBlock(size_t bytes);
void PmFreeBlock(PVOID block);

#endif
