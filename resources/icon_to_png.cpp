// Build-time tool: turns the icon's text form (the one compiled in as resource 1)
// into a PNG file with its transparency, for the desktop's icon theme.
//   icon_to_png ICON_TEXT OUTPUT_PNG
#include "pointer_images.h"

#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Cairo keeps the colour channels multiplied by alpha.
uint32_t Premultiplied(uint32_t argb)
{
    uint32_t alpha = argb >> 24;
    uint32_t result = alpha << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t channel = (argb >> shift) & 0xFFu;
        // Adding 127 rounds to the nearest value: at alpha 128 a channel of 255 becomes 32767 /
        // 255 = 128. Alpha 255 leaves a channel unchanged and alpha 0 clears it.
        result |= ((channel * alpha + 127) / 255) << shift;
    }
    return result;
}

bool WritePng(const IconImage &icon, const char *path)
{
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, icon.width, icon.height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // Cairo returns a surface object even on failure, and it still has to be destroyed.
        cairo_surface_destroy(surface);
        return false;
    }
    // Cairo requires a flush before its pixels are touched directly, and the mark_dirty call after
    // the loop so that it notices the change.
    cairo_surface_flush(surface);
    unsigned char *data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (LONG y = 0; y < icon.height; ++y) {
        // The stride is in bytes and may exceed four times the width, so the row address is worked
        // out before the cast to pixels.
        auto *row = reinterpret_cast<uint32_t *>(data + y * stride);
        for (LONG x = 0; x < icon.width; ++x)
            row[x] = Premultiplied(icon.pixels[size_t(y * icon.width + x)]);
    }
    cairo_surface_mark_dirty(surface);
    bool ok = cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: icon_to_png ICON_TEXT OUTPUT_PNG\n");
        // Wrong usage exits with 2, a failure to read, parse or write with 1.
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "icon_to_png: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();

    IconImage icon;
    std::string error;
    if (!ParseIconText(text.str().c_str(), &icon, &error)) {
        std::fprintf(stderr, "icon_to_png: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!WritePng(icon, argv[2])) {
        // Removes what may be a partly written file, so that a failed run does not leave a broken
        // PNG behind.
        std::remove(argv[2]);
        std::fprintf(stderr, "icon_to_png: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
