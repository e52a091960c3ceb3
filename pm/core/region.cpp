/*
 * Does set arithmetic on pixels held as a list of rectangles that never overlap. Every change
 * keeps that rule: adding first cuts the new area out of the old rectangles, subtracting splits
 * them into disjoint pieces, and intersecting keeps only overlaps. Empty rectangles are not
 * stored, so an empty list means an empty region.
 */
#include "region.h"

#include <algorithm>

// Rectangles that do not meet give an inverted result, which IsEmptyRect catches: x 0 to 10 with
// 20 to 30 gives left 20, right 10.
RECTL Region::Intersection(const RECTL &a, const RECTL &b)
{
    RECTL r;
    r.xLeft = std::max(a.xLeft, b.xLeft);
    r.yBottom = std::max(a.yBottom, b.yBottom);
    r.xRight = std::min(a.xRight, b.xRight);
    r.yTop = std::min(a.yTop, b.yTop);
    return r;
}

void Region::Add(const RECTL &rect)
{
    if (IsEmptyRect(rect))
        return;
    Subtract(rect);
    rects_.push_back(rect);
}

void Region::Add(const Region &other)
{
    // Adding a region to itself changes nothing, and the loop would alter the very list it walks.
    if (&other == this)
        return;
    for (const RECTL &r : other.rects_)
        Add(r);
}

// Each overlapped rectangle leaves up to four pieces. Cutting 3 to 6 on both axes from a 10 by 10
// square leaves bands of 30 and 40 pixels, then 9 on the left and 12 on the right: 91, which is
// 100 less the 9 cut.
void Region::Subtract(const RECTL &cut)
{
    if (IsEmptyRect(cut))
        return;
    std::vector<RECTL> kept;
    kept.reserve(rects_.size() + 4);
    for (const RECTL &r : rects_) {
        RECTL overlap = Intersection(r, cut);
        if (IsEmptyRect(overlap)) {
            kept.push_back(r);
            continue;
        }
        // Full-width bands below and above the cut, then the parts left and right of it.
        if (r.yBottom < overlap.yBottom)
            kept.push_back({r.xLeft, r.yBottom, r.xRight, overlap.yBottom});
        if (overlap.yTop < r.yTop)
            kept.push_back({r.xLeft, overlap.yTop, r.xRight, r.yTop});
        if (r.xLeft < overlap.xLeft)
            kept.push_back({r.xLeft, overlap.yBottom, overlap.xLeft, overlap.yTop});
        if (overlap.xRight < r.xRight)
            kept.push_back({overlap.xRight, overlap.yBottom, r.xRight, overlap.yTop});
    }
    rects_.swap(kept);
}

void Region::Subtract(const Region &other)
{
    if (&other == this) {
        rects_.clear();
        return;
    }
    for (const RECTL &r : other.rects_)
        Subtract(r);
}

void Region::IntersectWith(const RECTL &rect)
{
    std::vector<RECTL> kept;
    kept.reserve(rects_.size());
    for (const RECTL &r : rects_) {
        RECTL overlap = Intersection(r, rect);
        if (!IsEmptyRect(overlap))
            kept.push_back(overlap);
    }
    rects_.swap(kept);
}

void Region::IntersectWith(const Region &other)
{
    if (&other == this)
        return;
    // Both sides are disjoint sets of rectangles, so the pairwise overlaps are too.
    std::vector<RECTL> kept;
    for (const RECTL &a : rects_) {
        for (const RECTL &b : other.rects_) {
            RECTL overlap = Intersection(a, b);
            if (!IsEmptyRect(overlap))
                kept.push_back(overlap);
        }
    }
    rects_.swap(kept);
}

void Region::Offset(LONG dx, LONG dy)
{
    for (RECTL &r : rects_) {
        r.xLeft += dx;
        r.xRight += dx;
        r.yBottom += dy;
        r.yTop += dy;
    }
}

bool Region::Contains(LONG x, LONG y) const
{
    for (const RECTL &r : rects_) {
        // Right and top edges are outside, so a point on an edge shared by two rectangles belongs
        // to just one.
        if (x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop)
            return true;
    }
    return false;
}

RECTL Region::Bounds() const
{
    if (rects_.empty())
        return RECTL{0, 0, 0, 0};
    RECTL b = rects_.front();
    for (const RECTL &r : rects_) {
        b.xLeft = std::min(b.xLeft, r.xLeft);
        b.yBottom = std::min(b.yBottom, r.yBottom);
        b.xRight = std::max(b.xRight, r.xRight);
        b.yTop = std::max(b.yTop, r.yTop);
    }
    return b;
}
