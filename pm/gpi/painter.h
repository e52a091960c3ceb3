// Drawing for the layer's own windows: shapes, text and icons on a
// presentation space, clipped to it. Coordinates are the presentation space's
// (origin lower-left). This is the only code that uses cairo and pango.
#ifndef PM_PAINTER_H
#define PM_PAINTER_H

#include "pm_types.h"

#include <cstdint>
#include <string>

struct IconImage;
class Surface;
struct PainterContext;

enum TextAlign { TextLeft, TextCentre, TextRight };

class Painter {
public:
    explicit Painter(HPS hps);
    ~Painter();
    Painter(const Painter &) = delete;
    Painter &operator=(const Painter &) = delete;

    void Fill(const RECTL &rect, uint32_t colour);
    // A frame of the given width just inside the rectangle.
    void Frame(const RECTL &rect, uint32_t colour, int width = 1);
    // A raised or sunken edge of the given width just inside the rectangle.
    void Bevel(const RECTL &rect, bool raised, int width = 1);
    // Text vertically centred in the rectangle, in the font of the session's
    // scale; with mnemonic, "~X" underlines X.
    void Text(const RECTL &rect, const std::string &text, uint32_t colour, TextAlign align,
              bool mnemonic = false, bool bold = false);
    void Icon(const RECTL &rect, const IconImage &icon);
    // The round "i" of information message boxes.
    void InformationIcon(const RECTL &rect);

private:
    PainterContext *context_ = nullptr;
};

// Starts setting up fonts and text layout for a screen of the scale factor on
// a thread of the layer's own, once a process; every call here that lays out
// text waits for it.
void StartTextSetup(LONG scale);
// Waits for that thread, if it runs.
void FinishTextSetup();
// The same, only where StartTextSetup has started it.
void FinishStartedTextSetup();
// Whether the thread was started and not yet waited for.
bool TextSetupRunning();

// Text extents in pixels for layout, in the font of the session's scale.
LONG TextWidth(const std::string &text, bool mnemonic = false, bool bold = false);
LONG TextHeight();

bool WriteSurfacePng(const Surface &surface, const char *path);

#endif
