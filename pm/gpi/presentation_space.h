// Presentation spaces, device contexts and bitmaps as the layer keeps them.
//
// A memory presentation space draws into the bitmap selected into it. A window's
// presentation space (WinGetPS, WinBeginPaint) draws into the surface of the
// window's top-level window, offset to the window's position there and clipped
// to the part of the window that may be changed.
#ifndef PM_PRESENTATION_SPACE_H
#define PM_PRESENTATION_SPACE_H

#include "handle_table.h"
#include "memory_block.h"
#include "pm_types.h"
#include "region.h"
#include "surface.h"

struct DeviceContext {
    HDC handle = 0;
    LONG type = 0;   // OD_MEMORY
    HPS ps = 0;      // the presentation space associated with it
};

struct Bitmap {
    HBITMAP handle = 0;
    BITMAPINFOHEADER2 format{};   // as created; cbFix 64, the fields past the caller's cbFix zero
    Surface pixels;               // cx x cy, filled with kUnsetPixel until bits are set
    HPS selectedIn = 0;           // the memory presentation space it is selected into, or 0
    // Made without writing its pixels: the first use that does not set them
    // all gives them kUnsetPixel (a caller that sets every row at once never
    // pays for that).
    bool unfilled = false;
    // All the bitmap's rows, 24-bit, as the caller set them, bottom row first,
    // each keptStride bytes; while they are kept, pixels are left unwritten,
    // blits convert what they copy, and the first drawing into the bitmap
    // converts them all.
    PmBlockView keptRows;
    size_t keptStride = 0;

    Bitmap() = default;
    Bitmap(const Bitmap &) = delete;
    Bitmap &operator=(const Bitmap &) = delete;
    ~Bitmap() { PmReleaseBlockView(keptRows); }
};

// PM row y (0 = bottom) of a bitmap's kept rows.
inline const BYTE *KeptRow(const Bitmap &bitmap, LONG y)
{
    return bitmap.keptRows.data + size_t(y) * bitmap.keptStride;
}
// Forgets the kept rows, leaving pixels as they are.
void DropKeptRows(Bitmap &bitmap);

struct PresentationSpace;

// A bitmap header of any form (the 12-byte one, or a BITMAPINFOHEADER2 cut at
// its cbFix) as a whole BITMAPINFOHEADER2, reading no more than it covers.
BITMAPINFOHEADER2 WidenHeader(const void *header);

// Makes pixels hold what the bitmap shows: a new bitmap's the unset colour
// unless that has happened, kept rows converted.
void SettleBitmapPixels(Bitmap &bitmap);
// The same for the bitmap selected into a memory presentation space, before
// anything draws on it or copies from it.
void SettlePresentationSpacePixels(const PresentationSpace *ps);

struct PresentationSpace {
    HPS handle = 0;
    HDC dc = 0;          // memory device context, 0 for a window's presentation space
    HWND window = 0;     // the window painted through it, 0 for a memory presentation space
    HBITMAP bitmap = 0;  // bitmap selected into a memory presentation space
    Surface *target = nullptr;   // where drawing lands; null when nothing can be drawn
    LONG originX = 0;    // target position of the presentation space's point (0, 0)
    LONG originY = 0;
    Region clip;         // target pixels that drawing may change, in target coordinates
};

PresentationSpace *FindPresentationSpace(HPS hps);
Bitmap *FindBitmap(HBITMAP hbm);
DeviceContext *FindDeviceContext(HDC hdc);

// Window presentation spaces, made and released by the window core.
HPS CreateWindowPresentationSpace(HWND window, Surface *target, LONG originX, LONG originY,
                                  const Region &clip);
void DestroyWindowPresentationSpace(HPS hps);

// Drops every device context, presentation space and bitmap (WinTerminate).
void ReleaseAllGraphics();

struct WindowGraphics;
// What the window system paints windows through.
const WindowGraphics *GpiWindowGraphics();

// Shared between the graphics files of the layer.
HandleTable<Bitmap> &Bitmaps();
HandleTable<DeviceContext> &DeviceContexts();
// Leaves a presentation space with no bitmap and nothing to draw on.
void DeselectBitmap(PresentationSpace &ps);
// Sets rows of the bitmap as GpiSetBitmapBits does for the bitmap selected in a
// presentation space.
LONG SetBitmapRows(Bitmap &bitmap, LONG scanStart, LONG scans, const BYTE *buffer,
                   const BITMAPINFO2 *info);

#endif
