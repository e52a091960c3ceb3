// Helpers shared by the image tests: scratch files, reader output that frees
// itself, and checks on heap blocks and open descriptors.
#ifndef TESTS_IMAGE_TEST_SUPPORT_H
#define TESTS_IMAGE_TEST_SUPPORT_H

#include "../support/temp_files.h"
#include "memory_block.h"
#include "picture_readers.h"
#include "pm_memory.h"

#include <dirent.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_allocated_size(const volatile void *p);
#endif

namespace pelmark_test {

inline std::vector<uint8_t> ReadWholeFile(const std::string &path)
{
    std::vector<uint8_t> bytes;
    FILE *f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return bytes;
    uint8_t chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(f);
    return bytes;
}

// Everything a reader hands back; frees the blocks it was given.
struct ReaderOutput {
    ImageAttributes attrs;
    BITMAPINFOHEADER2 header;
    PBYTE bits = nullptr;
    PBITMAPINFO2 info = nullptr;

    ReaderOutput()
    {
        memset(&attrs, 0xA5, sizeof attrs);
        memset(&header, 0xA5, sizeof header);
    }
    ~ReaderOutput()
    {
        PmFreeBlock(bits);
        free(info);
    }
    const uint8_t *Table() const { return reinterpret_cast<const uint8_t *>(info) + 64; }
};

typedef int (*ReaderFunction)(ImageAttributes *, const char *, PBYTE *, PBITMAPINFOHEADER2,
                              PBITMAPINFO2 *);

inline int Read(ReaderFunction reader, const std::string &path, ReaderOutput &out)
{
    return reader(&out.attrs, path.c_str(), &out.bits, &out.header, &out.info);
}

// Leaves recognisable garbage in freed chunks of these sizes, so that a block
// the reader forgets to fill does not happen to read as zeros.
inline void DirtyHeap(std::initializer_list<size_t> sizes)
{
    for (size_t size : sizes) {
        void *p = malloc(size);
        if (p != nullptr) {
            memset(p, 0xA5, size);
            free(p);
        }
    }
}

inline int OpenDescriptorCount()
{
    int count = 0;
    DIR *dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return -1;
    while (readdir(dir) != nullptr)
        count++;
    closedir(dir);
    return count;
}

// Whether p is a block of the bytes a reader asked for. The layer knows the
// size asked for each block of a page or more it handed out; any other block
// is the C heap's, whose size asked for only AddressSanitizer's allocator
// reports: elsewhere the heap tells no more than that the block holds at
// least that many bytes, and that is what is checked.
inline bool BlockSizeIs(const void *p, size_t expected)
{
    if (size_t recorded = PmRecordedBlockBytes(p))
        return recorded == expected;
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_allocated_size(p) == expected;
#else
    return malloc_usable_size(const_cast<void *>(p)) >= expected;
#endif
}

inline uint32_t GetLe32(const uint8_t *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

} // namespace pelmark_test

#endif
