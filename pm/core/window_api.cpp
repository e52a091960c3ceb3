// Creating, destroying, placing and querying windows.
#include "layer_state.h"
#include "pm.h"
#include "window.h"

#include <algorithm>
#include <cstring>

namespace {

// A second root, apart from the desktop. Windows below it never count as shown on screen, since
// their parent chain does not reach the desktop, and they get no TopLevelState.
Window &ObjectRoot()
{
    static Window root;
    root.handle = HWND_OBJECT;
    return root;
}

Window *ResolveParent(HWND hwnd)
{
    if (hwnd == HWND_OBJECT)
        return &ObjectRoot();
    return FindWindow(hwnd);
}

// Leaves w->parent set, so that Reorder can link the window again under the same parent.
void Unlink(Window *w)
{
    if (!w->parent)
        return;
    auto &siblings = w->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
}

// Expects w->parent to be set and w not to be in the list yet. With children A, B, C, linking
// behind A gives A, w, B, C. A handle that matches no sibling puts the window on top, as HWND_TOP
// does.
void LinkBehind(Window *w, HWND behind)
{
    auto &siblings = w->parent->children;
    if (behind == HWND_BOTTOM) {
        siblings.push_back(w);
        return;
    }
    if (behind != HWND_TOP) {
        for (auto it = siblings.begin(); it != siblings.end(); ++it)
            if ((*it)->handle == behind) {
                siblings.insert(it + 1, w);
                return;
            }
    }
    siblings.insert(siblings.begin(), w);
}

RECTL RectInParent(const Window *w) { return RECTL{w->x, w->y, w->x + w->cx, w->y + w->cy}; }

// Invalidates the parent's pixels (and its children's) over a rectangle of the
// parent's coordinates, as when a child moves away from there.
void ExposeInParent(Window *parent, const RECTL &rect)
{
    if (!parent || parent == DesktopWindow() || Region::IsEmptyRect(rect))
        return;
    InvalidateWindow(parent, Region(rect), true);
}

// Creates the surface once and afterwards resizes that same object, so presentation spaces open on
// it stay usable. Does nothing for a window without a TopLevelState, and passes negative sizes on
// as 0.
void AllocateSurface(Window *w)
{
    if (!w->top)
        return;
    const WindowGraphics &graphics = InstalledWindowGraphics();
    if (!w->top->surface && graphics.createSurface)
        w->top->surface = graphics.createSurface();
    if (w->top->surface && graphics.sizeSurface)
        graphics.sizeSurface(w->top->surface, std::max<LONG>(w->cx, 0), std::max<LONG>(w->cy, 0));
    // The old dirty region described pixels that the resize has replaced.
    w->top->dirty.Clear();
}

// Destroys children before their parent, so a window gets WM_DESTROY when the windows below it
// have already had theirs.
void DestroyTree(Window *w)
{
    // A copy, because each child removes itself from the parent's list while this loop runs.
    std::vector<Window *> children = w->children;
    for (Window *c : children)
        DestroyTree(c);
    HWND handle = w->handle;
    // Sent while the handle still resolves, so the window procedure can query its own window one
    // last time.
    WinSendMsg(handle, WM_DESTROY, 0, 0);
    // From here FindWindow returns null for this handle, even before it leaves the table.
    w->destroyed = true;
    ForgetWindowInput(w);
    if (w->top)
        DriverDestroyWindow(w);
    Unlink(w);
    w->parent = nullptr;
    RemoveWindowHandle(handle);
    KeepUntilBurial(w);
}

}  // namespace

// Runs when the record is deleted at burial, so the surface outlives WM_DESTROY and the removal of
// the handle.
TopLevelState::~TopLevelState()
{
    if (surface && InstalledWindowGraphics().destroySurface)
        InstalledWindowGraphics().destroySurface(surface);
}

