// Telling a user why a picture file could not be shown.
#include "load_failure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

static LONG FailureOfErrno(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return LOAD_FAILURE_PERMISSION_DENIED;
    case ENAMETOOLONG:
        return LOAD_FAILURE_PATH_TOO_LONG;
    default:
        return LOAD_FAILURE_NOT_FOUND;
    }
}

LONG FileLoadFailure(const char *path)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return FailureOfErrno(errno);
    // Looked at before opening: opening a FIFO or a device may do something.
    if (!S_ISREG(st.st_mode))
        return LOAD_FAILURE_NOT_REGULAR;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FailureOfErrno(errno);
    close(fd);
    return LOAD_FAILURE_NONE;
}

static const char *const failureTexts[] = {
    "",
    "not found",
    "permission denied",
    "not a regular file",
    "not a BMP or JPEG file by its name (.bmp, .jpg)",
    "damaged or too large",
    "path too long",
};

const char *LoadFailureText(LONG failure)
{
    const LONG count = (LONG)(sizeof failureTexts / sizeof failureTexts[0]);
    return failure >= 0 && failure < count ? failureTexts[failure] : "cannot be shown";
}
