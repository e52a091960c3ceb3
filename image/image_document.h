// The picture store of the viewer: the picture as a bitmap in a memory
// presentation space, its attributes, its path and why its last load failed.
#ifndef IMAGE_IMAGE_DOCUMENT_H
#define IMAGE_IMAGE_DOCUMENT_H

#include "memory_surface.h"
#include "pm.h"

#include <cstddef>

// Size of the path buffer and of the info line's buffer, terminator included.
#define IMAGE_DOCUMENT_TEXT_SIZE 1024

// Values of sourceKind.
#define SOURCE_NONE 0
#define SOURCE_FILE 1
// A file was named whose path did not fit the path buffer; path holds the cut
// name for the info line only, and Load treats the file as unreadable.
#define SOURCE_UNFIT_FILE 2

struct PictureSources;

struct ImageDocument : MemorySurface {
    HAB hab;
    LONG sourceKind;
    char *path;
    LONG displayWidth;
    LONG displayHeight;
    LONG colourBits;
    // Why the last load showed no picture from its file (LOAD_FAILURE_...), 0
    // when it did.
    LONG loadFailure;
    // The readers and the resampler LoadFile uses: pictureSources.
    const PictureSources *sources;

    ImageDocument();
    ~ImageDocument();
    ImageDocument(const ImageDocument &) = delete;
    ImageDocument &operator=(const ImageDocument &) = delete;

    // Takes a non-null anchor block and, once one is known, opens the memory
    // device context.
    void Attach(HAB newHab);
    // Selects the named file (or "", the blank picture) as the source; null
    // changes nothing.
    void SetPath(const char *newPath);
    // Installs the picture from the source and works out the display size and
    // colour bits. A file that cannot be shown gets one line on stderr saying
    // why.
    void Load();
    // Replaces the bitmap with the picture read from the file, or, with no
    // path or an unreadable file, with an unset bitmap of the kept attributes;
    // an unreadable file sets loadFailure.
    void LoadFile(const char *filePath);
    // The path with the installed size and the colour bits, cut to fit size
    // bytes.
    void FormatInfoLine(char *line, size_t size) const;
};

#endif
