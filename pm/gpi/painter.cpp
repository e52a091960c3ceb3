/*
 * Draws shapes, text and icons through cairo and pango straight into the pixels of a presentation
 * space's target, and measures text for layout. A Painter wraps those pixels once, sets the clip,
 * and keeps both until it is destroyed; with nothing to draw on it has no context, and its drawing
 * methods do nothing. Text passes through one layout builder for measuring and drawing alike, so
 * measured extents match what appears. Fonts, heights and the font map are process-wide and
 * unlocked: a worker thread may fill them first, and the public text functions join it before they
 * touch them.
 */
#include "painter.h"

#include "look.h"
#include "pointer_images.h"
#include "presentation_space.h"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <pthread.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

struct PainterContext {
    // Wraps pixels that belong to the presentation space's target, so they must stay allocated as
    // long as the Painter lives.
    cairo_surface_t *surface;
    cairo_t *cr;
    LONG height;    // of the target, to turn y upwards into rows
    // Added to a presentation space coordinate to get the target's, still with y upwards.
    LONG originX;
    LONG originY;
};

namespace {

// Takes 0x00RRGGBB and ignores the top byte: 0x002050C0 gives red 32/255, green 80/255 and blue
// 192/255.
void SetColour(cairo_t *cr, uint32_t colour)
{
    cairo_set_source_rgb(cr, ((colour >> 16) & 0xff) / 255.0, ((colour >> 8) & 0xff) / 255.0,
                         (colour & 0xff) / 255.0);
}

// Rectangle of PS coordinates in device space (top-down).
void DeviceRect(const PainterContext *c, const RECTL &r, double *x, double *y, double *w, double *h)
{
    *x = r.xLeft + c->originX;
    *y = c->height - (r.yTop + c->originY);
    *w = r.xRight - r.xLeft;
    *h = r.yTop - r.yBottom;
}

// The font at the size of a screen of this scale factor; made once a size and
// kept, like the font map, until the process ends.
PangoFontDescription *Font(LONG scale, bool bold)
{
    // The reference returned by the map stays valid as entries are added, and a new entry starts
    // as null, which marks a font still to be made.
    static auto *fonts = new std::map<std::pair<LONG, bool>, PangoFontDescription *>;
    PangoFontDescription *&font = (*fonts)[{scale, bold}];
    if (!font) {
        font = pango_font_description_from_string("DejaVu Sans");
        // An absolute size is in pixels times PANGO_SCALE, so the resolution pango assumes for the
        // screen does not change it.
        pango_font_description_set_absolute_size(font, double(kFontPixels * scale) * PANGO_SCALE);
        if (bold)
            pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
    }
    return font;
}

// Measuring and drawing both come through here; different hinting in the two would make text wider
// or narrower than the room laid out for it.
void ApplyFontOptions(PangoContext *context)
{
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
}

// Builds the layout; "~X" becomes an underlined X when mnemonic is set, and a
// tab separates a right-aligned accelerator, which callers lay out themselves.
PangoLayout *MakeLayout(cairo_t *cr, LONG scale, const std::string &text, bool mnemonic, bool bold)
{
    PangoLayout *layout = pango_cairo_create_layout(cr);
    ApplyFontOptions(pango_layout_get_context(layout));
    pango_layout_set_font_description(layout, Font(scale, bold));
    if (mnemonic) {
        pango_layout_set_markup_with_accel(layout, "", -1, 0, nullptr);
        // The text is parsed as markup, so a plain "&" or "<" in it must be escaped first, or
        // parsing fails and the text is lost.
        char *escaped = g_markup_escape_text(text.c_str(), -1);
        pango_layout_set_markup_with_accel(layout, escaped, -1, '~', nullptr);
        g_free(escaped);
    } else {
        pango_layout_set_text(layout, text.c_str(), -1);
    }
    return layout;
}

// Layouts need a cairo context even when nothing is drawn; this one-pixel surface serves only to
// measure.
cairo_t *MeasuringContext()
{
    static cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    static cairo_t *cr = cairo_create(surface);
    return cr;
}

// Does not wait for the setup thread, because that thread calls it too; other callers go through
// TextWidth.
LONG MeasureWidth(LONG scale, const std::string &text, bool mnemonic, bool bold)
{
    if (text.empty())
        return 0;
    PangoLayout *layout = MakeLayout(MeasuringContext(), scale, text, mnemonic, bold);
    int w, h;
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    return w;
}

LONG MeasureHeight(LONG scale)
{
    static auto *heights = new std::map<LONG, LONG>;
    LONG &height = (*heights)[scale];
    // Zero means not yet measured at this scale. "Ag" has both a tall letter and a descender,
    // though the result is the height of the layout's line, the same for other text in this font.
    if (!height) {
        PangoLayout *layout = MakeLayout(MeasuringContext(), scale, "Ag", false, false);
        int w, h;
        pango_layout_get_pixel_size(layout, &w, &h);
        g_object_unref(layout);
        height = h;
    }
    return height;
}

// Font configuration, the font map and the first layouts take longer than
// opening the display and making the windows, so a thread of the layer's own
// does them while the program goes on. Whatever reaches pango waits for it
// first, and from then on the calling thread uses the font map it made.
enum class TextSetup { NotStarted, Running, Done };
// Only the program's side reads and writes this, never the setup thread. Done also covers the case
// where no thread ever ran.
TextSetup textSetup = TextSetup::NotStarted;
pthread_t textThread;
PangoFontMap *fontMap = nullptr;

void *SetUpText(void *scale)
{
    fontMap = pango_cairo_font_map_new();
    // The default font map is per thread: this one is the thread's own until
    // the waiting thread takes it over.
    pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(fontMap));
    // Calls the Measure functions directly: TextHeight and TextWidth would make the thread wait
    // for itself. The results matter less than the fonts and cached height they leave behind,
    // regular first and then bold.
    MeasureHeight(LONG(reinterpret_cast<intptr_t>(scale)));
    MeasureWidth(LONG(reinterpret_cast<intptr_t>(scale)), "Ag", false, true);
    return nullptr;
}

