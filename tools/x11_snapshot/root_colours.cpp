/*
 * Reads a rectangle of the root window through XGetImage and turns each pixel value into
 * 0x00RRGGBB, row by row. The default visual's class picks the path: true and direct colour pixels
 * are split by the image's channel masks, while other pixels are looked up in a colour map.
 * NearestColour predicts the first path for a wanted colour, so its rounding must stay in step
 * with Widen or the two stop being comparable.
 */
#include "root_colours.h"

#include <X11/Xutil.h>

#include <cmath>
#include <map>

namespace x11test {

namespace {

// The largest level a channel can hold: 0xF800 shifted down by its 11 trailing zeros gives 31. A
// zero mask is caught first because __builtin_ctzl(0) is undefined.
unsigned long ChannelMax(unsigned long mask) { return mask ? mask >> __builtin_ctzl(mask) : 0; }

unsigned Widen(unsigned long pixel, unsigned long mask)
{
    const unsigned long max = ChannelMax(mask);
    if (!max)
        return 0;
    // Adding max / 2 rounds to nearest: level 16 of 31 gives (4080 + 15) / 31 = 132.
    return unsigned((((pixel & mask) >> __builtin_ctzl(mask)) * 255 + max / 2) / max);
}

}  // namespace

uint32_t NearestColour(const Visual *visual, uint32_t rgb)
{
    auto nearest = [](unsigned v, unsigned long mask) {
        const unsigned long max = ChannelMax(mask);
        if (!max)
            return 0u;
        // For a 5-bit channel, 128 becomes level 16 (15.56 rounded), which reads back as 132.
        const unsigned long level = std::lround(double(v) * double(max) / 255.0);
        return unsigned((level * 255 + max / 2) / max);
    };
    return nearest((rgb >> 16) & 0xFF, visual->red_mask) << 16 | nearest((rgb >> 8) & 0xFF, visual->green_mask) << 8 |
           nearest(rgb & 0xFF, visual->blue_mask);
}

std::vector<uint32_t> RootColours(Display *dpy, int x, int y, int width, int height)
{
    std::vector<uint32_t> colours;
    const int screen = DefaultScreen(dpy);
    const Window root = RootWindow(dpy, screen);
    XImage *image = XGetImage(dpy, root, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image)
        return colours;
    XVisualInfo wanted{};
    wanted.visualid = XVisualIDFromVisual(DefaultVisual(dpy, screen));
    int count = 0;
    XVisualInfo *info = XGetVisualInfo(dpy, VisualIDMask, &wanted, &count);
    const bool trueColour = info && (info->c_class == TrueColor || info->c_class == DirectColor);
    if (info)
        XFree(info);
    std::map<unsigned long, uint32_t> cells;
    if (!trueColour) {
        // Using the pixels as map keys means each distinct value is queried once, however often it
        // appears.
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col)
                cells[XGetPixel(image, col, row)] = 0;
        int installed = 0;
        Colormap *maps = XListInstalledColormaps(dpy, root, &installed);
        const Colormap map = installed > 0 ? maps[0] : DefaultColormap(dpy, screen);
        if (maps)
            XFree(maps);
        std::vector<XColor> query;
        for (const auto &cell : cells) {
            XColor c{};
            c.pixel = cell.first;
            query.push_back(c);
        }
        XQueryColors(dpy, map, query.data(), int(query.size()));
        // XColor channels are 16 bits wide, so the high byte is kept.
        for (const XColor &c : query)
            cells[c.pixel] = uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8);
    }
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            const unsigned long p = XGetPixel(image, col, row);
            colours.push_back(trueColour ? Widen(p, image->red_mask) << 16 | Widen(p, image->green_mask) << 8 |
                                               Widen(p, image->blue_mask)
                                         : cells[p]);
        }
    XDestroyImage(image);
    return colours;
}

}  // namespace x11test
