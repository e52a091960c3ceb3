// The window manager, if one that follows the EWMH runs: the features it
// lists, and the requests that go through it.
#ifndef PM_DRIVERS_X11_WINDOW_MANAGER_H
#define PM_DRIVERS_X11_WINDOW_MANAGER_H

#include "x11_driver.h"

namespace x11 {

// Its check window and the features it lists, read when first needed and
// kept until they are forgotten, so that focusing or moving a window waits
// for no reply.
const WindowManagerFeatures &KnownWindowManager(X11Driver &d);
bool WindowManagerSupports(X11Driver &d, Atom feature);
// The root's _NET_SUPPORTING_WM_CHECK or _NET_SUPPORTED has changed, or the
// check window has gone: they are read again when next needed.
inline void ForgetWindowManager(X11Driver &d) { d.windowManager.known = false; }

// Gives the window the keyboard, through the window manager where it can.
void Focus(X11Driver &d, XWin *w);
// Lets the window manager move the window with the pointer; false when it
// cannot, or the button that would move it is no longer held.
bool BeginMove(X11Driver &d, XWin *w);

}  // namespace x11

#endif
