// X key events as the layer's key events.
#ifndef PM_DRIVERS_X11_KEYBOARD_H
#define PM_DRIVERS_X11_KEYBOARD_H

#include "display_driver.h"

// The key with this KeySym (as XLookupString gives it for the event's state),
// X modifier state and key code; repeat is left for the caller to set.
PmKeyEvent PmX11TranslateKey(unsigned long keysym, unsigned int state, unsigned int keycode, bool up);

#endif