// After the join the thread's writes are visible here and the maps have one user again. Called
// before any start, it just marks setup Done, so a later StartTextSetup does nothing and pango
// sets itself up on first use.
void WaitForText()
{
    if (textSetup == TextSetup::Running) {
        pthread_join(textThread, nullptr);
        pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(fontMap));
    }
    textSetup = TextSetup::Done;
}

}  // namespace

void StartTextSetup(LONG scale)
{
    if (textSetup != TextSetup::NotStarted)
        return;
    // A child forked meanwhile would wait for a thread it does not have.
    static bool forkHandled = pthread_atfork(
        [] {
            // Runs in the parent just before the fork, so the child inherits finished fonts and
            // the state Done.
            if (textSetup == TextSetup::Running)
                WaitForText();
        },
        nullptr, nullptr) == 0;
    // If the handler or the thread cannot be had, the state stays NotStarted and the first text
    // call does the work itself.
    if (forkHandled && pthread_create(&textThread, nullptr, SetUpText, reinterpret_cast<void *>(intptr_t(scale))) == 0)
        textSetup = TextSetup::Running;
}

void FinishTextSetup() { WaitForText(); }

bool TextSetupRunning() { return textSetup == TextSetup::Running; }

// Unlike FinishTextSetup, leaves NotStarted as it is, so setup can still be started later.
void FinishStartedTextSetup()
{
    if (textSetup == TextSetup::Running)
        WaitForText();
}

Painter::Painter(HPS hps)
{
    // PixelsForDrawing also brings a bitmap's pixels up to date, so drawing lands on what the
    // bitmap shows.
    PresentationSpace *ps = FindPresentationSpace(hps);
    Surface *target = ps ? ps->PixelsForDrawing() : nullptr;
    if (!target || target->IsEmpty() || ps->clip.IsEmpty())
        return;
    cairo_surface_t *surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char *>(target->Data()), CAIRO_FORMAT_RGB24, target->Width(),
        target->Height(), target->Stride());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    cairo_t *cr = cairo_create(surface);
    // Clip rectangles are already in target coordinates, so only y is turned and no origin is
    // added: with a height of 100, a yTop of 30 becomes row 70. Together they form one path, and
    // the clip is their union.
    for (const RECTL &r : ps->clip.Rects())
        cairo_rectangle(cr, r.xLeft, target->Height() - r.yTop, r.xRight - r.xLeft, r.yTop - r.yBottom);
    cairo_clip(cr);
    context_ = new PainterContext{surface, cr, target->Height(), ps->originX, ps->originY};
}

Painter::~Painter()
{
    if (!context_)
        return;
    cairo_destroy(context_->cr);
    // Finishes pending drawing into the pixels before anyone else reads them.
    cairo_surface_flush(context_->surface);
    cairo_surface_destroy(context_->surface);
    delete context_;
}

void Painter::Fill(const RECTL &rect, uint32_t colour)
{
    if (!context_)
        return;
    double x, y, w, h;
    DeviceRect(context_, rect, &x, &y, &w, &h);
    // Empty and inverted rectangles draw nothing; cairo would otherwise fill a negative size as a
    // mirrored rectangle.
    if (w <= 0 || h <= 0)
        return;
    SetColour(context_->cr, colour);
    cairo_rectangle(context_->cr, x, y, w, h);
    cairo_fill(context_->cr);
}

void Painter::Frame(const RECTL &r, uint32_t colour, int width)
{
    Fill(RECTL{r.xLeft, r.yTop - width, r.xRight, r.yTop}, colour);
    Fill(RECTL{r.xLeft, r.yBottom, r.xRight, r.yBottom + width}, colour);
    Fill(RECTL{r.xLeft, r.yBottom, r.xLeft + width, r.yTop}, colour);
    Fill(RECTL{r.xRight - width, r.yBottom, r.xRight, r.yTop}, colour);
}

