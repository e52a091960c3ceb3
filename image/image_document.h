// The picture store of the viewer: the picture as a bitmap in a memory
// presentation space, its attributes and path, the window handles it reports
// to, and the state of the scroll-bar layout.
#ifndef IMAGE_IMAGE_DOCUMENT_H
#define IMAGE_IMAGE_DOCUMENT_H

#include "memory_surface.h"
#include "pm.h"

// Size of the path buffer and of the info line's buffer, terminator included.
#define IMAGE_DOCUMENT_TEXT_SIZE 1024

// Values of sourceKind.
#define SOURCE_NONE 0
#define SOURCE_FILE 1
// A file was named whose path did not fit the path buffer; path holds the cut
// name for the info line only, and Load treats the file as unreadable.
#define SOURCE_UNFIT_FILE 2

struct ImageDocument : MemorySurface {
    HAB hab;
    HWND frame;
    HWND client;
    HWND vertScroll;
    HWND horzScroll;
    LONG vertScrollCx;
    LONG horzScrollCy;
    LONG clientCx;
    LONG clientCy;
    LONG viewCx;
    LONG viewCy;
    LONG viewX;
    LONG viewY;
    LONG vertPos;
    LONG horzPos;
    LONG vertScrollId;
    LONG horzScrollId;
    LONG sourceKind;
    char *path;
    LONG displayWidth;
    LONG displayHeight;
    LONG colourBits;
    // Why the last load showed no picture from its file (LOAD_FAILURE_...), 0
    // when it did.
    LONG loadFailure;

    ImageDocument();
    ~ImageDocument();
    ImageDocument(const ImageDocument &) = delete;
    ImageDocument &operator=(const ImageDocument &) = delete;

    // Takes the non-null handles and, once an anchor block is known, opens the
    // memory device context. -1 when all three handles are known, else 0.
    LONG Attach(HAB newHab, HWND newFrame, HWND newClient);
    // Selects the named file (or "", the blank picture) as the source; null
    // changes nothing.
    void SetPath(const char *newPath);
    // Installs the picture from the source and sets the frame's title to the
    // info line. A file that cannot be shown gets one line on stderr saying why.
    void Load();
    // Replaces the bitmap with the picture read from the file, or, with no
    // path or an unreadable file, with an unset bitmap of the kept attributes;
    // an unreadable file sets loadFailure.
    void LoadFile(const char *filePath);
    // Lays out the scroll bars for a client of cx x cy (a negative value keeps
    // the stored client size). Always 0.
    LONG LayoutScrollBars(SHORT cx, SHORT cy);
};

#endif
