// Why a picture file could not be shown: worked out after a failed load, for
// the one line the viewer prints about it.
#ifndef IMAGE_LOAD_FAILURE_H
#define IMAGE_LOAD_FAILURE_H

#include "pm_types.h"

// Values of ImageDocument's loadFailure.
#define LOAD_FAILURE_NONE 0
#define LOAD_FAILURE_NOT_FOUND 1
#define LOAD_FAILURE_PERMISSION_DENIED 2
#define LOAD_FAILURE_NOT_REGULAR 3
#define LOAD_FAILURE_NOT_BY_NAME 4
#define LOAD_FAILURE_DAMAGED 5
#define LOAD_FAILURE_PATH_TOO_LONG 6

// What keeps the named file from being read at all, or LOAD_FAILURE_NONE when
// it is a regular file that can be opened. Opens nothing but regular files.
LONG FileLoadFailure(const char *path);

// The words for a failure, as they follow the file's name.
const char *LoadFailureText(LONG failure);

#endif
