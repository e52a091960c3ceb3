#include "bgr_rows.h"
#include "pm_gpi.h"
#include "pm_win.h"
#include "presentation_space.h"

#include <algorithm>
#include <cstring>

namespace {

// Copy and Invert read a source; Zero and One only fill, so they need neither a source space nor
// source points.
enum class BlitOp { Copy, Invert, Zero, One };

// Returns false for a raster operation that is not handled, and op is then left unset.
bool OpForRop(LONG rop, BlitOp &op)
{
    switch (rop) {
    case ROP_SRCCOPY: op = BlitOp::Copy; return true;
    case ROP_NOTSRCCOPY: op = BlitOp::Invert; return true;
    case ROP_ZERO: op = BlitOp::Zero; return true;
    case ROP_ONE: op = BlitOp::One; return true;
    default: return false;
    }
}

// The part of rect (in the presentation space's own coordinates) that drawing
// through ps onto surface, its target, may change, in target coordinates.
Region DrawablePart(const PresentationSpace &ps, const Surface &surface, int64_t left, int64_t bottom,
                    int64_t right, int64_t top)
{
    auto clampX = [&](int64_t v) { return LONG(std::clamp<int64_t>(v + ps.originX, 0, surface.Width())); };
    auto clampY = [&](int64_t v) { return LONG(std::clamp<int64_t>(v + ps.originY, 0, surface.Height())); };
    RECTL dest{clampX(left), clampY(bottom), clampX(right), clampY(top)};
    Region part = ps.clip;
    part.IntersectWith(dest);
    return part;
}

uint32_t Transform(uint32_t pixel, BlitOp op)
{
    // The mask keeps the top byte zero: 0x00123456 inverts to 0x00EDCBA9.
    return op == BlitOp::Invert ? ~pixel & 0x00FFFFFF : pixel;
}

// Where a blit reads: a surface, or a bitmap's kept 24-bit rows, converted
// as they are copied.
struct SurfaceSource {
    const Surface *surface;
    // A space without a target has size 0 here, so CopyPiece treats all of it as outside and does
    // not call CopyRow on the null surface.
    int64_t Width() const { return surface ? surface->Width() : 0; }
    int64_t Height() const { return surface ? surface->Height() : 0; }
    void CopyRow(uint32_t *dst, LONG sy, LONG sx, LONG count, BlitOp op) const
    {
        const uint32_t *src = surface->PixelRow(sy) + sx;
        if (op == BlitOp::Copy) {
            std::memmove(dst, src, size_t(count) * sizeof *dst);
        } else {
            for (LONG i = 0; i < count; ++i)
                dst[i] = ~src[i] & 0x00FFFFFF;
        }
    }
};

struct KeptRowsSource {
    const Bitmap *bitmap;
    int64_t Width() const { return bitmap->Width(); }
    int64_t Height() const { return bitmap->Height(); }
    void CopyRow(uint32_t *dst, LONG sy, LONG sx, LONG count, BlitOp op) const
    {
        ExpandBgrRow(bitmap->KeptRow(sy) + 3 * size_t(sx), dst, count,
                     op == BlitOp::Invert ? 0x00FFFFFF : 0);
    }
};

// Copies piece of target from source, where source pixel = target pixel + (dx, dy);
// pixels outside the source read as kUnsetPixel.
template <typename Source>
void CopyPiece(Surface &target, const RECTL &piece, const Source &source, int64_t dx, int64_t dy,
               BlitOp op)
{
    // The outside colour goes through the operation too, so an inverting blit writes the inverse
    // of kUnsetPixel there.
    uint32_t outside = Transform(kUnsetPixel, op);
    int64_t sourceWidth = source.Width();
    int64_t sourceHeight = source.Height();
    // The columns of the piece whose source lies inside the source surface.
    LONG inLeft = LONG(std::clamp<int64_t>(-dx, piece.xLeft, piece.xRight));
    // With piece columns 0 to 10, a source 4 wide and dx = 2, inLeft is 0 and inRight is 2:
    // columns 0 and 1 read source columns 2 and 3, the rest are outside. The lower bound inLeft
    // keeps the range from turning negative.
    LONG inRight = LONG(std::clamp<int64_t>(sourceWidth - dx, inLeft, piece.xRight));
    for (LONG y = piece.yBottom; y < piece.yTop; ++y) {
        uint32_t *row = target.PixelRow(y);
        int64_t sy = y + dy;
        if (sy < 0 || sy >= sourceHeight || inLeft >= inRight) {
            std::fill(row + piece.xLeft, row + piece.xRight, outside);
            continue;
        }
        std::fill(row + piece.xLeft, row + inLeft, outside);
        source.CopyRow(row + inLeft, LONG(sy), LONG(inLeft + dx), inRight - inLeft, op);
        std::fill(row + inRight, row + piece.xRight, outside);
    }
}

// Whether the points of a blit that reads a source are supported: three, or
// four naming a source rectangle of the target's size, since nothing is
// stretched.
bool SourcePointsAreSupported(LONG count, const POINTL *points)
{
    if (count == 3)
        return true;
    return count == 4 && int64_t(points[1].x) - points[0].x == int64_t(points[3].x) - points[2].x &&
           int64_t(points[1].y) - points[0].y == int64_t(points[3].y) - points[2].y;
}

// Copying within one surface reads from a copy of the part of from that the
// pieces read; (dx, dy) then lead into snapshot. False when the copy cannot
// be had.
bool CopyReadPart(const Surface &from, const Region &pieces, int64_t &dx, int64_t &dy, Surface &snapshot)
{
    RECTL read = pieces.Bounds();
    int64_t left = std::clamp<int64_t>(read.xLeft + dx, 0, from.Width());
    int64_t right = std::clamp<int64_t>(read.xRight + dx, left, from.Width());
    int64_t bottom = std::clamp<int64_t>(read.yBottom + dy, 0, from.Height());
    int64_t top = std::clamp<int64_t>(read.yTop + dy, bottom, from.Height());
    if (!snapshot.Allocate(LONG(right - left), LONG(top - bottom), kUnsetPixel))
        return false;
    for (int64_t y = bottom; y < top && left < right; ++y)
        std::memcpy(snapshot.PixelRow(LONG(y - bottom)), from.PixelRow(LONG(y)) + left,
                    size_t(right - left) * sizeof(uint32_t));
    dx -= left;
    dy -= bottom;
    return true;
}

}  // namespace