void Painter::Bevel(const RECTL &r, bool raised, int width)
{
    uint32_t light = raised ? kLightEdge : kDarkEdge;
    uint32_t dark = raised ? kDarkEdge : kLightEdge;
    // Each pass draws a ring one pixel wide, one pixel further in, and stops once the rectangle is
    // used up: a height of 4 allows two rings. The bottom and right edges come last, so their
    // colour takes the shared top-right and bottom-left corners.
    for (int i = 0; i < width; ++i) {
        RECTL e{r.xLeft + i, r.yBottom + i, r.xRight - i, r.yTop - i};
        if (e.xRight <= e.xLeft || e.yTop <= e.yBottom)
            return;
        Fill(RECTL{e.xLeft, e.yTop - 1, e.xRight, e.yTop}, light);
        Fill(RECTL{e.xLeft, e.yBottom, e.xLeft + 1, e.yTop}, light);
        Fill(RECTL{e.xLeft, e.yBottom, e.xRight, e.yBottom + 1}, dark);
        Fill(RECTL{e.xRight - 1, e.yBottom, e.xRight, e.yTop}, dark);
    }
}

void Painter::Text(const RECTL &rect, const std::string &text, uint32_t colour, TextAlign align,
                   bool mnemonic, bool bold)
{
    if (!context_ || text.empty())
        return;
    double x, y, w, h;
    DeviceRect(context_, rect, &x, &y, &w, &h);
    if (w <= 0 || h <= 0)
        return;
    WaitForText();
    cairo_t *cr = context_->cr;
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    PangoLayout *layout = MakeLayout(cr, LookScale(), text, mnemonic, bold);
    int tw, th;
    pango_layout_get_pixel_size(layout, &tw, &th);
    double tx = align == TextLeft ? x : align == TextCentre ? x + (w - tw) / 2 : x + w - tw;
    // Centred text too wide for the rectangle starts at its left edge, so the clip cuts off the
    // end and not the beginning.
    if (align == TextCentre && tw > w)
        tx = x;
    double ty = y + (h - th) / 2;
    SetColour(cr, colour);
    // Whole pixels keep the glyphs as sharp as the hinting made them.
    cairo_move_to(cr, int(tx), int(ty));
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_restore(cr);
}

void Painter::Icon(const RECTL &rect, const IconImage &icon)
{
    if (!context_ || icon.width <= 0 || icon.height <= 0)
        return;
    double x, y, w, h;
    DeviceRect(context_, rect, &x, &y, &w, &h);
    if (w <= 0 || h <= 0)
        return;
    // Premultiply for cairo's ARGB32.
    std::vector<uint32_t> pixels(icon.pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        uint32_t p = icon.pixels[i];
        uint32_t a = p >> 24;
        // Adding 127 rounds to the nearest value: a component of 200 at alpha 128 gives 25727 /
        // 255 = 100.
        auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
        pixels[i] = (a << 24) | (mul((p >> 16) & 0xff) << 16) | (mul((p >> 8) & 0xff) << 8) | mul(p & 0xff);
    }
    // The surface uses the vector's memory without copying it, so pixels must outlive the painting
    // below.
    cairo_surface_t *image = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char *>(pixels.data()), CAIRO_FORMAT_ARGB32, icon.width, icon.height,
        int(icon.width) * 4);
    cairo_t *cr = context_->cr;
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, w / icon.width, h / icon.height);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(image);
}

void Painter::InformationIcon(const RECTL &rect)
{
    if (!context_)
        return;
    double x, y, w, h;
    DeviceRect(context_, rect, &x, &y, &w, &h);
    cairo_t *cr = context_->cr;
    // The outline straddles the circle's path, so the radius gives up a scaled pixel to keep it
    // inside the rectangle.
    double r = (w < h ? w : h) / 2 - Scaled(1);
    double cx = x + w / 2, cy = y + h / 2;
    cairo_save(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * G_PI);
    SetColour(cr, 0x002050C0);
    // Keeps the circle's path for the stroke that follows.
    cairo_fill_preserve(cr);
    SetColour(cr, 0x00102060);
    cairo_set_line_width(cr, double(Scaled(1)));
    cairo_stroke(cr);
    SetColour(cr, 0x00FFFFFF);
    // Sizes follow the radius: at 10, the dot has radius 1.4 and sits 5 above the centre, and the
    // stem is 2.4 wide, from 2.2 above to 5.3 below.
    cairo_arc(cr, cx, cy - r * 0.5, r * 0.14, 0, 2 * G_PI);
    cairo_fill(cr);
    cairo_rectangle(cr, cx - r * 0.12, cy - r * 0.22, r * 0.24, r * 0.75);
    cairo_fill(cr);
    cairo_restore(cr);
}

LONG TextWidth(const std::string &text, bool mnemonic, bool bold)
{
    WaitForText();
    return MeasureWidth(LookScale(), text, mnemonic, bold);
}

LONG TextHeight()
{
    WaitForText();
    return MeasureHeight(LookScale());
}

bool WriteSurfacePng(const Surface &surface, const char *path)
{
    if (surface.IsEmpty())
        return false;
    // cairo takes only writable memory, hence the cast; writing the PNG just reads the pixels.
    cairo_surface_t *s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char *>(const_cast<uint32_t *>(surface.Data())), CAIRO_FORMAT_RGB24,
        surface.Width(), surface.Height(), surface.Stride());
    bool ok = cairo_surface_write_to_png(s, path) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}
