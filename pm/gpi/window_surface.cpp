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

void SizeSurface(WindowSurface *surface, LONG width, LONG height)
{
    if (!surface->pixels.Allocate(width, height, kUndrawnPixel))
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
