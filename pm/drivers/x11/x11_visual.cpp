// Choosing the visual: 0x00RRGGBB as it is where the server takes that, the
// masks of another true-colour visual, or a colour cube.
#include "x11_visual.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <utility>

namespace x11 {
namespace {

int ChannelBits(unsigned long mask) { return __builtin_popcountl(mask); }

// Fewer than 32 levels in some channel: gradients scaled into it would band.
bool FewColours(const XVisualInfo &v)
{
    return std::min({ChannelBits(v.red_mask), ChannelBits(v.green_mask), ChannelBits(v.blue_mask)}) < 5;
}

void UseVisual(X11Driver &d, const XVisualInfo &v)
{
    d.visual = v.visual;
    d.depth = v.depth;
    d.colormap = v.visual == DefaultVisual(d.dpy, d.screen) ? DefaultColormap(d.dpy, d.screen)
                                                            : XCreateColormap(d.dpy, d.root, v.visual, AllocNone);
}

// A cube of that many levels per channel in the colour map, as shared cells;
// false, with nothing left allocated, when the map has no room.
bool AllocateCube(X11Driver &d, Colormap colormap, int reds, int greens, int blues)
{
    std::vector<unsigned long> pixels;
    for (int r = 0; r < reds; ++r)
        for (int g = 0; g < greens; ++g)
            for (int b = 0; b < blues; ++b) {
                XColor colour{};
                colour.red = uint16_t(ColourCube::LevelValue(r, reds) * 257);
                colour.green = uint16_t(ColourCube::LevelValue(g, greens) * 257);
                colour.blue = uint16_t(ColourCube::LevelValue(b, blues) * 257);
                colour.flags = DoRed | DoGreen | DoBlue;
                if (!XAllocColor(d.dpy, colormap, &colour)) {
                    if (!pixels.empty())
                        XFreeColors(d.dpy, colormap, pixels.data(), int(pixels.size()), 0);
                    return false;
                }
                pixels.push_back(colour.pixel);
            }
    d.colormap = colormap;
    return d.cube.Init(reds, greens, blues, std::move(pixels));
}

// The levels of a small true-colour visual, each combination its bits.
bool MaskCube(X11Driver &d, const XVisualInfo &v)
{
    const unsigned long masks[3] = {v.red_mask, v.green_mask, v.blue_mask};
    int levels[3];
    for (int c = 0; c < 3; ++c)
        levels[c] = int(masks[c] >> __builtin_ctzl(masks[c])) + 1;
    std::vector<unsigned long> pixels;
    for (int r = 0; r < levels[0]; ++r)
        for (int g = 0; g < levels[1]; ++g)
            for (int b = 0; b < levels[2]; ++b)
                pixels.push_back(static_cast<unsigned long>(r) << __builtin_ctzl(masks[0]) |
                                 static_cast<unsigned long>(g) << __builtin_ctzl(masks[1]) |
                                 static_cast<unsigned long>(b) << __builtin_ctzl(masks[2]));
    return d.cube.Init(levels[0], levels[1], levels[2], std::move(pixels));
}

// The 24-bit visual of 0x00RRGGBB masks, if the screen has one; directPixels
// when its pixels are 32 bits wide.
bool UseDirectVisual(X11Driver &d)
{
    XVisualInfo info{};
    if (!XMatchVisualInfo(d.dpy, d.screen, 24, TrueColor, &info) || info.red_mask != 0xFF0000 ||
        info.green_mask != 0xFF00 || info.blue_mask != 0xFF)
        return false;
    UseVisual(d, info);
    int formats = 0;
    XPixmapFormatValues *list = XListPixmapFormats(d.dpy, &formats);
    for (int i = 0; list && i < formats; ++i)
        if (list[i].depth == 24 && list[i].bits_per_pixel == 32)
            d.directPixels = true;
    if (list)
        XFree(list);
    return true;
}

// As many levels as the shared map has room for, green first, down to five a
// channel: fewer show dithered gradients too coarsely. A map of our own always
// has the room, at the price of other windows' colours while ours is installed.
bool UseColourMapCube(X11Driver &d, const XVisualInfo &screenVisual)
{
    UseVisual(d, screenVisual);
    static const int kShapes[][3] = {{6, 6, 6}, {6, 6, 5}, {5, 6, 5}, {5, 5, 5}};
    const Colormap shared = DefaultColormap(d.dpy, d.screen);
    for (const int *shape : kShapes)
        if (AllocateCube(d, shared, shape[0], shape[1], shape[2]))
            return true;
    return screenVisual.c_class == PseudoColor &&
           AllocateCube(d, XCreateColormap(d.dpy, d.root, screenVisual.visual, AllocNone), 6, 6, 6);
}

}  // namespace

// A small true-colour visual beside a colour-map one is passed over: its
// colours would show only while its map is installed, and on a screen of one
// installed map that turns every other window's colours wrong.
bool ChooseVisual(X11Driver &d)
{
    if (UseDirectVisual(d))
        return true;
    XVisualInfo wanted{};
    wanted.screen = d.screen;
    int count = 0;
    XVisualInfo *list = XGetVisualInfo(d.dpy, VisualScreenMask, &wanted, &count);
    const Visual *standard = DefaultVisual(d.dpy, d.screen);
    const XVisualInfo *chosen = nullptr, *screenVisual = nullptr;
    for (int i = 0; i < count; ++i) {
        const XVisualInfo &v = list[i];
        if (v.visual == standard)
            screenVisual = &v;
        // Depth beyond the masks is alpha, for compositing: not for opaque windows.
        if (v.c_class != TrueColor || FewColours(v) ||
            ChannelBits(v.red_mask | v.green_mask | v.blue_mask) != v.depth)
            continue;
        if (!chosen || (chosen->visual != standard && (v.visual == standard || v.depth > chosen->depth)))
            chosen = &v;
    }
    bool usable = false;
    if (chosen) {
        UseVisual(d, *chosen);
        usable = true;
    } else if (screenVisual && screenVisual->c_class == TrueColor) {
        UseVisual(d, *screenVisual);
        usable = MaskCube(d, *screenVisual);
    } else if (screenVisual && (screenVisual->c_class == PseudoColor || screenVisual->c_class == StaticColor)) {
        usable = UseColourMapCube(d, *screenVisual);
    }
    if (list)
        XFree(list);
    return usable;
}

}  // namespace x11
