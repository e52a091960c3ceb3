// Blocks of a page or more as mapped pages: PmAllocateBlock's blocks from
// 64 KB are memory files whose pages a view takes over instead of a copy;
// other blocks are fresh anonymous pages. Where PM_BLOCK_GUARD_PAGES is set, a page that faults
// follows each block and view.
#include "block_records.h"
#include "memory_block.h"
#include "pm_work_shares.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define PM_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PM_ADDRESS_SANITIZER
#endif
#endif
#ifdef PM_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace {

// From here a block is memory files of its own, so that a bitmap can take
// its pages over instead of a copy; below, the file and its descriptor cost
// more than copying the block would.
constexpr size_t kSharedFrom = size_t(64) << 10;

// Faults on one memory file take turns on its locks, so a large block is
// several files, each few enough megabytes that threads filling their own
// rows rarely meet in one; the files stay few enough to spare descriptors.
constexpr size_t kMostSegments = 128;

#ifdef PM_BLOCK_GUARD_PAGES
// Each block and view is followed by a page no access, so that an overrun
// faults rather than reach whatever mapping the kernel placed next.
constexpr size_t kGuard = kPage;
#else
constexpr size_t kGuard = 0;
#endif

size_t RoundUp(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

size_t SegmentBytes(size_t length)
{
    return std::max(kPmBlockSegment, RoundUp((length + kMostSegments - 1) / kMostSegments, kHugePage));
}

// AddressSanitizer sees nothing of mapped pages by itself: the part of a
// block's or view's last page past its bytes is marked for it, so that an
// overrun short of the guard page is reported too.
void MarkTail(void *start, size_t bytes, size_t length)
{
#ifdef PM_ADDRESS_SANITIZER
    ASAN_POISON_MEMORY_REGION(static_cast<char *>(start) + bytes, length - bytes);
#else
    (void)start, (void)bytes, (void)length;
#endif
}

void Unmark(void *start, size_t length)
{
#ifdef PM_ADDRESS_SANITIZER
    ASAN_UNPOISON_MEMORY_REGION(start, length);
#else
    (void)start, (void)length;
#endif
}

// length bytes mapped at an address that is phase modulo alignment (a power
// of two, a page or more).
void *MapAligned(size_t length, size_t alignment, uintptr_t phase, int protection, int flags)
{
    const size_t reserved = length + alignment - kPage;
    void *mapped = mmap(nullptr, reserved, protection, flags | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const uintptr_t start = uintptr_t(mapped);
    const uintptr_t aligned = start + ((phase - start) & (alignment - 1));
    if (aligned > start)
        munmap(mapped, aligned - start);
    const uintptr_t end = start + reserved;
    if (end > aligned + length)
        munmap(reinterpret_cast<void *>(aligned + length), end - (aligned + length));
    return reinterpret_cast<void *>(aligned);
}

// Where a block spans two huge pages it starts on one, so that the kernel can
// back anonymous pages with them and a view can take its page tables whole.
size_t AlignmentFor(size_t length) { return length >= 2 * kHugePage ? kHugePage : kPage; }

// Fresh anonymous pages.
void *AnonymousBlock(size_t bytes)
{
    const size_t length = RoundUp(bytes, kPage);
    const size_t alignment = AlignmentFor(length);
    void *block = MapAligned(length + kGuard, alignment, 0, PROT_READ | PROT_WRITE, 0);
    if (block == nullptr)
        return nullptr;
    if (kGuard != 0 && mprotect(static_cast<char *>(block) + length, kGuard, PROT_NONE) != 0) {
        munmap(block, length + kGuard);
        return nullptr;
    }
    if (alignment == kHugePage)
        madvise(block, length, MADV_HUGEPAGE);
    if (!AddBlockRecord(block, BlockRecord{bytes, length, 0, {}})) {
        munmap(block, length + kGuard);
        return nullptr;
    }
    MarkTail(block, bytes, length);
    return block;
}

// Memory files leave this many descriptors to the rest of the process (the
// fonts' configuration and files above all, read on a thread of their own
// while the caller fills its blocks); where they would not, a block is
// anonymous pages.
constexpr int kDescriptorsLeft = 16;

int DescriptorCeiling()
{
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > rlim_t(INT_MAX))
        return INT_MAX;
    return int(limit.rlim_cur) - kDescriptorsLeft;
}

void CloseFiles(const std::vector<int> &files)
{
    for (int file : files)
        close(file);
}

// Memory files mapped shared, one after another; where they cannot be had,
// anonymous pages.
void *SharedBlock(size_t bytes)
{
    BlockRecord entry{bytes, RoundUp(bytes, kPage), 0, {}};
    entry.segment = SegmentBytes(entry.length);
    const size_t count = (entry.length + entry.segment - 1) / entry.segment;
    void *block = MapAligned(entry.length + kGuard, AlignmentFor(entry.length), 0, PROT_NONE, MAP_NORESERVE);
    if (block == nullptr)
        return nullptr;
    bool mapped = true;
    try {
        entry.files.reserve(count);
    } catch (const std::bad_alloc &) {
        mapped = false;
    }
    const int ceiling = DescriptorCeiling();
    for (size_t i = 0; mapped && i < count; ++i) {
        const size_t from = i * entry.segment;
        const size_t bytesHere = std::min(entry.segment, entry.length - from);
        const int file = memfd_create("pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        if (file < 0)
            break;
        if (file >= ceiling) {
            close(file);
            break;
        }
        entry.files.push_back(file);
        mapped = ftruncate(file, off_t(bytesHere)) == 0 &&
                 mmap(static_cast<char *>(block) + from, bytesHere, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED,
                      file, 0) != MAP_FAILED;
    }
    if (!mapped || entry.files.size() != count || !AddBlockRecord(block, entry)) {
        CloseFiles(entry.files);
        munmap(block, entry.length + kGuard);
        return AnonymousBlock(bytes);
    }
    MarkTail(block, bytes, entry.length);
    return block;
}

// Moves the pages of [from, from + length) of the block at base to mapping,
// page tables and all, leaving the owner's range mapped and empty.
bool MovePagesToView(uintptr_t base, const BlockRecord &block, size_t from, size_t length, void *mapping)
{
    const size_t segment = block.segment;
    for (size_t i = from / segment; i * segment < from + length; ++i) {
        const size_t start = std::max(from, i * segment);
        const size_t end = std::min(from + length, (i + 1) * segment);
        if (mremap(reinterpret_cast<void *>(base + start), end - start, end - start,
                   MREMAP_MAYMOVE | MREMAP_FIXED | MREMAP_DONTUNMAP,
                   static_cast<char *>(mapping) + (start - from)) == MAP_FAILED)
            return false;
    }
    return true;
}

// Maps the owner's range over its files again, privately.
bool MapFilesPrivately(uintptr_t base, const BlockRecord &block)
{
    for (size_t i = 0; i < block.files.size(); ++i) {
        const size_t start = i * block.segment;
        if (mmap(reinterpret_cast<void *>(base + start), std::min(block.segment, block.length - start),
                 PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, block.files[i], 0) == MAP_FAILED)
            return false;
    }
    return true;
}

// Seals the block's files and closes them: it can be viewed no more.
bool SealFiles(BlockRecord &block)
{
    bool sealed = true;
    for (int file : block.files)
        sealed = fcntl(file, F_ADD_SEALS, F_SEAL_FUTURE_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == 0 &&
                 sealed;
    CloseFiles(block.files);
    block.files.clear();
    return sealed;
}

// The pages of a shared block move to a view, leaving the owner's range
// mapped and empty; the owner's range then maps the files privately (it
// reads what it wrote, and its later writes are copies of its own) and the
// files are sealed. F_SEAL_WRITE would refuse while the view, whose pages
// came from a writable mapping, exists; F_SEAL_FUTURE_WRITE with the files
// closed leaves that view, which the layer only reads, the one way left to
// write them. Making it read-only would cost as much as the move saves.
bool ViewSharedBlock(uintptr_t base, BlockRecord &block, uintptr_t at, size_t bytes, PmBlockView &view)
{
    if (block.files.empty())
        return false;
    const size_t from = at - base;
    const size_t length = RoundUp(bytes != 0 ? bytes : 1, kPage);
    // An empty view at the block's end would reach past it.
    if (from + length > block.length)
        return false;
    void *mapping = MapAligned(length + kGuard, AlignmentFor(length), at, PROT_NONE, MAP_NORESERVE);
    if (mapping == nullptr)
        return false;
    if (!MovePagesToView(base, block, from, length, mapping) || !MapFilesPrivately(base, block) ||
        !SealFiles(block)) {
        munmap(mapping, length + kGuard);
        return false;
    }
    // Mapping the files again may have cleared the owner's mark.
    MarkTail(reinterpret_cast<void *>(base), block.bytes, block.length);
    MarkTail(mapping, bytes, length);
    view.data = static_cast<const unsigned char *>(mapping);
    view.mapping = mapping;
    view.length = length + kGuard;
    return true;
}

// Handing a large block's pages back to the system takes a while, mostly
// in freeing the memory files' pages; pieces of it go on their own threads,
// side by side, the caller's share included, and all have ended on return.
// Unmapping holds the process's mappings for writing, so unmapping pieces
// still full would keep the other shares, and the threads still starting,
// waiting on each other: no share begins before every thread has started,
// and each empties its pieces, with the mappings held only for reading,
// before it unmaps them.
const size_t kReleasePiece = size_t(8) << 20;
const int kMostReleasers = 8;
const size_t kReleaserStack = size_t(64) << 10;

// Share i releases pieces i, i + count, ... once started is set.
struct ReleasedMapping {
    char *base = nullptr;
    size_t length = 0;
    size_t count = 1;
    std::mutex lock;
    std::condition_variable allStarted;
    bool started = false;
};

void ReleasePieces(void *context, int share)
{
    ReleasedMapping &mapping = *static_cast<ReleasedMapping *>(context);
    {
        std::unique_lock<std::mutex> hold(mapping.lock);
        mapping.allStarted.wait(hold, [&mapping] { return mapping.started; });
    }
    for (size_t at = size_t(share) * kReleasePiece; at < mapping.length; at += mapping.count * kReleasePiece) {
        const size_t bytes = std::min(kReleasePiece, mapping.length - at);
        madvise(mapping.base + at, bytes, MADV_DONTNEED);
        munmap(mapping.base + at, bytes);
    }
}

void ReleaseMapping(void *mapping, size_t length)
{
    const int count = WorkerCount((length + kReleasePiece - 1) / kReleasePiece, 1, kMostReleasers);
    ReleasedMapping released;
    released.base = static_cast<char *>(mapping);
    released.length = length;
    released.count = size_t(count);
    ShareThreads shares;
    StartShares(&shares, count, ReleasePieces, &released, kReleaserStack);
    {
        std::lock_guard<std::mutex> hold(released.lock);
        released.started = true;
    }
    released.allStarted.notify_all();
    ReleasePieces(&released, 0);
    FinishShares(&shares);
}

}  // namespace

void *NewBlock(size_t bytes, bool shareable)
{
    if (shareable && bytes >= kSharedFrom)
        return SharedBlock(bytes);
    if (bytes >= kPage)
        return AnonymousBlock(bytes);
    return std::calloc(1, bytes != 0 ? bytes : 1);
}

void ReleaseRecordedBlock(void *block, BlockRecord &record)
{
    Unmark(block, record.length);
    CloseFiles(record.files);
    munmap(block, record.length + kGuard);
}

bool ViewOfRecordedBlock(uintptr_t base, BlockRecord &record, uintptr_t at, size_t bytes, PmBlockView &view)
{
    return ViewSharedBlock(base, record, at, bytes, view);
}

void ReleaseViewMapping(void *mapping, size_t length)
{
    Unmark(mapping, length);
    ReleaseMapping(mapping, length);
}

bool PmBlocksAreFreshPages() { return true; }

bool PmBlocksEndAtGuardPages() { return kGuard != 0; }
