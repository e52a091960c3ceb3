/*
 * Creates, selects, describes and deletes bitmaps, which live in a handle table, and brings their
 * pixels up to date on demand. A bitmap's surface may lag behind: it can be unfilled, or its
 * content can still sit in kept 24-bit rows. SettleBitmapPixels ends both states, and code that
 * draws on or reads the surface has to call it first. Selection links both ways, with the space
 * pointing at the bitmap's pixels and the bitmap recording the space's handle.
 */
#include "bgr_rows.h"
#include "handle_table.h"
#include "pm_gpi.h"
#include "presentation_space.h"

#include <cstring>
#include <new>

// Never destroyed, so that handles can still be deleted during static destruction.
HandleTable<Bitmap> &Bitmaps()
{
    static HandleTable<Bitmap> *table = new HandleTable<Bitmap>(0x40000001);
    return *table;
}

// Reads no more of the caller's header than its cbFix covers.
BITMAPINFOHEADER2 WidenHeader(const void *header)
{
    // Fields the caller's header does not reach stay zero.
    BITMAPINFOHEADER2 format{};
    ULONG cbFix;
    std::memcpy(&cbFix, header, sizeof cbFix);
    if (cbFix == sizeof(BITMAPINFOHEADER)) {
        BITMAPINFOHEADER old;
        std::memcpy(&old, header, sizeof old);
        format.cx = old.cx;
        format.cy = old.cy;
        format.cPlanes = old.cPlanes;
        format.cBitCount = old.cBitCount;
    } else {
        size_t size = cbFix < sizeof format ? cbFix : sizeof format;
        std::memcpy(&format, header, size);
    }
    // The result gives the widened size, so a caller that needs the original one must read it from
    // its own header.
    format.cbFix = sizeof format;
    return format;
}

// Discards the rows without converting them, so the caller must have expanded them already or be
// replacing the whole picture.
void DropKeptRows(Bitmap &bitmap)
{
    PmReleaseBlockView(bitmap.keptRows);
    bitmap.keptStride = 0;
}

// Safe to repeat: once settled, a further call changes nothing. Kept rows already supply the whole
// picture, so that branch skips the fill.
void SettleBitmapPixels(Bitmap &bitmap)
{
    if (bitmap.keptRows.data) {
        for (LONG y = 0; y < bitmap.pixels.Height(); ++y)
            ExpandBgrRow(KeptRow(bitmap, y), bitmap.pixels.PixelRow(y), bitmap.pixels.Width(), 0);
        DropKeptRows(bitmap);
        return;
    }
    if (!bitmap.unfilled)
        return;
    bitmap.unfilled = false;
    bitmap.pixels.Fill(RECTL{0, 0, bitmap.pixels.Width(), bitmap.pixels.Height()}, kUnsetPixel);
}

void SettlePresentationSpacePixels(const PresentationSpace *ps)
{
    if (ps && ps->dc && ps->bitmap)
        if (Bitmap *bitmap = FindBitmap(ps->bitmap))
            SettleBitmapPixels(*bitmap);
}

Bitmap *FindBitmap(HBITMAP hbm)
{
    return hbm == 0 ? nullptr : Bitmaps().Find(hbm);
}

