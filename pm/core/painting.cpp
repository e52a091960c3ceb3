// Update regions, WinBeginPaint/WinEndPaint and window presentation spaces.
#include "layer_state.h"
#include "pm.h"
#include "window.h"
#include "window_graphics.h"

namespace {

// Only the pointer is kept, so the installed table must outlive its use.
const WindowGraphics *installedGraphics = nullptr;

// Opens a presentation space on the top-level window's surface, with ox, oy as the window's place
// in it. clip is in top-level coordinates and is stored under the new handle, which is how
// CloseWindowPs later knows what to mark dirty.
HPS OpenWindowPs(Window *w, const Region &clip)
{
    Window *top = TopLevelOf(w);
    if (!top || !top->top)
        return 0;
    const WindowGraphics &graphics = InstalledWindowGraphics();
    if (!graphics.openWindowPs)
        return 0;
    LONG ox, oy;
    WindowOriginInTopLevel(w, &ox, &oy);
    HPS hps = graphics.openWindowPs(w->handle, top->top->surface, ox, oy, clip);
    if (hps)
        Layer().openPaints[hps] = OpenPaint{w->handle, clip};
    return hps;
}

BOOL CloseWindowPs(HPS hps)
{
    auto it = Layer().openPaints.find(hps);
    if (it == Layer().openPaints.end())
        return FALSE;
    // Looked up by handle because the window may have been destroyed while the space was open; the
    // space is closed all the same. The whole clip counts as dirty, however little was drawn.
    if (Window *w = FindWindow(it->second.window))
        if (Window *top = TopLevelOf(w))
            MarkDirty(top, it->second.region);
    Layer().openPaints.erase(it);
    if (InstalledWindowGraphics().closeWindowPs)
        InstalledWindowGraphics().closeWindowPs(hps);
    return TRUE;
}

}  // namespace

void PmInstallWindowGraphics(const WindowGraphics *graphics) { installedGraphics = graphics; }

const WindowGraphics &InstalledWindowGraphics()
{
    static const WindowGraphics none{};
    return installedGraphics ? *installedGraphics : none;
}

// region is in w's own coordinates and is cut to its rectangle before being added. Each child gets
// the remainder shifted by its position: x from 10 to 30 becomes -10 to 10 for a child at x 20,
// then is cut to that child. An empty remainder ends the recursion.
void InvalidateWindow(Window *w, const Region &region, bool includeChildren)
{
    if (!w || w == DesktopWindow())
        return;
    Region r = region;
    r.IntersectWith(w->Rect());
    if (r.IsEmpty())
        return;
    w->update.Add(r);
    if (!includeChildren)
        return;
    for (Window *c : w->children) {
        Region part = r;
        part.Offset(-c->x, -c->y);
        InvalidateWindow(c, part, true);
    }
}

void InvalidateWholeWindow(Window *w)
{
    if (w)
        InvalidateWindow(w, Region(w->Rect()), true);
}

void MarkDirty(Window *topLevel, const Region &region)
{
    if (topLevel && topLevel->top)
        topLevel->top->dirty.Add(region);
}

HPS APIENTRY WinBeginPaint(HWND hwnd, HPS, PRECTL prclPaint)
{
    Window *w = FindWindow(hwnd);
    if (!w || w == DesktopWindow())
        return 0;
    // Counted even if no space can be opened below; WinDispatchMsg and PaintNow compare this count
    // to tell whether the window answered WM_PAINT.
    Layer().paintsBegun++;
    LONG ox, oy;
    WindowOriginInTopLevel(w, &ox, &oy);
    Region update = w->update;
    // Cleared before any drawing, so whatever is invalidated during the paint survives for the
    // next WM_PAINT.
    w->update.Clear();
    update.Offset(ox, oy);
    Region clip = VisibleRegionInTopLevel(w);
    clip.IntersectWith(update);
    if (prclPaint) {
        if (clip.IsEmpty()) {
            *prclPaint = RECTL{0, 0, 0, 0};
        } else {
            // Back to window coordinates: with ox 100, a clip from 120 to 150 is reported as 20 to
            // 50.
            RECTL b = clip.Bounds();
            *prclPaint = RECTL{b.xLeft - ox, b.yBottom - oy, b.xRight - ox, b.yTop - oy};
        }
    }
    return OpenWindowPs(w, clip);
}

BOOL APIENTRY WinEndPaint(HPS hps) { return CloseWindowPs(hps); }

HPS APIENTRY WinGetPS(HWND hwnd)
{
    Window *w = FindWindow(hwnd);
    if (!w || w == DesktopWindow())
        return 0;
    // Clips to all that is visible and leaves the update region alone, unlike WinBeginPaint.
    return OpenWindowPs(w, VisibleRegionInTopLevel(w));
}

BOOL APIENTRY WinReleasePS(HPS hps) { return CloseWindowPs(hps); }

BOOL APIENTRY WinInvalidateRect(HWND hwnd, const RECTL *prcl, BOOL fIncludeChildren)
{
    Window *w = FindWindow(hwnd ? hwnd : HWND_DESKTOP);
    if (!w)
        return FALSE;
    if (w == DesktopWindow()) {
        for (Window *top : w->children)
            InvalidateWholeWindow(top);
        return TRUE;
    }
    InvalidateWindow(w, Region(prcl ? *prcl : w->Rect()), fIncludeChildren != FALSE);
    return TRUE;
}

BOOL APIENTRY WinValidateRect(HWND hwnd, const RECTL *prcl, BOOL fIncludeChildren)
{
    Window *w = FindWindow(hwnd);
    if (!w)
        return FALSE;
    RECTL rect = prcl ? *prcl : w->Rect();
    w->update.Subtract(rect);
    if (fIncludeChildren)
        for (Window *c : w->children) {
            // The same area in the child's coordinates. A rectangle is passed on even where prcl
            // was null, so a child is validated only where the parent's rectangle covers it.
            RECTL r{rect.xLeft - c->x, rect.yBottom - c->y, rect.xRight - c->x, rect.yTop - c->y};
            WinValidateRect(c->handle, &r, TRUE);
        }
    return TRUE;
}

BOOL APIENTRY WinQueryUpdateRect(HWND hwnd, PRECTL prcl)
{
    Window *w = FindWindow(hwnd);
    if (!w)
        return FALSE;
    if (prcl)
        *prcl = w->update.IsEmpty() ? RECTL{0, 0, 0, 0} : w->update.Bounds();
    return !w->update.IsEmpty();
}

static void PaintNow(Window *w)
{
    if (!w->update.IsEmpty() && IsShownOnScreen(w)) {
        HWND h = w->handle;
        ULONG before = Layer().paintsBegun;
        WinSendMsg(h, WM_PAINT, 0, 0);
        // The procedure may have destroyed the window, so w is fetched again before it is touched.
        if ((w = FindWindow(h)) == nullptr)
            return;
        if (Layer().paintsBegun == before)
            w->update.Clear();
    }
    // Painting a child can create or destroy windows and so change w->children. The loop therefore
    // runs over copied handles and looks each one up just before use.
    std::vector<HWND> children;
    for (Window *c : w->children)
        children.push_back(c->handle);
    for (HWND c : children)
        if (Window *child = FindWindow(c))
            PaintNow(child);
}

BOOL APIENTRY WinUpdateWindow(HWND hwnd)
{
    Window *w = FindWindow(hwnd);
    if (!w)
        return FALSE;
    PaintNow(w);
    FlushDisplay();
    return TRUE;
}
