// A memory device context with its presentation space and the bitmap selected
// into it, together with the attributes of the picture that bitmap holds.
#ifndef IMAGE_MEMORY_SURFACE_H
#define IMAGE_MEMORY_SURFACE_H

#include "pm.h"

struct MemorySurface {
    HDC pictureDc;
    HPS picturePs;
    HBITMAP pictureBitmap;
    LONG zoom;
    ULONG width;
    ULONG height;
    ULONG xResolution;
    ULONG yResolution;
    USHORT planes;
    USHORT bitCount;

    MemorySurface()
        : pictureDc(NULLHANDLE), picturePs(NULLHANDLE), pictureBitmap(NULLHANDLE), zoom(1),
          width(0), height(0), xResolution(0), yResolution(0), planes(0), bitCount(0)
    {
    }

    // Runs at process end, after the PM session is over: the handles are passed
    // on as they are and the results are of no interest.
    ~MemorySurface()
    {
        GpiDeleteBitmap(GpiSetBitmap(picturePs, NULLHANDLE));
        GpiDestroyPS(picturePs);
        DevCloseDC(pictureDc);
    }

    MemorySurface(const MemorySurface &) = delete;
    MemorySurface &operator=(const MemorySurface &) = delete;
};

#endif
