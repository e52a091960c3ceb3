// The window record and the window tree, inside the layer.
#ifndef PM_WINDOW_H
#define PM_WINDOW_H

#include "display_driver.h"
#include "layer_state.h"
#include "pm_win.h"
#include "region.h"
#include "window_graphics.h"

#include <memory>
#include <string>
#include <vector>

// State that a preregistered control keeps for one window.
struct ControlState {
    virtual ~ControlState() = default;
};

// What a top-level window (a child of the desktop) has besides its record.
struct TopLevelState {
    TopLevelState() = default;
    ~TopLevelState();
    TopLevelState(const TopLevelState &) = delete;
    TopLevelState &operator=(const TopLevelState &) = delete;

    PmWindowInfo info{PmWindowFrame, 0, FALSE};
    const PmIconImage *icon = nullptr;
    void *driverWindow = nullptr;   // made when the window is first shown
    WindowSurface *surface = nullptr;   // null when the graphics gave none
    Region dirty;   // window coordinates, still to be presented
};

struct Window {
    HWND handle = 0;
    const WindowClass *windowClass = nullptr;
    PFNWP proc = nullptr;
    Window *parent = nullptr;
    Window *owner = nullptr;
    std::vector<Window *> children;   // front to back: children[0] is on top
    ULONG style = 0;
    ULONG id = 0;
    LONG x = 0, y = 0, cx = 0, cy = 0;   // in the parent's coordinates
    std::string text;
    Region update;                        // window coordinates
    std::vector<BYTE> words;
    std::unique_ptr<ControlState> control;
    std::unique_ptr<TopLevelState> top;
    bool destroyed = false;               // WM_DESTROY sent, record about to go

    bool IsVisible() const { return (style & WS_VISIBLE) != 0; }
    RECTL Rect() const { return RECTL{0, 0, cx, cy}; }
};

// A preregistered class (WC_FRAME, ...), recorded at static initialisation by
// the part that implements it. Its name is "#" and the atom's number.
struct SystemClassRegistration {
    SystemClassRegistration(PCSZ atomName, PFNWP proc, ULONG style, void (*closeRequest)(HWND) = nullptr);
    ULONG atom;
    WindowClass windowClass;
    const SystemClassRegistration *next;
};

const WindowClass *FindWindowClass(PCSZ name);
Window *FindWindow(HWND hwnd);
// Destroyed windows stay allocated until no window procedure is running, since
// a caller up the stack may still hold the record.
void KeepUntilBurial(Window *w);
void BuryDestroyedWindows();
Window *DesktopWindow();
HWND AddWindowHandle(Window *window);
void RemoveWindowHandle(HWND hwnd);

// Tree helpers.
bool IsTopLevel(const Window *w);
Window *TopLevelOf(Window *w);
bool IsShownOnScreen(const Window *w);    // it and all its ancestors visible
bool IsEnabledForInput(const Window *w);  // it and all its ancestors enabled
void WindowOriginInTopLevel(const Window *w, LONG *x, LONG *y);
void WindowOriginOnDesktop(const Window *w, LONG *x, LONG *y);
// The part of the window that painting may change, in its top-level's
// coordinates: clipped by its ancestors, less its visible children and the
// visible siblings above it (and above each ancestor).
Region VisibleRegionInTopLevel(const Window *w);
// The visible child of parent under a point in parent's coordinates, or with
// deepest the deepest visible window there; null when no child is there.
Window *ChildAtPoint(Window *parent, LONG x, LONG y, bool deepest);
// The deepest visible window under a desktop point, or null.
Window *WindowAtDesktopPoint(LONG x, LONG y);
Window *ChildWithId(const Window *parent, ULONG id);

// Adds to update regions: the region is in w's coordinates.
void InvalidateWindow(Window *w, const Region &region, bool includeChildren);
void InvalidateWholeWindow(Window *w);   // the window and all its descendants
// Marks pixels of a top-level surface as changed (top-level coordinates).
void MarkDirty(Window *topLevel, const Region &region);

// Focus and activation bookkeeping when windows go away.
void ForgetWindowInput(Window *w);
BOOL ActivateTopLevel(Window *top, bool fromDriver);

// The control state of w, made on first use.
template <typename State>
State *EnsureControl(Window *w)
{
    auto *state = dynamic_cast<State *>(w->control.get());
    if (!state) {
        w->control = std::make_unique<State>();
        state = static_cast<State *>(w->control.get());
    }
    return state;
}

template <typename State>
State *ControlOf(HWND hwnd)
{
    Window *w = FindWindow(hwnd);
    return w ? dynamic_cast<State *>(w->control.get()) : nullptr;
}

#endif
