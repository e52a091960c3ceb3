// Opening picture files without being caught by what is not a file.
#include "picture_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

static const size_t kHugePage = (size_t)2 << 20;

void *AllocatePictureBlock(size_t size)
{
    if (size < 2 * kHugePage)
        return malloc(size != 0 ? size : 1);
    void *block = NULL;
    if (size > SIZE_MAX - kHugePage || posix_memalign(&block, kHugePage, (size + kHugePage - 1) / kHugePage * kHugePage) != 0)
        return NULL;
    madvise(block, (size + kHugePage - 1) / kHugePage * kHugePage, MADV_HUGEPAGE);
    return block;
}

FILE *OpenPictureFile(const char *path)
{
    // Non-blocking, or opening a FIFO would wait for a writer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return NULL;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
        || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return NULL;
    }
    FILE *stream = fdopen(fd, "rb");
    if (stream == NULL)
        close(fd);
    return stream;
}
