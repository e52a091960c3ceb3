// The image document: construction, opening its memory context, the path and
// the load with its info line.
#include "image_document.h"
#include "load_failure.h"
#include "picture_sources.h"

#include <cstdio>
#include <cstring>
#include <new>

// If the buffer cannot be allocated, path stays null: SetPath then changes nothing and sourceKind
// stays SOURCE_NONE.
ImageDocument::ImageDocument()
    : hab(NULLHANDLE), sourceKind(SOURCE_NONE),
      path(new (std::nothrow) char[IMAGE_DOCUMENT_TEXT_SIZE]), displayWidth(0),
      displayHeight(0), colourBits(0), loadFailure(LOAD_FAILURE_NONE), sources(&pictureSources)
{
    if (path != nullptr)
        path[0] = '\0';
}

ImageDocument::~ImageDocument()
{
    delete[] path;
}

void ImageDocument::Attach(HAB newHab)
{
    if (newHab != NULLHANDLE)
        hab = newHab;

    // Opens the context once; a later call can still replace hab but leaves the open context, size
    // and zoom alone.
    if (pictureDc == NULLHANDLE && hab != NULLHANDLE) {
        pictureDc = DevOpenDC(hab, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
        width = 0;
        height = 0;
        SIZEL pageSize = {0, 0};
        picturePs = GpiCreatePS(hab, pictureDc, &pageSize,
                                PU_PELS | GPIF_LONG | GPIT_NORMAL | GPIA_ASSOC);
        planes = 0;
        bitCount = 0;
        zoom = 1;
    }
}

void ImageDocument::SetPath(const char *newPath)
{
    if (newPath == nullptr || path == nullptr)
        return;

    size_t length = strlen(newPath);
    if (length < IMAGE_DOCUMENT_TEXT_SIZE) {
        memcpy(path, newPath, length + 1);
        sourceKind = SOURCE_FILE;
    } else {
        // Opening the cut name could open some other file.
        memcpy(path, newPath, IMAGE_DOCUMENT_TEXT_SIZE - 1);
        path[IMAGE_DOCUMENT_TEXT_SIZE - 1] = '\0';
        sourceKind = SOURCE_UNFIT_FILE;
    }
}

// A positive zoom multiplies, a negative one divides and 0 keeps the size: 640 becomes 1280 at 2
// and 320 at -2. Negating as unsigned avoids signed overflow for the lowest LONG.
static LONG ZoomedSize(ULONG size, LONG zoom)
{
    if (zoom > 0)
        return (LONG)((ULONG)zoom * size);
    if (zoom < 0)
        return (LONG)(size / (0u - (ULONG)zoom));
    return (LONG)size;
}

void ImageDocument::Load()
{
    if (sourceKind == SOURCE_FILE) {
        if (path[0] != '\0') {
            LoadFile(path);
        } else {
            // The blank picture's attributes must be in place before LoadFile, which keeps them
            // when it gets no path.
            width = 640;
            height = 128;
            bitCount = 24;
            planes = 1;
            LoadFile(nullptr);
        }
    } else if (sourceKind == SOURCE_UNFIT_FILE) {
        // The reason is set after LoadFile, so that it stands whatever that call leaves in
        // loadFailure.
        LoadFile(nullptr);
        loadFailure = LOAD_FAILURE_PATH_TOO_LONG;
    }
    if (loadFailure != LOAD_FAILURE_NONE)
        fprintf(stderr, "pelmark: %s: %s\n", path != nullptr ? path : "", LoadFailureText(loadFailure));

    // Worked out after LoadFile, since a picture read there brings its own size and depth; 1 plane
    // of 24 bits gives 24 colour bits.
    displayWidth = ZoomedSize(width, zoom);
    displayHeight = ZoomedSize(height, zoom);
    colourBits = (LONG)((ULONG)planes * (ULONG)bitCount);
}

void ImageDocument::FormatInfoLine(char *line, size_t size) const
{
    // The path comes first, so a long one pushes the numbers out: 1023 characters fill a 1024-byte
    // line completely.
    snprintf(line, size, "%s (x=%ld , y=%ld, colour bit=%ld)", path != nullptr ? path : "",
             (long)width, (long)height, (long)colourBits);
}
