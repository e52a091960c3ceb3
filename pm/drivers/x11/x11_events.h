// The X11 driver's event loop: X events made into the layer's input calls.
#ifndef PM_DRIVERS_X11_EVENTS_H
#define PM_DRIVERS_X11_EVENTS_H

#include "x11_driver.h"

namespace x11 {

// Handles native input; with block set, waits until at least one input has
// been handled. False when the display can give no more.
bool WaitInput(X11Driver &d, bool block);

}  // namespace x11

#endif
