// Scroll bars: two arrows, the trough and a slider whose size shows the visible
// part. Clicks are reported to the owner as WM_VSCROLL or WM_HSCROLL.
#include "control_pointer.h"
#include "controls.h"
#include "look.h"
#include "painter.h"
#include "pm.h"
#include "window.h"

#include <algorithm>
#include <cstdint>

namespace {

// Clicks do not change position here: they are only reported, and the slider moves when SBM_SETPOS
// or SBM_SETSCROLLBAR comes back. With total at 0 the slider fills the trough.
struct ScrollBarState : ControlState {
    SHORT position = 0;
    SHORT first = 0;
    SHORT last = 0;
    USHORT visible = 0;
    USHORT total = 0;
};

bool Vertical(const Window *w) { return (w->style & SBS_VERT) != 0; }

// Length of the bar along its direction, and of each arrow.
void Metrics(const Window *w, LONG *length, LONG *arrow)
{
    *length = Vertical(w) ? w->cy : w->cx;
    // Arrows are square unless the bar is too short for two: 16 across and 20 long gives arrows of
    // 10 and no trough.
    LONG across = Vertical(w) ? w->cx : w->cy;
    *arrow = std::min(across, *length / 2);
}

// Slider start and end along the bar, measured from the top (vertical) or left.
void Slider(const Window *w, const ScrollBarState *s, LONG *start, LONG *end)
{
    LONG length, arrow;
    Metrics(w, &length, &arrow);
    // The sums are done in 64 bits so that multiplying by visible or position cannot overflow a
    // 32-bit LONG.
    const int64_t trough = std::max<LONG>(0, length - 2 * arrow);
    const int64_t range = int64_t(s->last) - s->first;
    // At least 8 pixels, but never more than the trough, however short it is.
    int64_t size = s->total > 0 ? std::min(std::max<int64_t>(trough * s->visible / s->total, 8), trough) : trough;
    // Example: length 200 and arrows of 16 leave a trough of 168. With visible 10 of total 40 the
    // size is 42; position 15 in 0 to 30 gives offset 126 * 15 / 30 = 63, so the slider runs from
    // 79 to 121.
    int64_t offset = range > 0 ? (trough - size) * (int64_t(s->position) - s->first) / range : 0;
    // Positions are stored unchecked, so one outside first to last is held at the trough's end
    // here.
    offset = std::min(std::max<int64_t>(offset, 0), trough - size);
    *start = arrow + LONG(offset);
    *end = *start + LONG(size);
}

// Turns distances from the top into coordinates that grow upwards: in a vertical bar 200 high, 0
// to 16 becomes y 184 to 200.
RECTL Along(const Window *w, LONG from, LONG to)
{
    if (Vertical(w))
        return RECTL{0, w->cy - to, w->cx, w->cy - from};
    return RECTL{from, 0, to, w->cy};
}

void Paint(HWND hwnd, Window *w, ScrollBarState *s)
{
    HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    {
        Painter painter(hps);
        LONG length, arrow, start, end;
        Metrics(w, &length, &arrow);
        // The whole bar gets the trough colour first; arrows and slider are painted over it.
        painter.Fill(w->Rect(), kDarkEdge);
        RECTL a1 = Along(w, 0, arrow), a2 = Along(w, length - arrow, length);
        for (const RECTL &a : {a1, a2}) {
            painter.Fill(a, kFaceColour);
            painter.Bevel(a, true, 1);
        }
        painter.Text(a1, Vertical(w) ? "\u25B2" : "\u25C0", kTextColour, TextCentre);
        painter.Text(a2, Vertical(w) ? "\u25BC" : "\u25B6", kTextColour, TextCentre);
        // With an empty range there is nothing to scroll, so the trough stays bare.
        if (s->last > s->first) {
            Slider(w, s, &start, &end);
            RECTL slider = Along(w, start, end);
            painter.Fill(slider, kFaceColour);
            painter.Bevel(slider, true, 1);
        }
    }
    WinEndPaint(hps);
}

// Posted, not sent, so the owner acts on it later. The position half of mp2 is 0, so the owner
// must work out the new position itself.
void Notify(Window *w, USHORT command)
{
    HWND owner = w->owner ? w->owner->handle : 0;
    WinPostMsg(owner, Vertical(w) ? WM_VSCROLL : WM_HSCROLL, MPFROMSHORT(w->id), MPFROM2SHORT(0, command));
}

}  // namespace

MRESULT EXPENTRY ScrollBarWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window *w = FindWindow(hwnd);
    if (!w)
        return 0;
    auto *s = EnsureControl<ScrollBarState>(w);
    switch (msg) {
    case WM_PAINT:
        Paint(hwnd, w, s);
        return 0;
    case SBM_SETSCROLLBAR:
        // The cast restores the sign: 0xFFFF is stored as -1.
        s->position = SHORT(SHORT1FROMMP(mp1));
        s->first = SHORT(SHORT1FROMMP(mp2));
        s->last = SHORT(SHORT2FROMMP(mp2));
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return MRFROMLONG(TRUE);
    case SBM_SETPOS:
        s->position = SHORT(SHORT1FROMMP(mp1));
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return MRFROMLONG(TRUE);
    case SBM_QUERYPOS:
        return MRFROMSHORT(s->position);
    case SBM_QUERYRANGE:
        return MRFROM2SHORT(s->first, s->last);
    case SBM_SETTHUMBSIZE:
        s->visible = SHORT1FROMMP(mp1);
        s->total = SHORT2FROMMP(mp1);
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return MRFROMLONG(TRUE);
    case WM_BUTTON1DOWN: {
        const POINTL at = PointerOf(mp1);
        // Flipped to count from the top, as Slider does: in a bar 200 high, y = 199 becomes 0.
        LONG along = Vertical(w) ? w->cy - 1 - at.y : at.x;
        LONG length, arrow, start, end;
        Metrics(w, &length, &arrow);
        Slider(w, s, &start, &end);
        // The arrows are tested before the trough. A click on the slider itself matches no branch
        // and posts nothing.
        if (along < arrow)
            Notify(w, SB_LINEUP);
        else if (along >= length - arrow)
            Notify(w, SB_LINEDOWN);
        else if (along < start)
            Notify(w, SB_PAGEUP);
        else if (along >= end)
            Notify(w, SB_PAGEDOWN);
        return MRFROMLONG(TRUE);
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
