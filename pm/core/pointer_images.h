// Icons: parsed from their text form into pixels, and the handles of
// WinLoadPointer.
#ifndef PM_POINTER_IMAGES_H
#define PM_POINTER_IMAGES_H

#include "display_driver.h"
#include "pm_types.h"

#include <cstdint>
#include <string>
#include <vector>

struct IconImage {
    LONG width = 0;
    LONG height = 0;
    std::vector<uint32_t> pixels;   // 0xAARRGGBB, top row first

    PmIconImage View() const { return PmIconImage{width, height, pixels.data()}; }
};

// The text form: "palette" lines "c X #RRGGBB" give each character a colour
// ('.' is transparent), then one line of characters per pixel row, top row
// first; '#' starts a comment line. Returns false, with error set, when the
// text is malformed.
bool ParseIconText(const char *text, IconImage *image, std::string *error);

const IconImage *FindPointer(HPOINTER hptr);
void ReleaseAllPointers();

#endif
