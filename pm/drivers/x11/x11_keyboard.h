// X key events as the layer's key events.
#ifndef PM_DRIVERS_X11_KEYBOARD_H
#define PM_DRIVERS_X11_KEYBOARD_H

#include "display_driver.h"
#include "x11_driver.h"

// The key with this KeySym (as XLookupString gives it for the event's state),
// X modifier state and key code; repeat is left for the caller to set.
PmKeyEvent PmX11TranslateKey(unsigned long keysym, unsigned int state, unsigned int keycode, bool up);
// KC_SHIFT, KC_CTRL and KC_ALT of an X modifier state.
USHORT PmX11Modifiers(unsigned int state);

namespace x11 {

// Hands the layer a key pressed or released; a release that an auto-repeated
// press follows at once is no release.
void HandleKey(X11Driver &d, XKeyEvent &e, bool up);
// Has Xkb fetch its keyboard map, which the first key would otherwise wait for.
void ReadKeyboardMap(X11Driver &d);

}  // namespace x11

#endif
