// Top-level windows' pixels and window presentation spaces, as the window
// system asks for them.
#include "painter.h"
#include "presentation_space.h"
#include "window_graphics.h"

#include <new>

struct WindowSurface {
    Surface pixels;
};

namespace {

WindowSurface *CreateSurface() { return new (std::nothrow) WindowSurface; }

void DestroySurface(WindowSurface *surface) { delete surface; }

// The layer's blocks come zero-filled, and zero is the undrawn colour: the
// first paint is the first to touch the new pages.
static_assert(kUndrawnPixel == 0);

void SizeSurface(WindowSurface *surface, LONG width, LONG height)
{
    if (!surface->pixels.AllocateUnfilled(width, height))
        surface->pixels.Release();
}

WindowPixels PixelsOf(const WindowSurface *surface)
{
    const Surface &pixels = surface->pixels;
    return WindowPixels{pixels.Data(), pixels.Width(), pixels.Height(), pixels.Stride()};
}

HPS OpenWindowPs(HWND window, WindowSurface *surface, LONG originX, LONG originY,
                 const Region &clip)
{
    return CreateWindowPresentationSpace(window, surface ? &surface->pixels : nullptr, originX,
                                         originY, clip);
}

void ReleaseAll()
{
    FinishTextSetup();
    ReleaseAllGraphics();
}

const WindowGraphics windowGraphics = {
    .prepare = StartTextSetup,
    .finishPreparing = FinishStartedTextSetup,
    .createSurface = CreateSurface,
    .destroySurface = DestroySurface,
    .sizeSurface = SizeSurface,
    .pixelsOf = PixelsOf,
    .openWindowPs = OpenWindowPs,
    .closeWindowPs = DestroyWindowPresentationSpace,
    .releaseAll = ReleaseAll,
};

}  // namespace

const WindowGraphics *GpiWindowGraphics() { return &windowGraphics; }
