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

// A bitmap's pixels may lag behind what it shows: a new bitmap's are
// unwritten until its first use, and rows set all at once in 24 bits are kept
// as they came, the pixels left unwritten, until something draws into the
// bitmap; what only reads it (blits from it, GpiQueryBitmapBits) reads the
// kept rows themselves. The pixels are had only through PixelsForDrawing,
// PixelsForReading and PixelsToOverwrite, which settle that lag first.
class Bitmap {
public:
    HBITMAP handle = 0;
    BITMAPINFOHEADER2 format{};   // as created; cbFix 64, the fields past the caller's cbFix zero
    HPS selectedIn = 0;           // the memory presentation space it is selected into, or 0

    Bitmap() = default;
    Bitmap(const Bitmap &) = delete;
    Bitmap &operator=(const Bitmap &) = delete;
    ~Bitmap() { PmReleaseBlockView(keptRows_); }

    // Pixels of width x height not yet written; false when they cannot be had.
    bool Allocate(LONG width, LONG height);
    LONG Width() const { return pixels_.Width(); }
    LONG Height() const { return pixels_.Height(); }

    // The pixels holding what the bitmap shows, to draw on or to read: kept
    // rows are converted into them and forgotten, a new bitmap's pixels set
    // to kUnsetPixel.
    Surface &PixelsForDrawing();
    // The same for reading alone, but null while rows are kept: they are read
    // as they are (KeptRow), the pixels left unwritten.
    const Surface *PixelsForReading();
    // The pixels for a caller that writes every one of them next: kept rows
    // are forgotten and a new bitmap's are not set first.
    Surface &PixelsToOverwrite();

    // Takes view as all the bitmap's rows, 24-bit, bottom row first, each
    // stride bytes, in place of anything kept or drawn before.
    void KeepRows(const PmBlockView &view, size_t stride);
    bool KeepsRows() const { return keptRows_.data != nullptr; }
    // PM row y (0 = bottom) of the kept rows.
    const BYTE *KeptRow(LONG y) const { return keptRows_.data + size_t(y) * keptStride_; }

private:
    void DropKeptRows();

    Surface pixels_;   // cx x cy, behind the kept rows or unwritten as said above
    // Made without writing its pixels: the first use that does not set them
    // all gives them kUnsetPixel (a caller that sets every row at once never
    // pays for that).
    bool unfilled_ = false;
    PmBlockView keptRows_;
    size_t keptStride_ = 0;
};

// A bitmap header of any form (the 12-byte one, or a BITMAPINFOHEADER2 cut at
// its cbFix) as a whole BITMAPINFOHEADER2, reading no more than it covers.
BITMAPINFOHEADER2 WidenHeader(const void *header);

struct PresentationSpace {
    HPS handle = 0;
    HDC dc = 0;          // memory device context, 0 for a window's presentation space
    HWND window = 0;     // the window painted through it, 0 for a memory presentation space
    HBITMAP bitmap = 0;  // bitmap selected into a memory presentation space
    Surface *windowPixels = nullptr;   // where a window's presentation space draws; a memory one draws into its bitmap
    LONG originX = 0;    // target position of the presentation space's point (0, 0)
    LONG originY = 0;
    Region clip;         // target pixels that drawing may change, in target coordinates

    // Where drawing lands, up to date (Bitmap::PixelsForDrawing); null when
    // nothing can be drawn.
    Surface *PixelsForDrawing() const;
    // What copying from the presentation space reads (Bitmap::PixelsForReading):
    // null when there is nothing, or while KeptBitmap keeps its rows.
    const Surface *PixelsForReading() const;
    // The selected bitmap of a memory presentation space while it keeps rows.
    const Bitmap *KeptBitmap() const;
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
