// What the layer knows of the blocks PmAllocateBlock hands out, and the
// layer's own blocks.
#ifndef PM_CORE_MEMORY_BLOCK_H
#define PM_CORE_MEMORY_BLOCK_H

#include "pm_memory.h"

#include <cstddef>

// The size asked for a block of a page or more, of which the layer keeps a
// record; 0 for any other address.
size_t PmRecordedBlockBytes(const void *block);

// False where blocks are heap blocks, written whole as they are allocated,
// rather than fresh pages.
bool PmBlocksAreFreshPages();

// True where each block of a page or more and each view is followed by a page
// that faults when touched.
bool PmBlocksEndAtGuardPages();

// A block only the layer uses, never handed to another mapping: fresh
// anonymous pages where it is large. PmFreeBlock releases it.
void *PmAllocatePrivateBlock(size_t bytes);

// Bytes of a block, frozen as they are when the view is taken: what the
// block's owner writes there afterwards, or its release, leaves the view as it
// was.
struct PmBlockView {
    const unsigned char *data = nullptr;
    void *mapping = nullptr;   // the view's own pages, or its own heap block
    size_t length = 0;
};

// Takes a view of bytes bytes at at, which must lie inside one block from
// PmAllocateBlock, without copying a page where the block allows (it then
// stays the owner's, but a second view of it copies). False, with nothing
// done, where no view can be had that way.
bool PmTakeBlockView(const void *at, size_t bytes, PmBlockView &view);
void PmReleaseBlockView(PmBlockView &view);

#endif