// Builds the record, links it into the tree and then lets the window procedure see it through
// WM_CREATE and WM_SIZE. Either message may destroy the window, so the record is looked up again
// by handle after each. An unknown parent or class gives 0 before anything is allocated.
HWND APIENTRY WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x,
                              LONG y, LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind,
                              ULONG id, PVOID pCtlData, PVOID pPresParams)
{
    if (!LayerInitialised())
        return 0;
    Window *parent = ResolveParent(hwndParent);
    const WindowClass *cls = FindWindowClass(pszClass);
    if (!parent || !cls)
        return 0;
    Window *w = new (std::nothrow) Window;
    if (!w)
        return 0;
    w->windowClass = cls;
    w->proc = cls->proc;
    w->parent = parent;
    w->owner = FindWindow(hwndOwner);
    // Just these class bits pass to the window; other class styles, such as CS_SIZEREDRAW, are
    // read from the class when needed.
    w->style = flStyle | (cls->style & (CS_CLIPCHILDREN | CS_CLIPSIBLINGS | CS_PARENTCLIP | CS_SAVEBITS | CS_SYNCPAINT));
    w->id = id;
    w->x = x;
    w->y = y;
    w->cx = cx;
    w->cy = cy;
    w->text = pszName ? pszName : "";
    // The size fixed here is the bound that the indexed query and set calls check against.
    w->words.assign(cls->cbWindowData, 0);
    // The handle must exist before WM_CREATE, because messages are sent by handle.
    w->handle = AddWindowHandle(w);
    LinkBehind(w, hwndInsertBehind);
    if (parent == DesktopWindow()) {
        w->top = std::make_unique<TopLevelState>();
        AllocateSurface(w);
    }

    CREATESTRUCT create{};
    create.pPresParams = pPresParams;
    create.pCtlData = pCtlData;
    create.id = id;
    create.hwndInsertBehind = hwndInsertBehind;
    create.hwndOwner = hwndOwner;
    create.cx = cx;
    create.cy = cy;
    create.x = x;
    create.y = y;
    create.flStyle = flStyle;
    create.pszText = const_cast<PSZ>(w->text.c_str());
    create.pszClass = const_cast<PSZ>(pszClass);
    create.hwndParent = hwndParent;
    HWND handle = w->handle;
    // A nonzero answer refuses the creation. The window is then taken down the normal way, so it
    // also receives WM_DESTROY.
    if (WinSendMsg(handle, WM_CREATE, MPFROMP(pCtlData), MPFROMP(&create))) {
        WinDestroyWindow(handle);
        return 0;
    }
    if (!(w = FindWindow(handle)))
        return 0;
    // The old size is reported as 0 by 0. A window with an empty side gets no WM_SIZE here.
    if (w->cx > 0 && w->cy > 0)
        WinSendMsg(handle, WM_SIZE, MPFROM2SHORT(0, 0), MPFROM2SHORT(w->cx, w->cy));
    if ((w = FindWindow(handle)) && w->IsVisible()) {
        if (w->top)
            DriverShow(w, true);
        InvalidateWholeWindow(w);
    }
    return handle;
}

BOOL APIENTRY WinDestroyWindow(HWND hwnd)
{
    Window *w = FindWindow(hwnd);
    if (!w || w == DesktopWindow())
        return FALSE;
    // Parent, rectangle and visibility are read now because DestroyTree clears the parent link.
    // The exposure comes afterwards, when the window no longer covers its parent.
    Window *parent = w->parent;
    RECTL rect = RectInParent(w);
    bool wasVisible = w->IsVisible();
    DestroyTree(w);
    if (wasVisible)
        ExposeInParent(parent, rect);
    return TRUE;
}

BOOL APIENTRY WinIsWindow(HAB, HWND hwnd) { return FindWindow(hwnd) && hwnd != HWND_DESKTOP; }

// An unknown handle gives a null record, which IsShownOnScreen reports as not shown.
BOOL APIENTRY WinIsWindowVisible(HWND hwnd) { return IsShownOnScreen(FindWindow(hwnd)); }

// Looks at the window's own style bit alone, whereas IsEnabledForInput also checks the ancestors.
BOOL APIENTRY WinIsWindowEnabled(HWND hwnd)
{
    Window *w = FindWindow(hwnd);
    return w && !(w->style & WS_DISABLED);
}

