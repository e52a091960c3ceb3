#include "memory_block.h"
#include "pm_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

namespace {

constexpr size_t kPage = 4096;
constexpr size_t kHugePage = size_t(2) << 20;

// Every block of a page or more, by its address.
struct Block {
    size_t bytes;    // as asked for
    size_t length;   // mapped, whole pages
    int file;        // the memory file behind a shared block while it can be viewed, or -1
};

std::mutex blocksLock;
// Never destroyed: blocks are still released during static destruction.
std::map<uintptr_t, Block> &Blocks()
{
    static std::map<uintptr_t, Block> *blocks = new std::map<uintptr_t, Block>;
    return *blocks;
}

// False when the record cannot be had, as memory has run out.
bool Record(void *block, const Block &entry)
{
    std::lock_guard<std::mutex> hold(blocksLock);
    try {
        Blocks().emplace(uintptr_t(block), entry);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

// The block that holds [at, at + bytes), under blocksLock.
std::map<uintptr_t, Block>::iterator BlockHolding(const void *at, size_t bytes)
{
    std::map<uintptr_t, Block> &blocks = Blocks();
    const uintptr_t start = uintptr_t(at);
    auto found = blocks.upper_bound(start);
    if (found == blocks.begin())
        return blocks.end();
    --found;
    if (start - found->first > found->second.bytes || bytes > found->second.bytes - (start - found->first))
        return blocks.end();
    return found;
}

#ifdef PM_BLOCKS_FROM_HEAP

// Heap blocks, so that the sanitizers and the fuzz targets' allocation cap
// see every one.
void *HeapBlock(size_t bytes)
{
    if (bytes < kPage)
        return std::calloc(1, bytes != 0 ? bytes : 1);
    void *block = nullptr;
    if (posix_memalign(&block, kPage, bytes) != 0)
        return nullptr;
    std::memset(block, 0, bytes);
    if (!Record(block, Block{bytes, bytes, -1})) {
        std::free(block);
        return nullptr;
    }
    return block;
}

#else

// From here a block is a memory file of its own, so that a bitmap can take
// its pages over instead of a copy; below, the file and its descriptor cost
// more than copying the block would.
constexpr size_t kSharedFrom = size_t(64) << 10;

size_t RoundUp(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

// Fresh anonymous pages, aligned to a huge page where the block spans two, so
// that the kernel can back it with them.
void *AnonymousBlock(size_t bytes)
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
    if (!Record(block, Block{bytes, length, -1})) {
        munmap(block, length);
        return nullptr;
    }
    return block;
}

// A memory file mapped shared; where no file can be had, anonymous pages.
void *SharedBlock(size_t bytes)
{
    const size_t length = RoundUp(bytes, kPage);
    const int file = memfd_create("pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (file < 0)
        return AnonymousBlock(bytes);
    void *block = MAP_FAILED;
    if (ftruncate(file, off_t(length)) == 0)
        block = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    if (block == MAP_FAILED) {
        close(file);
        return nullptr;
    }
    if (!Record(block, Block{bytes, length, file})) {
        munmap(block, length);
        close(file);
        return nullptr;
    }
    return block;
}

// The pages of a shared block become its owner's own (copied only as they are
// written), the file is sealed against writes and a view maps it read-only.
bool ViewSharedBlock(uintptr_t base, Block &block, uintptr_t at, size_t bytes, PmBlockView &view)
{
    if (block.file < 0)
        return false;
    void *owners = mmap(reinterpret_cast<void *>(base), block.length, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_FIXED, block.file, 0);
    if (owners == MAP_FAILED)
        return false;
    const int file = block.file;
    block.file = -1;
    bool viewed = false;
    if (fcntl(file, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == 0) {
        const size_t length = RoundUp(bytes != 0 ? bytes : 1, kPage);
        void *mapping = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, file, off_t(at - base));
        if (mapping != MAP_FAILED) {
            view.data = static_cast<const unsigned char *>(mapping);
            view.mapping = mapping;
            view.length = length;
            viewed = true;
        }
    }
    close(file);
    return viewed;
}

#endif

}  // namespace

PVOID PmAllocateBlock(size_t bytes)
{
    if (bytes > SIZE_MAX - kHugePage)
        return nullptr;
#ifdef PM_BLOCKS_FROM_HEAP
    return HeapBlock(bytes);
#else
    if (bytes >= kSharedFrom)
        return SharedBlock(bytes);
    if (bytes >= kPage)
        return AnonymousBlock(bytes);
    return std::calloc(1, bytes != 0 ? bytes : 1);
#endif
}

void *PmAllocatePrivateBlock(size_t bytes)
{
    if (bytes > SIZE_MAX - kHugePage)
        return nullptr;
#ifdef PM_BLOCKS_FROM_HEAP
    return HeapBlock(bytes);
#else
    if (bytes >= kPage)
        return AnonymousBlock(bytes);
    return std::calloc(1, bytes != 0 ? bytes : 1);
#endif
}

void PmFreeBlock(PVOID block)
{
    if (block == nullptr)
        return;
    {
        std::lock_guard<std::mutex> hold(blocksLock);
        auto found = Blocks().find(uintptr_t(block));
        if (found != Blocks().end()) {
#ifdef PM_BLOCKS_FROM_HEAP
            Blocks().erase(found);
#else
            const Block entry = found->second;
            Blocks().erase(found);
            if (entry.file >= 0)
                close(entry.file);
            munmap(block, entry.length);
            return;
#endif
        }
    }
    std::free(block);
}

size_t PmMappedBlockBytes(const void *block)
{
    std::lock_guard<std::mutex> hold(blocksLock);
    auto found = Blocks().find(uintptr_t(block));
    return found != Blocks().end() ? found->second.bytes : 0;
}

bool PmTakeBlockView(const void *at, size_t bytes, PmBlockView &view)
{
    std::lock_guard<std::mutex> hold(blocksLock);
    auto found = BlockHolding(at, bytes);
    if (found == Blocks().end() || (uintptr_t(at) - found->first) % kPage != 0)
        return false;
#ifdef PM_BLOCKS_FROM_HEAP
    // A copy of its own: the sanitizers then see the view's bounds exactly.
    void *copy = std::malloc(bytes != 0 ? bytes : 1);
    if (copy == nullptr)
        return false;
    std::memcpy(copy, at, bytes);
    view.data = static_cast<const unsigned char *>(copy);
    view.mapping = copy;
    view.length = bytes;
    return true;
#else
    return ViewSharedBlock(found->first, found->second, uintptr_t(at), bytes, view);
#endif
}

void PmReleaseBlockView(PmBlockView &view)
{
    if (view.mapping != nullptr) {
#ifdef PM_BLOCKS_FROM_HEAP
        std::free(view.mapping);
#else
        munmap(view.mapping, view.length);
#endif
    }
    view = PmBlockView{};
}
