// Linked whole into every program of the layer, so that the window system
// paints through the graphics without naming them.
#include "presentation_space.h"
#include "window_graphics.h"

namespace {

struct Installer {
    Installer() { PmInstallWindowGraphics(GpiWindowGraphics()); }
} installer;

}  // namespace