LONG APIENTRY GpiBitBlt(HPS hpsTarget, HPS hpsSource, LONG lCount, const POINTL *aptlPoints,
                        LONG lRop, ULONG)
{
    PresentationSpace *target = FindPresentationSpace(hpsTarget);
    BlitOp op;
    if (!target || !aptlPoints || !OpForRop(lRop, op))
        return GPI_ERROR;
    bool usesSource = op == BlitOp::Copy || op == BlitOp::Invert;
    PresentationSpace *source = nullptr;
    if (usesSource) {
        if (!SourcePointsAreSupported(lCount, aptlPoints))
            return GPI_ERROR;
        source = FindPresentationSpace(hpsSource);
        if (!source)
            return GPI_ERROR;
    } else if (lCount < 2) {
        return GPI_ERROR;
    }
    // The target first: a bitmap copied onto itself has then given up its
    // kept rows, and is read as pixels.
    Surface *drawn = target->PixelsForDrawing();
    if (!drawn || drawn->IsEmpty())
        return GPI_OK;
    Surface &surface = *drawn;

    const POINTL *p = aptlPoints;
    Region pieces = DrawablePart(*target, surface, p[0].x, p[0].y, p[1].x, p[1].y);
    if (pieces.IsEmpty())
        return GPI_OK;
    if (!usesSource) {
        uint32_t colour = op == BlitOp::One ? 0x00FFFFFF : 0x00000000;
        for (const RECTL &piece : pieces.Rects())
            surface.Fill(piece, colour);
        return GPI_OK;
    }

    // Source surface position of a target surface position: add (dx, dy).
    int64_t dx = (int64_t(p[2].x) + source->originX) - (int64_t(p[0].x) + target->originX);
    int64_t dy = (int64_t(p[2].y) + source->originY) - (int64_t(p[0].y) + target->originY);
    const Surface *from = source->PixelsForReading();
    if (!from) {
        if (const Bitmap *kept = source->KeptBitmap()) {
            for (const RECTL &piece : pieces.Rects())
                CopyPiece(surface, piece, KeptRowsSource{kept}, dx, dy, op);
            return GPI_OK;
        }
    }
    Surface snapshot;
    if (from == &surface) {
        if (!CopyReadPart(surface, pieces, dx, dy, snapshot))
            return GPI_ERROR;
        from = &snapshot;
    }
    for (const RECTL &piece : pieces.Rects())
        CopyPiece(surface, piece, SurfaceSource{from}, dx, dy, op);
    return GPI_OK;
}

BOOL APIENTRY WinFillRect(HPS hps, const RECTL *prcl, LONG lColor)
{
    PresentationSpace *ps = FindPresentationSpace(hps);
    if (!ps || !prcl)
        return FALSE;
    uint32_t colour;
    if (lColor == CLR_WHITE)
        colour = 0x00FFFFFF;
    else if (lColor == CLR_BLACK)
        colour = 0x00000000;
    else if (lColor >= 0)
        colour = uint32_t(lColor) & 0x00FFFFFF;
    else
        return FALSE;
    Surface *surface = ps->PixelsForDrawing();
    if (!surface || surface->IsEmpty())
        return TRUE;
    Region pieces = DrawablePart(*ps, *surface, prcl->xLeft, prcl->yBottom, prcl->xRight, prcl->yTop);
    for (const RECTL &piece : pieces.Rects())
        surface->Fill(piece, colour);
    return TRUE;
}
