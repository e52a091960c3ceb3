/*
 * Turns window handles into records and answers questions of position, visibility and hit testing
 * by walking the parent and children links. The desktop is a static record outside the handle
 * table, and the upward walks end at its address. Each window's x and y are relative to its
 * parent, so a position in another space is a sum along the parent chain. A destroyed window
 * leaves the table first and waits in a list until that list is emptied.
 */
#include "window.h"

#include "handle_table.h"
#include "layer_state.h"

namespace {

HandleTable<Window> &Windows()
{
    static HandleTable<Window> table(0x10000001);
    return table;
}

Window &Desktop()
{
    static Window desktop;
    desktop.handle = HWND_DESKTOP;
    desktop.style = WS_VISIBLE;
    desktop.cx = Layer().screenCx;
    desktop.cy = Layer().screenCy;
    return desktop;
}

// Right and top edges are outside: x = 10 with cx = 5 covers 10 to 14, so adjoining windows never
// both claim a point.
bool Contains(const Window *w, LONG x, LONG y)
{
    return x >= w->x && x < w->x + w->cx && y >= w->y && y < w->y + w->cy;
}

std::vector<Window *> &Graveyard()
{
    static std::vector<Window *> graveyard;
    return graveyard;
}

}  // namespace

void KeepUntilBurial(Window *w) { Graveyard().push_back(w); }

void BuryDestroyedWindows()
{
    std::vector<Window *> dead;
    // Taking the list first means a record queued by a destructor lands in the fresh list and does
    // not disturb this loop.
    dead.swap(Graveyard());
    for (Window *w : dead)
        delete w;
}

Window *FindWindow(HWND hwnd)
{
    if (hwnd == HWND_DESKTOP)
        return &Desktop();
    Window *w = Windows().Find(hwnd);
    return w && !w->destroyed ? w : nullptr;
}

Window *DesktopWindow() { return &Desktop(); }

HWND AddWindowHandle(Window *window) { return Windows().Add(window); }

void RemoveWindowHandle(HWND hwnd) { Windows().Remove(hwnd); }

bool IsTopLevel(const Window *w) { return w && w->parent == &Desktop(); }

Window *TopLevelOf(Window *w)
{
    while (w && w->parent && w->parent != &Desktop())
        w = w->parent;
    // Null for the desktop itself and for a window whose chain ends at another root.
    return w && w->parent == &Desktop() ? w : nullptr;
}

bool IsShownOnScreen(const Window *w)
{
    for (; w && w != &Desktop(); w = w->parent)
        if (!w->IsVisible())
            return false;
    return w == &Desktop();
}

bool IsEnabledForInput(const Window *w)
{
    for (; w && w != &Desktop(); w = w->parent)
        if (w->style & WS_DISABLED)
            return false;
    return true;
}

void WindowOriginInTopLevel(const Window *w, LONG *x, LONG *y)
{
    *x = 0;
    *y = 0;
    for (; w && w->parent && w->parent != &Desktop(); w = w->parent) {
        *x += w->x;
        *y += w->y;
    }
}

void WindowOriginOnDesktop(const Window *w, LONG *x, LONG *y)
{
    *x = 0;
    *y = 0;
    for (; w && w != &Desktop(); w = w->parent) {
        *x += w->x;
        *y += w->y;
    }
}

// A 50 by 50 child at (10, 10) in a 100 by 40 top-level starts as (10, 10)-(60, 60) and is cut to
// (10, 10)-(60, 40). IsShownOnScreen has proved that the chain reaches the desktop, so the climb
// ends.
Region VisibleRegionInTopLevel(const Window *w)
{
    if (!w || w == &Desktop() || !IsShownOnScreen(w))
        return Region();
    LONG ox, oy;
    WindowOriginInTopLevel(w, &ox, &oy);
    Region region(RECTL{ox, oy, ox + w->cx, oy + w->cy});
    const Window *child = w;
    LONG childX = ox, childY = oy;
    while (!IsTopLevel(child)) {
        const Window *parent = child->parent;
        LONG px = childX - child->x, py = childY - child->y;
        region.IntersectWith(RECTL{px, py, px + parent->cx, py + parent->cy});
        // Children run front to back, so just those listed before this one can cover it.
        for (const Window *sibling : parent->children) {
            if (sibling == child)
                break;
            if (sibling->IsVisible())
                region.Subtract(RECTL{px + sibling->x, py + sibling->y,
                                      px + sibling->x + sibling->cx, py + sibling->y + sibling->cy});
        }
        child = parent;
        childX = px;
        childY = py;
    }
    region.IntersectWith(RECTL{0, 0, child->cx, child->cy});
    for (const Window *c : w->children)
        if (c->IsVisible())
            region.Subtract(RECTL{ox + c->x, oy + c->y, ox + c->x + c->cx, oy + c->y + c->cy});
    return region;
}

// The first hit is the topmost. Going deeper, the point is rebased: (25, 25) in a child at (20,
// 10) becomes (5, 15).
Window *ChildAtPoint(Window *parent, LONG x, LONG y, bool deepest)
{
    Window *found = nullptr;
    for (;;) {
        Window *hit = nullptr;
        for (Window *c : parent->children)
            if (c->IsVisible() && Contains(c, x, y)) {
                hit = c;
                break;
            }
        if (!hit || !deepest)
            return hit ? hit : found;
        found = hit;
        x -= hit->x;
        y -= hit->y;
        parent = hit;
    }
}

Window *WindowAtDesktopPoint(LONG x, LONG y) { return ChildAtPoint(&Desktop(), x, y, true); }

Window *ChildWithId(const Window *parent, ULONG id)
{
    if (!parent)
        return nullptr;
    for (Window *c : parent->children)
        if (c->id == id && !c->destroyed)
            return c;
    return nullptr;
}
