// Opening picture files without being caught by what is not a file.
#include "picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenPictureDescriptor(const char *path)
{
    // Non-blocking, or opening a FIFO would wait for a writer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
        || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

FILE *OpenPictureFile(const char *path)
{
    const int fd = OpenPictureDescriptor(path);
    if (fd < 0)
        return NULL;
    FILE *stream = fdopen(fd, "rb");
    if (stream == NULL)
        close(fd);
    return stream;
}
