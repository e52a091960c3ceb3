// The PM layer's whole interface for programs.
#ifndef PM_PM_H
#define PM_PM_H

#include "pm_types.h"
#include "pm_win.h"
#include "pm_gpi.h"
#include "pm_drag.h"
#include "pm_memory.h"
#include "pm_display.h"

#endif