BOOL APIENTRY WinEnableWindow(HWND hwnd, BOOL fEnable)
{
    Window *w = FindWindow(hwnd);
    if (!w)
        return FALSE;
    bool wasEnabled = !(w->style & WS_DISABLED);
    if (fEnable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    // Sent just when the state really changes, and after the style is updated, so the handler
    // already sees the new state.
    if (wasEnabled != bool(fEnable))
        WinSendMsg(hwnd, WM_ENABLE, MPFROMSHORT(fEnable ? TRUE : FALSE), 0);
    return TRUE;
}

// The zeros for position, size and order are ignored, since neither SWP_MOVE, SWP_SIZE nor
// SWP_ZORDER is passed.
BOOL APIENTRY WinShowWindow(HWND hwnd, BOOL fShow)
{
    return WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, fShow ? SWP_SHOW : SWP_HIDE);
}

HWND APIENTRY WinQueryWindow(HWND hwnd, LONG cmd)
{
    Window *w = FindWindow(hwnd);
    if (!w)
        return 0;
    // Siblings run front to back, so offset 1 is the window just behind and -1 the one just in
    // front. Stepping off either end gives 0, as does a window without a parent.
    auto siblingAt = [&](long offset) -> HWND {
        if (!w->parent)
            return 0;
        auto &s = w->parent->children;
        auto it = std::find(s.begin(), s.end(), w);
        long index = long(it - s.begin()) + offset;
        return index >= 0 && index < long(s.size()) ? s[size_t(index)]->handle : 0;
    };
    switch (cmd) {
    case QW_PARENT:
        return w->parent ? w->parent->handle : 0;
    case QW_OWNER:
        return w->owner ? w->owner->handle : 0;
    case QW_NEXT:
        return siblingAt(1);
    case QW_PREV:
        return siblingAt(-1);
    case QW_TOP:
        return w->children.empty() ? 0 : w->children.front()->handle;
    case QW_BOTTOM:
        return w->children.empty() ? 0 : w->children.back()->handle;
    // Climbs from the owner to the ancestor that shares this window's parent. For a top-level
    // dialog owned by a button inside a frame, the button's parent is the frame, whose parent is
    // the desktop like the dialog's, so the frame is returned.
    case QW_FRAMEOWNER: {
        Window *owner = w->owner;
        while (owner && owner->parent && owner->parent != w->parent)
            owner = owner->parent;
        return owner ? owner->handle : 0;
    }
    default:
        return 0;
    }
}

HWND APIENTRY WinWindowFromID(HWND hwndParent, ULONG id)
{
    Window *c = ChildWithId(FindWindow(hwndParent), id);
    return c ? c->handle : 0;
}

