/*
 * Creates, selects, describes and deletes bitmaps, and switches each one between three states of
 * its pixels: unfilled, converted, or kept as the caller's 24-bit rows. Filling and converting
 * wait until something asks for pixels, so code reaches them through the PixelsFor methods, which
 * settle the state first. Selection is recorded on both sides, in the bitmap and in the
 * presentation space, and the two must change together.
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
    // Starts zeroed, so fields the caller's header does not reach read as 0.
    BITMAPINFOHEADER2 format{};
    ULONG cbFix;
    std::memcpy(&cbFix, header, sizeof cbFix);
    // The old header has narrower size fields, so it is widened field by field; the other sizes
    // are prefixes of the full layout.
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
    format.cbFix = sizeof format;
    return format;
}

bool Bitmap::Allocate(LONG width, LONG height)
{
    if (!pixels_.AllocateUnfilled(width, height))
        return false;
    // The fill is put off, because rows that cover the whole bitmap would overwrite it.
    unfilled_ = true;
    return true;
}

void Bitmap::DropKeptRows()
{
    PmReleaseBlockView(keptRows_);
    keptStride_ = 0;
}

Surface &Bitmap::PixelsForDrawing()
{
    if (keptRows_.data) {
        // Convert before dropping: KeptRow reads from the view that DropKeptRows releases.
        for (LONG y = 0; y < pixels_.Height(); ++y)
            ExpandBgrRow(KeptRow(y), pixels_.PixelRow(y), pixels_.Width(), 0);
        DropKeptRows();
        return pixels_;
    }
    if (unfilled_) {
        unfilled_ = false;
        pixels_.Fill(RECTL{0, 0, pixels_.Width(), pixels_.Height()}, kUnsetPixel);
    }
    return pixels_;
}

const Surface *Bitmap::PixelsForReading()
{
    // Null tells the caller to read through KeptRow instead, which avoids converting the bitmap
    // just to look at it.
    return keptRows_.data ? nullptr : &PixelsForDrawing();
}

Surface &Bitmap::PixelsToOverwrite()
{
    DropKeptRows();
    unfilled_ = false;
    return pixels_;
}

void Bitmap::KeepRows(const PmBlockView &view, size_t stride)
{
    // Any earlier view is released first, since the assignment below would lose it.
    DropKeptRows();
    keptRows_ = view;
    keptStride_ = stride;
    unfilled_ = false;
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
    // Checked while still unsigned, so that the casts to LONG below cannot turn negative.
    if (format.cx > 0x7FFFFFFF || format.cy > 0x7FFFFFFF)
        return 0;
    Bitmap *bitmap = new (std::nothrow) Bitmap;
    if (!bitmap)
        return 0;
    if (!bitmap->Allocate(LONG(format.cx), LONG(format.cy))) {
        delete bitmap;
        return 0;
    }
    bitmap->format = format;
    if ((flOptions & CBM_INIT) && pbInitData && pbmiInfoTable) {
        BITMAPINFOHEADER2 source = WidenHeader(pbmiInfoTable);
        if (source.cy <= 0x7FFFFFFF)
            SetBitmapRows(*bitmap, 0, LONG(source.cy), pbInitData, pbmiInfoTable);
    }
    bitmap->handle = Bitmaps().Add(bitmap);
    return bitmap->handle;
}

void DeselectBitmap(PresentationSpace &ps)
{
    // The bitmap's side is cleared only if it names this space. The empty clip then leaves nothing
    // to draw on.
    if (Bitmap *bitmap = FindBitmap(ps.bitmap)) {
        if (bitmap->selectedIn == ps.handle)
            bitmap->selectedIn = 0;
    }
    ps.bitmap = 0;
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
        // A bitmap can be selected in one space at a time, but again in the same one. Failing here
        // leaves the earlier selection untouched.
        if (!bitmap || (bitmap->selectedIn != 0 && bitmap->selectedIn != hps))
            return HBM_ERROR;
    }
    HBITMAP previous = ps->bitmap;
    // Must come before the new selection is recorded: when hbm is already selected here,
    // deselecting afterwards would undo it.
    DeselectBitmap(*ps);
    if (bitmap) {
        bitmap->selectedIn = hps;
        ps->bitmap = hbm;
        ps->originX = 0;
        ps->originY = 0;
        ps->clip = Region(RECTL{0, 0, bitmap->Width(), bitmap->Height()});
    }
    return previous;
}

BOOL APIENTRY GpiDeleteBitmap(HBITMAP hbm)
{
    Bitmap *bitmap = FindBitmap(hbm);
    // A selected bitmap is refused, as its space still holds the handle.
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
    // Saved because the copy below overwrites cbFix with the full header's size; it is put back
    // afterwards.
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
    pbmpData->cbFix = size;
    return TRUE;
}

