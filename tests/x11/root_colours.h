// What the screen shows, read back through X whatever its visual: true-colour
// channels widened to 8 bits, colour-map cells looked up in the installed map.
#ifndef TESTS_X11_ROOT_COLOURS_H
#define TESTS_X11_ROOT_COLOURS_H

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace x11test {

// The root window's colours in the rectangle as 0x00RRGGBB, top row first;
// empty when it cannot be read.
std::vector<uint32_t> RootColours(Display *dpy, int x, int y, int width, int height);

// The 8-bit value that a channel of the mask shows for the value v: its
// nearest level, widened back.
unsigned NearestLevel(unsigned v, unsigned long mask);

}  // namespace x11test

#endif