namespace {

// A placement in progress: the window as it was, and what has changed since.
struct Placement {
    HWND hwnd;
    HWND insertBehind;
    ULONG fl;
    Window *parent;
    RECTL oldRect;   // in the parent
    LONG oldCx, oldCy;
    bool wasVisible;
    bool sized = false;
    bool moved = false;
    bool reordered = false;
    bool shown = false;
    bool hidden = false;
};

Window *WindowToPlace(HWND hwnd)
{
    Window *w = FindWindow(hwnd);
    return w && w != DesktopWindow() ? w : nullptr;
}

Placement StartPlacement(Window *w, HWND insertBehind, ULONG fl)
{
    // Must be taken before MoveAndSize, since later steps find out what changed by comparing with
    // it.
    const RECTL oldRect = RectInParent(w);
    return Placement{w->handle, insertBehind, fl, w->parent, oldRect, w->cx, w->cy, w->IsVisible()};
}

// The flags come from the values, not from the request: SWP_SIZE with the size the window already
// has leaves sized false, and so causes no WM_SIZE and no new surface.
void MoveAndSize(Window *w, LONG x, LONG y, LONG cx, LONG cy, Placement &p)
{
    if (p.fl & SWP_SIZE) {
        w->cx = cx;
        w->cy = cy;
    }
    if (p.fl & SWP_MOVE) {
        w->x = x;
        w->y = y;
    }
    p.sized = w->cx != p.oldCx || w->cy != p.oldCy;
    p.moved = w->x != p.oldRect.xLeft || w->y != p.oldRect.yBottom;
}

// Compares the index before and after relinking. In A, B, C, raising C takes it from 2 to 0 and
// counts as reordered; raising A leaves it at 0 and does not. An insertBehind of 0 means the top.
void Reorder(Window *w, Placement &p)
{
    if (!(p.fl & SWP_ZORDER) || !p.parent)
        return;
    auto &s = p.parent->children;
    size_t before = size_t(std::find(s.begin(), s.end(), w) - s.begin());
    Unlink(w);
    LinkBehind(w, p.insertBehind ? p.insertBehind : HWND_TOP);
    p.reordered = size_t(std::find(s.begin(), s.end(), w) - s.begin()) != before;
}

// SWP_HIDE is applied last and wins when both flags are given. shown and hidden record
// transitions, so showing a visible window sets neither.
void ShowOrHide(Window *w, Placement &p)
{
    if (p.fl & SWP_SHOW)
        w->style |= WS_VISIBLE;
    if (p.fl & SWP_HIDE)
        w->style &= ~WS_VISIBLE;
    p.shown = !p.wasVisible && w->IsVisible();
    p.hidden = p.wasVisible && !w->IsVisible();
}

// A top-level window gets a surface of its new size before it hears of it.
void ResizeTopLevel(Window *w, const Placement &p)
{
    if (!w->top)
        return;
    if (p.sized) {
        AllocateSurface(w);
        // The resized surface has no drawn pixels, so everything must be painted again. A move
        // alone keeps the pixels and just tells the driver.
        InvalidateWholeWindow(w);
    }
    if (p.sized || p.moved)
        DriverSetRect(w);
}

void ShowTopLevel(Window *w, const Placement &p)
{
    if (p.shown) {
        DriverShow(w, true);
        InvalidateWholeWindow(w);
    } else if (p.hidden) {
        DriverShow(w, false);
        if (Layer().active == p.hwnd)
            Layer().active = 0;
    }
    // The driver is asked to raise the window just when it goes to the top; a place behind some
    // sibling changes the layer's own list alone.
    if ((p.fl & SWP_ZORDER) && w->IsVisible() && (p.insertBehind == HWND_TOP || p.insertBehind == 0))
        DriverRaise(w, (p.fl & SWP_ACTIVATE) != 0);
}

// A child repaints what it left of its parent and what of itself is new.
void RepaintChild(Window *w, const Placement &p)
{
    const RECTL newRect = RectInParent(w);
    if (p.wasVisible && (p.hidden || p.moved || p.sized)) {
        // A 100 by 100 child moved from x = 0 to x = 20 vacates the strip from 0 to 20. A hidden
        // child vacates its whole old rectangle.
        Region vacated(p.oldRect);
        if (!p.hidden)
            vacated.Subtract(newRect);
        for (const RECTL &r : vacated.Rects())
            ExposeInParent(p.parent, r);
    }
    if (!w->IsVisible())
        return;
    // These cases repaint the window in full, since no pixels are carried over here from the old
    // place or from under a sibling.
    if (p.shown || p.moved || p.reordered) {
        InvalidateWholeWindow(w);
    } else if (p.sized) {
        if (w->windowClass && (w->windowClass->style & CS_SIZEREDRAW)) {
            InvalidateWholeWindow(w);
        } else {
            // Growing from 100 by 50 to 120 by 50 repaints x from 100 to 120. Shrinking leaves
            // this region empty.
            Region grown(w->Rect());
            grown.Subtract(RECTL{0, 0, p.oldCx, p.oldCy});
            InvalidateWindow(w, grown, true);
        }
    }
}

// Runs after ShowOrHide, so a window shown by the same call can be activated. For a child it is
// the enclosing top-level window that becomes active.
void ActivateIfAsked(Window *w, const Placement &p)
{
    if ((p.fl & SWP_ACTIVATE) && w->IsVisible()) {
        if (Window *top = TopLevelOf(w))
            ActivateTopLevel(top, false);
    }
}

}  // namespace

