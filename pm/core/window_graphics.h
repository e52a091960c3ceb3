// What the window system needs of the graphics: the pixels of top-level
// windows and the presentation spaces that paint windows. The graphics part
// installs one table of these calls before any window is made; every slot may
// be null (then windows have no pixels and cannot be painted).
#ifndef PM_WINDOW_GRAPHICS_H
#define PM_WINDOW_GRAPHICS_H

#include "pm_types.h"
#include "region.h"

#include <cstdint>

// A top-level window's pixels, kept by the graphics part.
struct WindowSurface;

// Pixels as the displays take them: 0x00RRGGBB, top row first.
struct WindowPixels {
    const uint32_t *data = nullptr;
    LONG width = 0;
    LONG height = 0;
    int stride = 0;   // bytes from one row to the next
};

struct WindowGraphics {
    // Called once the display is open, with the screen's scale factor: starts
    // what the first paint will need, without waiting for it.
    void (*prepare)(LONG scale);
    // Waits for what prepare started, if it did.
    void (*finishPreparing)();
    // An empty surface, or null when even that cannot be had.
    WindowSurface *(*createSurface)();
    void (*destroySurface)(WindowSurface *surface);
    // Gives the surface new pixels of the size, not yet drawn; on failure it
    // is left empty. The surface stays the same object, so presentation spaces
    // open on it keep drawing there.
    void (*sizeSurface)(WindowSurface *surface, LONG width, LONG height);
    WindowPixels (*pixelsOf)(const WindowSurface *surface);
    // A presentation space painting window on surface, its point (0, 0) at
    // the origin, changing only the pixels of clip (surface coordinates).
    HPS (*openWindowPs)(HWND window, WindowSurface *surface, LONG originX, LONG originY,
                        const Region &clip);
    void (*closeWindowPs)(HPS hps);
    // Drops every presentation space, device context and bitmap, after
    // waiting for what prepare started.
    void (*releaseAll)();
};

// Outlives the layer's state, like the chosen display driver.
void PmInstallWindowGraphics(const WindowGraphics *graphics);
const WindowGraphics &InstalledWindowGraphics();

#endif
