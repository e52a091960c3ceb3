// WinInitialize and WinTerminate: opening the display and tearing the layer down.
#include "layer_state.h"
#include "pm.h"
#include "pointer_images.h"
#include "presentation_space.h"
#include "window.h"

#include <cstdio>

namespace {
LayerState layerState;
constexpr HAB kAnchorBlock = 0x00000101;
}

LayerState &Layer() { return layerState; }

bool LayerInitialised() { return layerState.hab != 0; }

HAB APIENTRY WinInitialize(ULONG)
{
    // A second call while the layer is up returns 0 and leaves the running state as it is.
    if (layerState.hab)
        return 0;
    const DisplayDriver *driver = PmCurrentDisplayDriver();
    if (!driver || (driver->open && !driver->open())) {
        std::fprintf(stderr, "pelmark: no display could be opened\n");
        return 0;
    }
    layerState = LayerState();
    layerState.driver = driver;
    LONG cx = 0, cy = 0;
    if (driver->screenSize)
        driver->screenSize(&cx, &cy);
    layerState.screenCx = cx;
    layerState.screenCy = cy;
    // Set after the driver has opened and given its size: LayerInitialised reports true from here
    // on.
    layerState.hab = kAnchorBlock;
    DesktopWindow()->cx = cx;
    DesktopWindow()->cy = cy;
    return layerState.hab;
}

void ResetLayer()
{
    if (!layerState.hab)
        return;
    // A copy is walked, so a window that leaves the desktop's list while it is destroyed does not
    // upset the loop.
    std::vector<Window *> tops = DesktopWindow()->children;
    for (Window *w : tops)
        WinDestroyWindow(w->handle);
    BuryDestroyedWindows();
    ReleaseAllGraphics();
    ReleaseAllPointers();
    // Kept aside because the reset clears the driver pointer, and the display is closed last,
    // after windows, graphics and pointers are gone.
    const DisplayDriver *driver = layerState.driver;
    layerState = LayerState();
    if (driver && driver->close)
        driver->close();
}

BOOL APIENTRY WinTerminate(HAB hab)
{
    if (!hab || hab != layerState.hab)
        return FALSE;
    ResetLayer();
    return TRUE;
}

ULONG APIENTRY WinGetLastError(HAB) { return 0; }
