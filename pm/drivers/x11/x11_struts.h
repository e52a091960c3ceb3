// The space that docks and panels reserve along the screen's edges, read from
// the X window tree.
#ifndef PM_DRIVERS_X11_X11_STRUTS_H
#define PM_DRIVERS_X11_X11_STRUTS_H

#include "x11_work_area.h"

#include <X11/Xlib.h>

#include <functional>
#include <vector>

struct PmStrutAtoms {
    Atom strutPartial, strut, wmState;
};

// What every viewable window that sets _NET_WM_STRUT_PARTIAL or _NET_WM_STRUT
// reserves, wherever it sits below the root: window managers that keep their
// docks out of _NET_CLIENT_LIST and inside frames of their own (i3) are found
// as well as bare docks on the root. The windows inside a client (one with
// WM_STATE) are not searched; windows that skip names are passed over with all
// they hold.
std::vector<PmStrut> PmFindStruts(Display *dpy, Window root, LONG screenCx, LONG screenCy, const PmStrutAtoms &atoms,
                                  const std::function<bool(Window)> &skip);

#endif
