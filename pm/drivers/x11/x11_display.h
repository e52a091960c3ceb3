// The X11 display: each top-level PM window is one X window on the default screen.
#ifndef PM_DRIVERS_X11_DISPLAY_H
#define PM_DRIVERS_X11_DISPLAY_H

#include "display_driver.h"

const DisplayDriver *X11DisplayDriver();

#endif