// Updates the whole record before any message goes out, so a WM_SIZE handler sees the new
// position, order and visibility. The surface is resized before WM_SIZE for the same reason, and
// repainting follows it. Returns TRUE even when WM_SIZE destroyed the window, as the placement was
// made.
BOOL APIENTRY WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy,
                              ULONG fl)
{
    Window *w = WindowToPlace(hwnd);
    if (!w)
        return FALSE;
    Placement p = StartPlacement(w, hwndInsertBehind, fl);
    MoveAndSize(w, x, y, cx, cy, p);
    Reorder(w, p);
    ShowOrHide(w, p);
    ResizeTopLevel(w, p);
    if (p.sized)
        WinSendMsg(hwnd, WM_SIZE, MPFROM2SHORT(p.oldCx, p.oldCy), MPFROM2SHORT(w->cx, w->cy));
    // WM_SIZE may have destroyed the window.
    if (!(w = FindWindow(hwnd)))
        return TRUE;
    if (w->top)
        ShowTopLevel(w, p);
    else if (!(fl & SWP_NOREDRAW))
        RepaintChild(w, p);
    ActivateIfAsked(w, p);
    return TRUE;
}

BOOL APIENTRY WinQueryWindowPos(HWND hwnd, PSWP pswp)
{
    Window *w = FindWindow(hwnd);
    if (!w || !pswp)
        return FALSE;
    // Fields not set below, such as the insert-behind handle, stay zero.
    std::memset(pswp, 0, sizeof *pswp);
    pswp->fl = w->IsVisible() ? SWP_SHOW : SWP_HIDE;
    pswp->cx = w->cx;
    pswp->cy = w->cy;
    pswp->x = w->x;
    pswp->y = w->y;
    pswp->hwnd = hwnd;
    return TRUE;
}

BOOL APIENTRY WinQueryWindowRect(HWND hwnd, PRECTL prclDest)
{
    Window *w = FindWindow(hwnd);
    if (!w || !prclDest)
        return FALSE;
    *prclDest = w->Rect();
    return TRUE;
}

// The record holds the new text before the message is sent, and the message's pointer refers to
// that stored string.
BOOL APIENTRY WinSetWindowText(HWND hwnd, PCSZ pszText)
{
    Window *w = FindWindow(hwnd);
    if (!w)
        return FALSE;
    w->text = pszText ? pszText : "";
    WNDPARAMS params{};
    params.fsStatus = WPM_TEXT | WPM_CCHTEXT;
    params.cchText = ULONG(w->text.size());
    params.pszText = const_cast<PSZ>(w->text.c_str());
    WinSendMsg(hwnd, WM_SETWINDOWPARAMS, MPFROMP(&params), 0);
    // The handler may have destroyed the window, so it is looked up again. The driver keeps titles
    // for top-level windows alone.
    if ((w = FindWindow(hwnd)) && w->top)
        DriverSetTitle(w);
    return TRUE;
}

// Cuts the text to leave room for the terminator and returns the length without it: "Hello" into a
// buffer of 4 gives "Hel" and 3.
LONG APIENTRY WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer)
{
    Window *w = FindWindow(hwnd);
    if (!w || !pchBuffer || cchBufferMax <= 0)
        return 0;
    LONG n = std::min<LONG>(LONG(w->text.size()), cchBufferMax - 1);
    std::memcpy(pchBuffer, w->text.data(), size_t(n));
    pchBuffer[n] = 0;
    return n;
}

LONG APIENTRY WinQueryWindowTextLength(HWND hwnd)
{
    Window *w = FindWindow(hwnd);
    return w ? LONG(w->text.size()) : 0;
}

