// The link between the core and the display driver: choosing the driver, the
// do-nothing defaults of its slots, and presenting what windows have drawn.
#include "layer_state.h"
#include "window.h"

#include <string>

namespace {
// Chosen by the program before WinInitialize, so kept outside the layer's state.
const DisplayDriver *requestedDriver = nullptr;
// This default stays until PmSetProgramName is called, and even a null argument there replaces it.
std::string programName = "pm";
std::string programWindowClass = "Pm";
}

void PmSetDisplayDriver(const DisplayDriver *driver) { requestedDriver = driver; }

const DisplayDriver *PmCurrentDisplayDriver() { return requestedDriver; }

void PmSetProgramName(const char *name, const char *windowClass)
{
    // A std::string cannot be built from a null pointer, so null is stored as an empty name;
    // PmProgramName then returns "" and not the default "pm".
    programName = name ? name : "";
    programWindowClass = windowClass ? windowClass : "";
}

// The pointer is into programName, so it holds only until the next PmSetProgramName.
const char *PmProgramName() { return programName.c_str(); }

const char *PmProgramWindowClass() { return programWindowClass.c_str(); }

// The driver of the running session, which may be null; requestedDriver is only the program's
// choice.
static const DisplayDriver *Driver() { return Layer().driver; }

static WindowPixels PixelsOf(const TopLevelState &top)
{
    const WindowGraphics &graphics = InstalledWindowGraphics();
    return top.surface && graphics.pixelsOf ? graphics.pixelsOf(top.surface) : WindowPixels{};
}

// Without a driver or a screenSize slot the size becomes 0 x 0. The layer's copy and the desktop
// window's are written together so that they agree.
void QueryScreenSize()
{
    LayerState &layer = Layer();
    LONG cx = 0, cy = 0;
    if (layer.driver && layer.driver->screenSize)
        layer.driver->screenSize(&cx, &cy);
    layer.screenCx = cx;
    layer.screenCy = cy;
    DesktopWindow()->cx = cx;
    DesktopWindow()->cy = cy;
}

void DriverCreateWindow(Window *w)
{
    const DisplayDriver *d = Driver();
    // Doing nothing when a driver window exists lets DriverShow call this on every show.
    if (!d || !d->createWindow || !w->top || w->top->driverWindow)
        return;
    // The corners are left, bottom, right, top: a window at 10, 20 of size 100 x 50 gives 10, 20,
    // 110, 70.
    RECTL rect{w->x, w->y, w->x + w->cx, w->y + w->cy};
    // The owner may be a child window, but the driver is told of top-level ones, so its top-level
    // window is passed.
    Window *owner = w->owner ? TopLevelOf(w->owner) : nullptr;
    w->top->info.owner = owner ? owner->handle : 0;
    w->top->driverWindow = d->createWindow(w->handle, &rect, &w->top->info);
    if (!w->top->driverWindow)
        return;
    // DriverSetTitle does nothing before the driver window exists, so a text set earlier reaches
    // the driver here.
    if (d->setTitle)
        d->setTitle(w->top->driverWindow, w->text.c_str());
    if (d->setIcon && w->top->icon)
        d->setIcon(w->top->driverWindow, w->top->icon);
}

void DriverDestroyWindow(Window *w)
{
    const DisplayDriver *d = Driver();
    if (d && d->destroyWindow && w->top && w->top->driverWindow)
        d->destroyWindow(w->top->driverWindow);
    // Cleared even when the driver has no destroyWindow, so that later calls skip this window and
    // a new show can create it again.
    if (w->top)
        w->top->driverWindow = nullptr;
}

void DriverSetRect(Window *w)
{
    const DisplayDriver *d = Driver();
    if (!d || !d->setWindowRect || !w->top || !w->top->driverWindow)
        return;
    RECTL rect{w->x, w->y, w->x + w->cx, w->y + w->cy};
    d->setWindowRect(w->top->driverWindow, &rect);
}

void DriverShow(Window *w, bool show)
{
    const DisplayDriver *d = Driver();
    // The driver window is made on the first show; hiding a window that has none does nothing.
    if (show)
        DriverCreateWindow(w);
    if (d && d->showWindow && w->top && w->top->driverWindow)
        d->showWindow(w->top->driverWindow, show);
}

void DriverRaise(Window *w, bool activate)
{
    const DisplayDriver *d = Driver();
    if (d && d->raiseWindow && w->top && w->top->driverWindow)
        d->raiseWindow(w->top->driverWindow, activate);
}

void DriverSetTitle(Window *w)
{
    const DisplayDriver *d = Driver();
    if (d && d->setTitle && w->top && w->top->driverWindow)
        d->setTitle(w->top->driverWindow, w->text.c_str());
}

bool DriverBeginMove(Window *w, LONG screenX, LONG screenY)
{
    const DisplayDriver *d = Driver();
    if (d && d->beginMove && w->top && w->top->driverWindow)
        return d->beginMove(w->top->driverWindow, screenX, screenY);
    return false;
}

void DriverSetCapture(Window *w)
{
    const DisplayDriver *d = Driver();
    if (d && d->setCapture)
        d->setCapture(w && w->top ? w->top->driverWindow : nullptr);
}

void FlushDisplay()
{
    const DisplayDriver *d = Driver();
    for (Window *w : DesktopWindow()->children) {
        TopLevelState *top = w->top.get();
        if (!top || top->dirty.IsEmpty())
            continue;
        WindowPixels pixels = PixelsOf(*top);
        // Cuts off what lies outside the surface, so that the driver is not asked for pixels
        // beyond it: with a surface 200 wide, a dirty area reaching 250 ends at 200.
        top->dirty.IntersectWith(RECTL{0, 0, pixels.width, pixels.height});
        if (d && d->present && top->driverWindow && w->IsVisible() && !top->dirty.IsEmpty()) {
            // One call covers all the changes: two small dirty areas in opposite corners present
            // the whole rectangle around them, unchanged pixels included.
            RECTL bounds = top->dirty.Bounds();
            d->present(top->driverWindow, pixels.data, pixels.width, pixels.height, pixels.stride,
                       &bounds);
        }
        // Cleared whether or not anything was presented, so changes to a hidden window do not wait
        // here for its next show.
        top->dirty.Clear();
    }
}

bool InputEnded() { return Layer().inputEnded; }

bool WaitForInput(bool block)
{
    LayerState &layer = Layer();
    if (layer.inputEnded)
        return false;
    const DisplayDriver *d = layer.driver;
    // With nothing to wait on, a blocking call could never be satisfied, so it ends input; a poll
    // returns true and leaves input open.
    if (!d || !d->waitInput) {
        if (block)
            layer.inputEnded = true;
        return !block;
    }
    if (!d->waitInput(block)) {
        layer.inputEnded = true;
        return false;
    }
    return true;
}
