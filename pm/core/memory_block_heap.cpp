// Blocks from the C heap, so that the sanitizers and the fuzz targets'
// allocation cap see every one; a view is a copy of its own.
#include "block_records.h"
#include "memory_block.h"

#include <cstdlib>
#include <cstring>

void *NewBlock(size_t bytes, bool)
{
    if (bytes < kPage)
        return std::calloc(1, bytes != 0 ? bytes : 1);
    void *block = nullptr;
    if (posix_memalign(&block, kPage, bytes) != 0)
        return nullptr;
    std::memset(block, 0, bytes);
    if (!AddBlockRecord(block, BlockRecord{bytes, bytes, 0, {}})) {
        std::free(block);
        return nullptr;
    }
    return block;
}

void ReleaseRecordedBlock(void *block, BlockRecord &) { std::free(block); }

// The sanitizers then see the view's bounds exactly.
bool ViewOfRecordedBlock(uintptr_t, BlockRecord &, uintptr_t at, size_t bytes, PmBlockView &view)
{
    void *copy = std::malloc(bytes != 0 ? bytes : 1);
    if (copy == nullptr)
        return false;
    std::memcpy(copy, reinterpret_cast<const void *>(at), bytes);
    view.data = static_cast<const unsigned char *>(copy);
    view.mapping = copy;
    view.length = bytes;
    return true;
}

void ReleaseViewMapping(void *mapping, size_t) { std::free(mapping); }

bool PmBlocksAreFreshPages() { return false; }

bool PmBlocksEndAtGuardPages() { return false; }
