// Putting a window's pixels on the screen: through a shared-memory image where
// the server takes 0x00RRGGBB and reaches our memory, else by plain requests,
// scaled into the visual's masks or dithered onto its colour cube.
#ifndef PM_DRIVERS_X11_PRESENT_H
#define PM_DRIVERS_X11_PRESENT_H

#include "x11_driver.h"

namespace x11 {

// Shows the rectangle (window coordinates) of the window's pixels, mapping a
// window that was shown and waits for its first paint.
void Present(X11Driver &d, XWin *w, const uint32_t *pixels, LONG width, LONG height, int stride, const RECTL *rect);
// Lets go of the window's shared image, if it has one, here; the server's
// detach waits for SendDueDetaches.
void FreeShmImage(X11Driver &d, XWin *w);
// Asks the server to detach the shared images let go of since the last call.
void SendDueDetaches(X11Driver &d);

}  // namespace x11

#endif
