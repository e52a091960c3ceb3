// The driver's top-level windows: made with the hints window managers read,
// placed, mapped, raised, given icons, and the pointer grabbed for them.
#ifndef PM_DRIVERS_X11_WINDOWS_H
#define PM_DRIVERS_X11_WINDOWS_H

#include "x11_driver.h"

namespace x11 {

XWin *CreateWindow(X11Driver &d, HWND hwnd, const RECTL *rect, const PmWindowInfo *info);
void DestroyWindow(X11Driver &d, XWin *w);
void SetWindowRect(X11Driver &d, XWin *w, const RECTL *rect);
// Asks for the window's place and size as the layer knows them.
void Place(X11Driver &d, XWin *w);
void ShowWindow(X11Driver &d, XWin *w, bool show);
// Maps a window the layer has shown, if it is not yet.
void MapIfDue(X11Driver &d, XWin *w);
void RaiseWindow(X11Driver &d, XWin *w, bool activate);

void SetIcon(X11Driver &d, XWin *w, const PmIconImage *icon);
// Makes the older icon hints SetIcon left for later.
void SetIconHints(X11Driver &d, XWin *w);

// Grabs the pointer for the window; if it is not viewable yet, again once it is.
void Grab(X11Driver &d, XWin *w);
void SetCapture(X11Driver &d, XWin *w);

}  // namespace x11

#endif
