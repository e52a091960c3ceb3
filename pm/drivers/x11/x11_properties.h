// Reading window properties.
#ifndef PM_DRIVERS_X11_X11_PROPERTIES_H
#define PM_DRIVERS_X11_X11_PROPERTIES_H

#include <X11/Xlib.h>

#include <vector>

// The 32-bit values of a window's property, at most that many, whatever its
// type; empty when unset.
std::vector<long> PmX11LongValues(Display *dpy, Window on, Atom property, long most);

#endif
