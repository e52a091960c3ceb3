// WinInitialize and WinTerminate: opening the display and tearing the layer down.
#include "layer_state.h"
#include "pm.h"
#include "pointer_images.h"
#include "presentation_space.h"
#include "window.h"

namespace {
LayerState layerState;
constexpr HAB kAnchorBlock = 0x00000101;
// Outside the layer's state: a failed WinInitialize has no session to keep it in.
ULONG lastError = 0;
bool displayUnusable = false;
}

void PmDisplayUnusable() { displayUnusable = true; }

void RecordError(USHORT code) { lastError = MAKEERRORID(SEVERITY_ERROR, code); }

LayerState &Layer() { return layerState; }

bool LayerInitialised() { return layerState.hab != 0; }

HAB APIENTRY WinQueryAnchorBlock(HWND hwnd) { return FindWindow(hwnd) ? layerState.hab : 0; }

HAB APIENTRY WinInitialize(ULONG)
{
    if (layerState.hab)
        return 0;
    const DisplayDriver *driver = PmCurrentDisplayDriver();
    displayUnusable = false;
    if (!driver || (driver->open && !driver->open())) {
        RecordError(displayUnusable ? PMERR_DISPLAY_UNUSABLE : PMERR_NO_DISPLAY);
        return 0;
    }
    lastError = 0;
    layerState = LayerState();
    layerState.driver = driver;
    QueryScreenSize();
    layerState.hab = kAnchorBlock;
    return layerState.hab;
}

void QueryScreenSize()
{
    LONG cx = 0, cy = 0;
    if (layerState.driver && layerState.driver->screenSize)
        layerState.driver->screenSize(&cx, &cy);
    layerState.screenCx = cx;
    layerState.screenCy = cy;
    DesktopWindow()->cx = cx;
    DesktopWindow()->cy = cy;
}

void ResetLayer()
{
    if (!layerState.hab)
        return;
    std::vector<Window *> tops = DesktopWindow()->children;
    for (Window *w : tops)
        WinDestroyWindow(w->handle);
    BuryDestroyedWindows();
    ReleaseAllGraphics();
    ReleaseAllPointers();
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

ULONG APIENTRY WinGetLastError(HAB)
{
    ULONG error = lastError;
    lastError = 0;
    return error;
}
