// WinInitialize and WinTerminate: opening the display and tearing the layer down.
#include "layer_state.h"
#include "pm.h"
#include "pointer_images.h"
#include "window.h"
#include "window_graphics.h"

#include <algorithm>

namespace {
constexpr HAB kAnchorBlock = 0x00000101;
// Outside the layer's state: a failed WinInitialize has no session to keep it in.
bool displayUnusable = false;
}

void PmDisplayUnusable() { displayUnusable = true; }

HAB APIENTRY WinQueryAnchorBlock(HWND hwnd) { return FindWindow(hwnd) ? Layer().hab : 0; }

HAB APIENTRY WinInitialize(ULONG)
{
    // One session at a time: a second call gets 0 until WinTerminate.
    if (LayerInitialised())
        return 0;
    const DisplayDriver *driver = PmCurrentDisplayDriver();
    // Cleared before open, since the driver may set it from there through PmDisplayUnusable to
    // choose the error recorded below.
    displayUnusable = false;
    if (!driver || (driver->open && !driver->open())) {
        RecordError(displayUnusable ? PMERR_DISPLAY_UNUSABLE : PMERR_NO_DISPLAY);
        return 0;
    }
    ClearLastError();
    const LONG scale = driver->screenScale ? std::max<LONG>(1, driver->screenScale()) : 1;
    if (InstalledWindowGraphics().prepare)
        InstalledWindowGraphics().prepare(scale);
    // The fresh state must come first, or it would wipe the driver and scale set after it.
    Layer() = LayerState();
    Layer().driver = driver;
    Layer().scale = scale;
    QueryScreenSize();
    Layer().hab = kAnchorBlock;
    return Layer().hab;
}

void ResetLayer()
{
    if (!Layer().hab)
        return;
    // A copy, because destroying a window changes the desktop's own list of children.
    std::vector<Window *> tops = DesktopWindow()->children;
    for (Window *w : tops)
        WinDestroyWindow(w->handle);
    BuryDestroyedWindows();
    if (InstalledWindowGraphics().releaseAll)
        InstalledWindowGraphics().releaseAll();
    ReleaseAllPointers();
    // Kept aside because the reset clears it. The driver closes last, after the windows that
    // depend on its connection are gone.
    const DisplayDriver *driver = Layer().driver;
    Layer() = LayerState();
    if (driver && driver->close)
        driver->close();
}

BOOL APIENTRY WinTerminate(HAB hab)
{
    // The test for 0 matters: with no session Layer().hab is 0 too, and the comparison alone would
    // let it through.
    if (!hab || hab != Layer().hab)
        return FALSE;
    ResetLayer();
    return TRUE;
}
