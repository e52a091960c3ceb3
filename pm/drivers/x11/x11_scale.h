// The screen's scale factor as desktops set it for X programs: the Xft.dpi
// resource in the root's RESOURCE_MANAGER string, as xrdb loads it.
#ifndef PM_DRIVERS_X11_SCALE_H
#define PM_DRIVERS_X11_SCALE_H

#include "pm_types.h"

// The largest factor taken; a larger dots-an-inch value is read as this.
constexpr LONG kLargestScreenScale = 8;

// Xft.dpi divided by 96 and rounded to a whole factor (1 at 96, 2 at 192 or
// 144), from 1 to kLargestScreenScale; 1 when resources is null or holds no
// usable Xft.dpi line.
LONG ScreenScaleFromResources(const char *resources);

#endif
