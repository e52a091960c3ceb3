// The visual the X11 driver's windows are made with, and how pixels reach it.
#ifndef PM_DRIVERS_X11_VISUAL_H
#define PM_DRIVERS_X11_VISUAL_H

#include "x11_driver.h"

namespace x11 {

// Sets the visual, depth, colour map and, for a screen of few colours, the
// cube pixels are dithered onto; false when no visual of the screen will do.
bool ChooseVisual(X11Driver &d);

}  // namespace x11

#endif