HBITMAP APIENTRY GpiCreateBitmap(HPS, const BITMAPINFOHEADER2 *pbmpNew, ULONG flOptions,
                                 const BYTE *pbInitData, const BITMAPINFO2 *pbmiInfoTable)
{
    if (!pbmpNew)
        return 0;
    BITMAPINFOHEADER2 format = WidenHeader(pbmpNew);
    // Larger sizes would turn negative in the casts to LONG below.
    if (format.cx > 0x7FFFFFFF || format.cy > 0x7FFFFFFF)
        return 0;
    Bitmap *bitmap = new (std::nothrow) Bitmap;
    if (!bitmap)
        return 0;
    if (!bitmap->pixels.AllocateUnfilled(LONG(format.cx), LONG(format.cy))) {
        delete bitmap;
        return 0;
    }
    // The fill with kUnsetPixel is put off until the first settle, so initial data covering the
    // whole bitmap saves it.
    bitmap->unfilled = true;
    bitmap->format = format;
    // The result is not checked: if the data is refused, the bitmap is still created and its
    // pixels settle to the unset colour.
    if ((flOptions & CBM_INIT) && pbInitData && pbmiInfoTable) {
        BITMAPINFOHEADER2 source = WidenHeader(pbmiInfoTable);
        if (source.cy <= 0x7FFFFFFF)
            SetBitmapRows(*bitmap, 0, LONG(source.cy), pbInitData, pbmiInfoTable);
    }
    bitmap->handle = Bitmaps().Add(bitmap);
    return bitmap->handle;
}

// Leaves the space with no target and an empty clip, so blits to it succeed without drawing.
void DeselectBitmap(PresentationSpace &ps)
{
    if (Bitmap *bitmap = FindBitmap(ps.bitmap)) {
        if (bitmap->selectedIn == ps.handle)
            bitmap->selectedIn = 0;
    }
    ps.bitmap = 0;
    ps.target = nullptr;
    ps.clip.Clear();
}

HBITMAP APIENTRY GpiSetBitmap(HPS hps, HBITMAP hbm)
{
    PresentationSpace *ps = FindPresentationSpace(hps);
    if (!ps || ps->dc == 0)
        return HBM_ERROR;
    Bitmap *bitmap = nullptr;
    if (hbm != 0) {
        bitmap = FindBitmap(hbm);
        // A bitmap can be selected in one space at a time, though selecting it again in the same
        // one is allowed. Failing here leaves the old selection intact.
        if (!bitmap || (bitmap->selectedIn != 0 && bitmap->selectedIn != hps))
            return HBM_ERROR;
    }
    // Must be read before DeselectBitmap zeroes it.
    HBITMAP previous = ps->bitmap;
    DeselectBitmap(*ps);
    if (bitmap) {
        bitmap->selectedIn = hps;
        ps->bitmap = hbm;
        ps->target = &bitmap->pixels;
        ps->originX = 0;
        ps->originY = 0;
        ps->clip = Region(RECTL{0, 0, bitmap->pixels.Width(), bitmap->pixels.Height()});
    }
    return previous;
}

BOOL APIENTRY GpiDeleteBitmap(HBITMAP hbm)
{
    Bitmap *bitmap = FindBitmap(hbm);
    // A selected bitmap is refused because the space's target points into its pixels.
    if (!bitmap || bitmap->selectedIn != 0)
        return FALSE;
    Bitmaps().Remove(hbm);
    delete bitmap;
    return TRUE;
}

BOOL APIENTRY GpiQueryBitmapInfoHeader(HBITMAP hbm, PBITMAPINFOHEADER2 pbmpData)
{
    Bitmap *bitmap = FindBitmap(hbm);
    if (!bitmap || !pbmpData)
        return FALSE;
    // The caller's cbFix says how much room there is, and so how much may be written.
    ULONG size = pbmpData->cbFix;
    if (size == sizeof(BITMAPINFOHEADER)) {
        BITMAPINFOHEADER old;
        old.cbFix = size;
        old.cx = USHORT(bitmap->format.cx);
        old.cy = USHORT(bitmap->format.cy);
        old.cPlanes = bitmap->format.cPlanes;
        old.cBitCount = bitmap->format.cBitCount;
        std::memcpy(pbmpData, &old, sizeof old);
        return TRUE;
    }
    if (size < 16)
        return FALSE;
    std::memcpy(pbmpData, &bitmap->format, size < sizeof(BITMAPINFOHEADER2) ? size : sizeof(BITMAPINFOHEADER2));
    // The copy above put the full header's size in cbFix; this restores the caller's.
    pbmpData->cbFix = size;
    return TRUE;
}

