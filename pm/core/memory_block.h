// What the layer knows of the blocks PmAllocateBlock maps on their own.
#ifndef PM_CORE_MEMORY_BLOCK_H
#define PM_CORE_MEMORY_BLOCK_H

#include <cstddef>

// The size asked for a block that has pages of its own; 0 for any other
// address, heap blocks included.
size_t PmMappedBlockBytes(const void *block);

#endif
