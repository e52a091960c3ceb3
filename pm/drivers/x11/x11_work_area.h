// Where the X11 driver puts the layer's desktop: the usable part of one monitor,
// without the space that panels and docks reserve along the screen's edges.
#ifndef PM_DRIVERS_X11_WORK_AREA_H
#define PM_DRIVERS_X11_WORK_AREA_H

#include "pm_types.h"

#include <vector>

// A rectangle in X root coordinates: top-left corner, y down.
struct PmRootBox {
    LONG x, y, cx, cy;
};

// Space a dock reserves, as _NET_WM_STRUT_PARTIAL gives it: widths from the
// screen's left, right, top and bottom edges, each along a range of the edge
// (inclusive; a plain _NET_WM_STRUT reserves along the whole edge).
struct PmStrut {
    LONG left, right, top, bottom;
    LONG leftStartY, leftEndY, rightStartY, rightEndY;
    LONG topStartX, topEndX, bottomStartX, bottomEndX;
};

// The monitor holding the point, else the first one.
size_t PmMonitorAt(const std::vector<PmRootBox> &monitors, LONG x, LONG y);

// The monitor less every strut that reaches into it, within the window
// manager's work area where it publishes one for this monitor alone. A result
// that leaves less than half of the monitor either way is taken for a fault
// of whoever reserved it: the whole monitor then.
PmRootBox PmUsableArea(const PmRootBox &monitor, LONG screenCx, LONG screenCy, const std::vector<PmStrut> &struts,
                       const PmRootBox *workArea);

#endif
