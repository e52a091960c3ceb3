/*
 * Makes, finds and destroys presentation spaces and decides which pixels each one reaches. A zero
 * device context handle marks a window's space, which draws into a surface lent to it; any other
 * value marks a memory space, which looks up its selected bitmap at each use. The two kinds have
 * separate create and destroy calls that share one handle table and one teardown.
 */
#include "presentation_space.h"

#include "handle_table.h"
#include "pm_gpi.h"

#include <new>

namespace {

// Never destroyed, so that handles can still be released during static destruction.
HandleTable<PresentationSpace> &PresentationSpaces()
{
    static HandleTable<PresentationSpace> *table =
        new HandleTable<PresentationSpace>(0x30000001);
    return *table;
}

void DestroyPresentationSpace(PresentationSpace *ps)
{
    DeselectBitmap(*ps);
    if (DeviceContext *dc = FindDeviceContext(ps->dc)) {
        // The device context may already be closed, and is freed for a new space only if it still
        // names this one.
        if (dc->ps == ps->handle)
            dc->ps = 0;
    }
    PresentationSpaces().Remove(ps->handle);
    delete ps;
}

}  // namespace

PresentationSpace *FindPresentationSpace(HPS hps)
{
    return hps == 0 ? nullptr : PresentationSpaces().Find(hps);
}

Surface *PresentationSpace::PixelsForDrawing() const
{
    if (!dc)
        return windowPixels;
    Bitmap *selected = FindBitmap(bitmap);
    return selected ? &selected->PixelsForDrawing() : nullptr;
}

const Surface *PresentationSpace::PixelsForReading() const
{
    if (!dc)
        return windowPixels;
    Bitmap *selected = FindBitmap(bitmap);
    return selected ? selected->PixelsForReading() : nullptr;
}

const Bitmap *PresentationSpace::KeptBitmap() const
{
    if (!dc)
        return nullptr;
    const Bitmap *selected = FindBitmap(bitmap);
    return selected && selected->KeepsRows() ? selected : nullptr;
}

HPS APIENTRY GpiCreatePS(HAB hab, HDC hdc, PSIZEL, ULONG)
{
    DeviceContext *dc = FindDeviceContext(hdc);
    // A device context carries one presentation space at a time; a second call fails until the
    // first space is destroyed.
    if (hab == 0 || !dc || dc->ps != 0)
        return 0;
    PresentationSpace *ps = new (std::nothrow) PresentationSpace;
    if (!ps)
        return 0;
    ps->dc = hdc;
    ps->handle = PresentationSpaces().Add(ps);
    dc->ps = ps->handle;
    return ps->handle;
}

BOOL APIENTRY GpiDestroyPS(HPS hps)
{
    PresentationSpace *ps = FindPresentationSpace(hps);
    // A window's space is refused here; DestroyWindowPresentationSpace in turn ignores memory
    // spaces.
    if (!ps || ps->dc == 0)
        return FALSE;
    DestroyPresentationSpace(ps);
    return TRUE;
}

HDC APIENTRY GpiQueryDevice(HPS hps)
{
    PresentationSpace *ps = FindPresentationSpace(hps);
    // The handle kept after DevCloseDC is no longer reported.
    if (!ps || !FindDeviceContext(ps->dc))
        return 0;
    return ps->dc;
}

HPS CreateWindowPresentationSpace(HWND window, Surface *target, LONG originX, LONG originY,
                                  const Region &clip)
{
    PresentationSpace *ps = new (std::nothrow) PresentationSpace;
    if (!ps)
        return 0;
    ps->window = window;
    // Only the pointer is kept, so target must outlive the space. Null is accepted and leaves
    // nothing to draw on.
    ps->windowPixels = target;
    ps->originX = originX;
    ps->originY = originY;
    ps->clip = clip;
    ps->handle = PresentationSpaces().Add(ps);
    return ps->handle;
}

void DestroyWindowPresentationSpace(HPS hps)
{
    PresentationSpace *ps = FindPresentationSpace(hps);
    if (ps && ps->dc == 0)
        DestroyPresentationSpace(ps);
}

void ReleaseAllGraphics()
{
    PresentationSpaces().DeleteAll();
    Bitmaps().DeleteAll();
    DeviceContexts().DeleteAll();
}
