// What one run of a picture target may allocate. A header of a few bytes can
// claim a picture of a gigabyte, and the readers, the JPEG library, the
// resampler and the bitmap then fill blocks that size: most of a fuzz run
// would go to clearing memory. Every way a block is asked for here (the malloc
// family, nothrow new, anonymous mmap) refuses one over kCap, as an exhausted
// heap would; the code under test copes with that, so the paths past the size
// checks are still taken, only with an allocation that fails.
//
// A block over kLargest is a finding: no picture under the size limit needs
// one, so asking for it means a size went wrong.
#include "pm_memory.h"

#include <sanitizer/common_interface_defs.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

extern "C" {
void *__interceptor_malloc(size_t size);
void *__interceptor_calloc(size_t count, size_t size);
void *__interceptor_realloc(void *block, size_t size);
void *__interceptor_reallocarray(void *block, size_t count, size_t size);
void *__interceptor_aligned_alloc(size_t alignment, size_t size);
void *__interceptor_memalign(size_t alignment, size_t size);
int __interceptor_posix_memalign(void **block, size_t alignment, size_t size);
void *__interceptor_valloc(size_t size);
void *__interceptor_pvalloc(size_t size);
void *__interceptor_mmap(void *address, size_t length, int protection, int flags, int fd, off_t offset);
}

namespace {

const size_t kCap = (size_t)64 << 10;
const size_t kLargest = (size_t)1100 << 20;

// Whether a block of count x size bytes may be had.
bool Allowed(size_t count, size_t size)
{
    size_t bytes;
    if (__builtin_mul_overflow(count, size, &bytes))
        return false;
    if (bytes > kLargest) {
        fprintf(stderr, "==allocation cap== a block of %zu bytes was asked for\n", bytes);
        __sanitizer_print_stack_trace();
        abort();
    }
    return bytes <= kCap;
}

} // namespace

extern "C" {

void *malloc(size_t size)
{
    return Allowed(1, size) ? __interceptor_malloc(size) : (errno = ENOMEM, nullptr);
}

void *calloc(size_t count, size_t size)
{
    return Allowed(count, size) ? __interceptor_calloc(count, size) : (errno = ENOMEM, nullptr);
}

void *realloc(void *block, size_t size)
{
    return Allowed(1, size) ? __interceptor_realloc(block, size) : (errno = ENOMEM, nullptr);
}

void *reallocarray(void *block, size_t count, size_t size)
{
    return Allowed(count, size) ? __interceptor_reallocarray(block, count, size)
                                : (errno = ENOMEM, nullptr);
}

void *aligned_alloc(size_t alignment, size_t size)
{
    return Allowed(1, size) ? __interceptor_aligned_alloc(alignment, size) : (errno = ENOMEM, nullptr);
}

void *memalign(size_t alignment, size_t size)
{
    return Allowed(1, size) ? __interceptor_memalign(alignment, size) : (errno = ENOMEM, nullptr);
}

int posix_memalign(void **block, size_t alignment, size_t size)
{
    return Allowed(1, size) ? __interceptor_posix_memalign(block, alignment, size) : ENOMEM;
}

void *valloc(size_t size)
{
    return Allowed(1, size) ? __interceptor_valloc(size) : (errno = ENOMEM, nullptr);
}

void *pvalloc(size_t size)
{
    return Allowed(1, size) ? __interceptor_pvalloc(size) : (errno = ENOMEM, nullptr);
}

// File mappings are left alone: the fonts are mapped whole.
void *mmap(void *address, size_t length, int protection, int flags, int fd, off_t offset)
{
    if ((flags & MAP_ANONYMOUS) && !Allowed(1, length)) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    return __interceptor_mmap(address, length, protection, flags, fd, offset);
}

// Every picture block goes through one of the above: a picture block the cap
// no longer sees would make the targets slow again without a word.
int LLVMFuzzerInitialize(int *, char ***)
{
    void *block = PmAllocateBlock(kCap + 1);
    if (block != nullptr) {
        fprintf(stderr, "==allocation cap== PmAllocateBlock gets past the cap\n");
        abort();
    }
    return 0;
}

} // extern "C"

// The throwing forms of new are left to ASan, as they cannot give null; the
// code under test asks for blocks sized from a file through malloc or nothrow
// new.
void *operator new(size_t size, const std::nothrow_t &) noexcept
{
    return Allowed(1, size) ? ::operator new(size) : nullptr;
}

void *operator new[](size_t size, const std::nothrow_t &) noexcept
{
    return Allowed(1, size) ? ::operator new[](size) : nullptr;
}
