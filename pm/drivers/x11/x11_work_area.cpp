/*
 * Finds the monitor under a point and shrinks a monitor to the part left free. The area is kept as
 * four edges that only move inward, first to the work area if there is one, then past each strut
 * that reaches this monitor, and becomes a box again at the end.
 */
#include "x11_work_area.h"

#include <algorithm>

size_t PmMonitorAt(const std::vector<PmRootBox> &monitors, LONG x, LONG y)
{
    for (size_t i = 0; i < monitors.size(); ++i) {
        const PmRootBox &m = monitors[i];
        // The far edges are exclusive: with monitors at 0 and 1920, x = 1920 belongs to the
        // second.
        if (x >= m.x && x < m.x + m.cx && y >= m.y && y < m.y + m.cy)
            return i;
    }
    // Also the result for an empty list, so the caller must check before indexing.
    return 0;
}

namespace {

// Whether the inclusive range [start, end] meets [from, from + length).
bool Meets(LONG start, LONG end, LONG from, LONG length) { return start < from + length && end >= from; }

}  // namespace

PmRootBox PmUsableArea(const PmRootBox &monitor, LONG screenCx, LONG screenCy, const std::vector<PmStrut> &struts,
                       const PmRootBox *workArea)
{
    LONG left = monitor.x, top = monitor.y, right = monitor.x + monitor.cx, bottom = monitor.y + monitor.cy;
    if (workArea) {
        left = std::max(left, workArea->x);
        top = std::max(top, workArea->y);
        right = std::min(right, workArea->x + workArea->cx);
        bottom = std::min(bottom, workArea->y + workArea->cy);
    }
    for (const PmStrut &s : struts) {
        // Each reserved band is tested against the monitor itself, so that a
        // panel along one monitor's edge leaves its neighbour alone.
        if (s.left > monitor.x && Meets(s.leftStartY, s.leftEndY, monitor.y, monitor.cy))
            left = std::max(left, s.left);
        // Struts count from the screen's edge. On a 3840 wide screen, a right strut of 40 misses
        // the monitor spanning 0 to 1920 (40 is not above 1920) but cuts its right neighbour to
        // 3800.
        if (s.right > screenCx - (monitor.x + monitor.cx) && Meets(s.rightStartY, s.rightEndY, monitor.y, monitor.cy))
            right = std::min(right, screenCx - s.right);
        if (s.top > monitor.y && Meets(s.topStartX, s.topEndX, monitor.x, monitor.cx))
            top = std::max(top, s.top);
        if (s.bottom > screenCy - (monitor.y + monitor.cy) &&
            Meets(s.bottomStartX, s.bottomEndX, monitor.x, monitor.cx))
            bottom = std::min(bottom, screenCy - s.bottom);
    }
    // Also catches edges that have crossed, where the difference is negative.
    if ((right - left) * 2 < monitor.cx || (bottom - top) * 2 < monitor.cy)
        return monitor;
    return PmRootBox{left, top, right - left, bottom - top};
}
