// What the screen shows, read back through X whatever its visual: true-colour
// channels widened to 8 bits, colour-map cells looked up in the installed map.
#ifndef TOOLS_X11_SNAPSHOT_ROOT_COLOURS_H
#define TOOLS_X11_SNAPSHOT_ROOT_COLOURS_H

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace x11test {

// The root window's colours in the rectangle as 0x00RRGGBB, top row first;
// empty when it cannot be read.
std::vector<uint32_t> RootColours(Display *dpy, int x, int y, int width, int height);

// What a true-colour screen of this visual shows at best for the colour: in
// each channel the nearest of its levels, read back as RootColours reads it.
uint32_t NearestColour(const Visual *visual, uint32_t rgb);

}  // namespace x11test

#endif
