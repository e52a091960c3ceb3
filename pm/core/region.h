// A set of pixels as non-overlapping rectangles, in PM coordinates (origin at
// the lower-left, right and top edges exclusive).
#ifndef PM_REGION_H
#define PM_REGION_H

#include "pm_types.h"

#include <vector>

class Region {
public:
    Region() = default;
    explicit Region(const RECTL &rect) { Add(rect); }

    static bool IsEmptyRect(const RECTL &r) { return r.xRight <= r.xLeft || r.yTop <= r.yBottom; }
    static RECTL Intersection(const RECTL &a, const RECTL &b);

    void Clear() { rects_.clear(); }
    void Add(const RECTL &rect);
    void Add(const Region &other);
    void Subtract(const RECTL &rect);
    void Subtract(const Region &other);
    void IntersectWith(const RECTL &rect);
    void IntersectWith(const Region &other);
    void Offset(LONG dx, LONG dy);

    bool IsEmpty() const { return rects_.empty(); }
    bool Contains(LONG x, LONG y) const;
    RECTL Bounds() const;
    const std::vector<RECTL> &Rects() const { return rects_; }

private:
    std::vector<RECTL> rects_;
};

#endif
