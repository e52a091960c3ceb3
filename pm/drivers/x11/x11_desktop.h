// Where the layer's desktop lies on the X root: the usable part of the monitor
// under the pointer, less what the window manager adds around a frame; and the
// windows' places in it.
#ifndef PM_DRIVERS_X11_DESKTOP_H
#define PM_DRIVERS_X11_DESKTOP_H

#include "x11_driver.h"

namespace x11 {

// Whether the server lists monitors with RandR 1.5, or Xinerama's heads.
void FindMonitorLists(X11Driver &d);
// Puts the desktop on the usable part of the monitor under the pointer, and
// gives every window its place in the new desktop's coordinates.
void ChooseDesktop(X11Driver &d);
// The pointer may be on another monitor by now: the next placement chooses
// the desktop afresh.
inline void ForgetDesktopChoice(X11Driver &d) { d.desktopChosen = false; }
// The desktop's size, chosen afresh if forgotten.
void ScreenSize(X11Driver &d, LONG *cx, LONG *cy);

// Takes where the window is on the root as its place in the layer.
void MovedTo(X11Driver &d, XWin *w, int rootX, int rootY);
// Asks the server where the window is now: inside a window manager's frame
// the window's own coordinates are relative to the frame.
void FollowPosition(X11Driver &d, XWin *w);

// _NET_FRAME_EXTENTS, where the window manager has set it.
bool ReadFrameExtents(X11Driver &d, XWin *w);
// Takes what the window manager adds around a frame into the desktop. Windows
// that are where the layer put them go to the same place in the new desktop,
// so that the frame's outer edge comes to the corner; the others stay.
void NoteExtents(X11Driver &d, XWin *w);

}  // namespace x11

#endif