// Named indexes are tested first; others are byte offsets into the window words. With 8 bytes of
// words, 4 is the last offset that fits. A result of 0 may be a stored value or a failure.
ULONG APIENTRY WinQueryWindowULong(HWND hwnd, LONG index)
{
    Window *w = FindWindow(hwnd);
    if (!w)
        return 0;
    if (index == QWL_STYLE)
        return w->style;
    if (index == QWS_ID)
        return w->id;
    if (index < 0 || size_t(index) + 4 > w->words.size())
        return 0;
    ULONG value;
    // Copied bytewise because the offset need not be aligned.
    std::memcpy(&value, &w->words[size_t(index)], 4);
    return value;
}

USHORT APIENTRY WinQueryWindowUShort(HWND hwnd, LONG index)
{
    Window *w = FindWindow(hwnd);
    if (!w)
        return 0;
    if (index == QWS_ID)
        return USHORT(w->id);
    if (index < 0 || size_t(index) + 2 > w->words.size())
        return 0;
    USHORT value;
    std::memcpy(&value, &w->words[size_t(index)], 2);
    return value;
}

BOOL APIENTRY WinSetWindowULong(HWND hwnd, LONG index, ULONG ul)
{
    Window *w = FindWindow(hwnd);
    if (!w)
        return FALSE;
    if (index == QWL_STYLE) {
        // Stores the bits and nothing more: no WM_ENABLE, repaint or driver call follows, unlike
        // WinEnableWindow and WinSetWindowPos.
        w->style = ul;
        return TRUE;
    }
    if (index < 0 || size_t(index) + 4 > w->words.size())
        return FALSE;
    std::memcpy(&w->words[size_t(index)], &ul, 4);
    return TRUE;
}

PVOID APIENTRY WinQueryWindowPtr(HWND hwnd, LONG index)
{
    Window *w = FindWindow(hwnd);
    if (!w)
        return nullptr;
    if (index == QWP_PFNWP)
        return reinterpret_cast<PVOID>(w->proc);
    // A pointer takes sizeof(PVOID) bytes, so on a 64-bit build it fills the room of two ULONG
    // words.
    if (index < 0 || size_t(index) + sizeof(PVOID) > w->words.size())
        return nullptr;
    PVOID value;
    std::memcpy(&value, &w->words[size_t(index)], sizeof value);
    return value;
}

BOOL APIENTRY WinSetWindowPtr(HWND hwnd, LONG index, PVOID p)
{
    Window *w = FindWindow(hwnd);
    if (!w)
        return FALSE;
    // Replaces the procedure for this window alone; the class and its other windows keep theirs.
    if (index == QWP_PFNWP) {
        w->proc = reinterpret_cast<PFNWP>(p);
        return TRUE;
    }
    if (index < 0 || size_t(index) + sizeof(PVOID) > w->words.size())
        return FALSE;
    std::memcpy(&w->words[size_t(index)], &p, sizeof p);
    return TRUE;
}

// The point is in hwnd's coordinates. Outside the window the result is 0; inside it, with no
// visible child there, the window itself.
HWND APIENTRY WinWindowFromPoint(HWND hwnd, PPOINTL pptl, BOOL fChildren)
{
    Window *w = FindWindow(hwnd);
    if (!w || !pptl)
        return 0;
    const RECTL rect = w->Rect();
    if (!WinPtInRect(0, &rect, pptl))
        return 0;
    Window *hit = ChildAtPoint(w, pptl->x, pptl->y, fChildren);
    return (hit ? hit : w)->handle;
}

// Shifts each point by the difference of the two origins. From a window at (30, 20) to one at (10,
// 5), the point (1, 1) becomes (21, 16). A null handle stands for the desktop.
BOOL APIENTRY WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt)
{
    Window *from = FindWindow(hwndFrom ? hwndFrom : HWND_DESKTOP);
    Window *to = FindWindow(hwndTo ? hwndTo : HWND_DESKTOP);
    if (!from || !to || !prgptl)
        return FALSE;
    LONG fx, fy, tx, ty;
    WindowOriginOnDesktop(from, &fx, &fy);
    WindowOriginOnDesktop(to, &tx, &ty);
    for (LONG i = 0; i < cwpt; ++i) {
        prgptl[i].x += fx - tx;
        prgptl[i].y += fy - ty;
    }
    return TRUE;
}
