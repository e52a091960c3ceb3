#include "pm_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

}  // namespace

PVOID PmAllocateBlock(size_t bytes)
{
    if (bytes < 2 * kHugePage)
        return std::malloc(bytes != 0 ? bytes : 1);
    if (bytes > SIZE_MAX - kHugePage)
        return nullptr;
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void *block = nullptr;
    if (posix_memalign(&block, kHugePage, rounded) != 0)
        return nullptr;
    madvise(block, rounded, MADV_HUGEPAGE);
    return block;
}

void PmFreeBlock(PVOID block)
{
    std::free(block);
}
