#include "pm_memory.h"
#include "memory_block.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

constexpr size_t kPage = 4096;
constexpr size_t kHugePage = size_t(2) << 20;

PVOID HeapBlock(size_t bytes)
{
    if (bytes < kPage)
        return std::calloc(1, bytes != 0 ? bytes : 1);
    void *block = nullptr;
    if (posix_memalign(&block, kPage, bytes) != 0)
        return nullptr;
    std::memset(block, 0, bytes);
    return block;
}

#ifndef PM_BLOCKS_FROM_HEAP

size_t RoundUp(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

struct Mapping {
    size_t bytes;
    size_t length;
};

std::mutex mappingsLock;
std::unordered_map<void *, Mapping> &Mappings()
{
    static std::unordered_map<void *, Mapping> mappings;
    return mappings;
}

// Fresh anonymous pages, aligned to a huge page where the block spans two, so
// that the kernel can back it with them.
PVOID MappedBlock(size_t bytes)
{
    const size_t length = RoundUp(bytes, kPage);
    const size_t alignment = length >= 2 * kHugePage ? kHugePage : kPage;
    const size_t reserved = length + alignment - kPage;
    void *mapped = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const uintptr_t start = uintptr_t(mapped);
    const uintptr_t aligned = RoundUp(start, alignment);
    if (aligned > start)
        munmap(mapped, aligned - start);
    const uintptr_t end = start + reserved;
    if (end > aligned + length)
        munmap(reinterpret_cast<void *>(aligned + length), end - (aligned + length));
    void *block = reinterpret_cast<void *>(aligned);
    if (alignment == kHugePage)
        madvise(block, length, MADV_HUGEPAGE);
    std::lock_guard<std::mutex> hold(mappingsLock);
    Mappings().emplace(block, Mapping{bytes, length});
    return block;
}

#endif

}  // namespace

PVOID PmAllocateBlock(size_t bytes)
{
    if (bytes > SIZE_MAX - kHugePage)
        return nullptr;
#ifndef PM_BLOCKS_FROM_HEAP
    if (bytes >= kPage)
        return MappedBlock(bytes);
#endif
    return HeapBlock(bytes);
}

void PmFreeBlock(PVOID block)
{
    if (block == nullptr)
        return;
#ifndef PM_BLOCKS_FROM_HEAP
    {
        std::lock_guard<std::mutex> hold(mappingsLock);
        auto found = Mappings().find(block);
        if (found != Mappings().end()) {
            munmap(block, found->second.length);
            Mappings().erase(found);
            return;
        }
    }
#endif
    std::free(block);
}

size_t PmMappedBlockBytes(const void *block)
{
#ifndef PM_BLOCKS_FROM_HEAP
    std::lock_guard<std::mutex> hold(mappingsLock);
    auto found = Mappings().find(const_cast<void *>(block));
    if (found != Mappings().end())
        return found->second.bytes;
#else
    (void)block;
#endif
    return 0;
}
