// The headless display: keeps the presented pixels of each top-level window and
// composes them into a virtual screen on demand.
#include "headless_screen.h"

#include "display_driver.h"
#include "look.h"
#include "painter.h"
#include "surface.h"

#include <algorithm>
#include <list>

struct HeadlessScreen::Impl {
    struct Win {
        HWND hwnd = 0;
        RECTL rect{};
        bool shown = false;
        std::string title;
        Surface pixels;   // as last presented, the window's size
    };
    LONG cx = 1024, cy = 768;
    LONG scale = 1;
    // Holds hidden windows too. The list owns its entries: each is deleted by DestroyWindow, or by
    // the screen's destructor if still listed.
    std::list<Win *> order;   // back to front
    HWND active = 0;
    std::function<bool()> idle;
    // Counts calls that inject input, not single events; WaitInput compares it before and after
    // the idle handler.
    int injected = 0;
    int presents = 0;
    // Set by the first DragOver and kept until the drag leaves, is dropped, or the driver or
    // screen closes.
    PDRAGINFO drag = nullptr;

    Win *Find(HWND hwnd) const
    {
        for (Win *w : order)
            if (w->hwnd == hwnd)
                return w;
        return nullptr;
    }
    // Clears the pointer after giving up the use, so Close and the destructor may both call this
    // without releasing it twice.
    void EndDrag()
    {
        if (!drag)
            return;
        PmEndDrag(drag);
        drag = nullptr;
    }
};

namespace {

// The driver functions get no screen argument, so they work on this one: the screen constructed
// last, or null once that one is destroyed.
HeadlessScreen::Impl *current = nullptr;

// Fits the pixel store to the rectangle, taking a reversed one as empty. It reallocates only when
// the size changes, so a window that merely moves keeps its picture.
void Resize(HeadlessScreen::Impl::Win *w)
{
    LONG width = std::max<LONG>(0, w->rect.xRight - w->rect.xLeft);
    LONG height = std::max<LONG>(0, w->rect.yTop - w->rect.yBottom);
    if (w->pixels.Width() != width || w->pixels.Height() != height)
        w->pixels.Allocate(width, height, kUndrawnPixel);
}

bool Open() { return current != nullptr; }

// Ends only the drag; the screen and its windows stay, so they can still be looked at after the
// layer has closed the display.
void Close()
{
    if (current)
        current->EndDrag();
}

void ScreenSize(LONG *cx, LONG *cy)
{
    *cx = current ? current->cx : 0;
    *cy = current ? current->cy : 0;
}

LONG ScreenScale() { return current ? current->scale : 1; }

void *CreateWindow(HWND hwnd, const RECTL *rect, const PmWindowInfo *)
{
    if (!current)
        return nullptr;
    auto *w = new HeadlessScreen::Impl::Win;
    w->hwnd = hwnd;
    w->rect = *rect;
    Resize(w);
    current->order.push_back(w);
    return w;
}

void DestroyWindow(void *window)
{
    auto *w = static_cast<HeadlessScreen::Impl::Win *>(window);
    // The window must leave the list before it is deleted, or ScreenPixel and the screen's
    // destructor would follow a dead pointer.
    if (current) {
        current->order.remove(w);
        if (current->active == w->hwnd)
            current->active = 0;
    }
    delete w;
}

void SetWindowRect(void *window, const RECTL *rect)
{
    auto *w = static_cast<HeadlessScreen::Impl::Win *>(window);
    w->rect = *rect;
    Resize(w);
}

void ShowWindow(void *window, bool show) { static_cast<HeadlessScreen::Impl::Win *>(window)->shown = show; }

// The end of the list is the front of the stack, where ScreenPixel starts looking. Without
// activate, the active window stays as it was.
void RaiseWindow(void *window, bool activate)
{
    auto *w = static_cast<HeadlessScreen::Impl::Win *>(window);
    if (!current)
        return;
    current->order.remove(w);
    current->order.push_back(w);
    if (activate)
        current->active = w->hwnd;
}

void SetTitle(void *window, const char *utf8) { static_cast<HeadlessScreen::Impl::Win *>(window)->title = utf8; }

void Present(void *window, const uint32_t *pixels, LONG width, LONG height, int stride, const RECTL *rect)
{
    auto *w = static_cast<HeadlessScreen::Impl::Win *>(window);
    if (current)
        current->presents++;
    Resize(w);
    // Clips to the source and to the window's store, so a rectangle that reaches past either
    // copies only what both have.
    RECTL r{std::max<LONG>(rect->xLeft, 0), std::max<LONG>(rect->yBottom, 0),
            std::min({rect->xRight, width, w->pixels.Width()}), std::min({rect->yTop, height, w->pixels.Height()})};
    for (LONG y = r.yBottom; y < r.yTop; ++y) {
        // Desktop rows count from the bottom but the source's from the top: with height 100, y = 0
        // reads row 99 and y = 99 reads row 0.
        const uint32_t *from = reinterpret_cast<const uint32_t *>(
            reinterpret_cast<const BYTE *>(pixels) + size_t(height - 1 - y) * size_t(stride));
        uint32_t *to = w->pixels.PixelRow(y);
        // The drawing library may leave the unused top byte set.
        for (LONG x = r.xLeft; x < r.xRight; ++x)
            to[x] = from[x] & 0x00FFFFFFu;
    }
}

// False means that no more input will come. A handler that returns true without injecting counts
// as finished too, since asking it again could go on forever.
bool WaitInput(bool block)
{
    if (!block || !current)
        return true;
    if (!current->idle)
        return false;
    int before = current->injected;
    if (!current->idle())
        return false;
    return current->injected != before;
}

const DisplayDriver headlessDriver = {
    .name = "headless",
    .open = Open,
    .close = Close,
    .screenSize = ScreenSize,
    .screenScale = ScreenScale,
    .createWindow = CreateWindow,
    .destroyWindow = DestroyWindow,
    .setWindowRect = SetWindowRect,
    .showWindow = ShowWindow,
    .raiseWindow = RaiseWindow,
    .setTitle = SetTitle,
    .setIcon = nullptr,
    .present = Present,
    .setCapture = nullptr,
    .beginMove = nullptr,
    .waitInput = WaitInput,
};

}  // namespace

// Takes over from any earlier screen, whose windows then no longer receive the driver's calls
// through current.
HeadlessScreen::HeadlessScreen(LONG cx, LONG cy) : impl_(new Impl)
{
    impl_->cx = cx;
    impl_->cy = cy;
    current = impl_;
    PmSetDisplayDriver(&headlessDriver);
}

const DisplayDriver *HeadlessScreen::Driver() { return &headlessDriver; }

HeadlessScreen::~HeadlessScreen()
{
    // The drag goes first, while the rest of the screen still exists.
    impl_->EndDrag();
    for (Impl::Win *w : impl_->order)
        delete w;
    // A screen constructed later may have taken over; then the driver and current belong to that
    // one and must stay.
    if (current == impl_) {
        current = nullptr;
        PmSetDisplayDriver(nullptr);
    }
    delete impl_;
}

void HeadlessScreen::SetScreenSize(LONG cx, LONG cy)
{
    impl_->cx = cx;
    impl_->cy = cy;
}

void HeadlessScreen::SetScale(LONG scale) { impl_->scale = scale; }

LONG HeadlessScreen::Width() const { return impl_->cx; }
LONG HeadlessScreen::Height() const { return impl_->cy; }

void HeadlessScreen::SetIdleHandler(std::function<bool()> handler) { impl_->idle = std::move(handler); }

void HeadlessScreen::PressKey(USHORT vk, USHORT modifiers, ULONG character, bool repeat)
{
    impl_->injected++;
    PmInputKey(PmKeyEvent{vk, character, 0, modifiers, false, repeat});
}

void HeadlessScreen::ReleaseKey(USHORT vk, USHORT modifiers, ULONG character)
{
    impl_->injected++;
    PmInputKey(PmKeyEvent{vk, character, 0, modifiers, true, false});
}

void HeadlessScreen::TypeKey(USHORT vk, USHORT modifiers, ULONG character)
{
    PressKey(vk, modifiers, character);
    ReleaseKey(vk, modifiers, character);
}

// Virtual key 0 marks a key that is known only by its character.
void HeadlessScreen::TypeCharacter(ULONG character, USHORT modifiers) { TypeKey(0, modifiers, character); }

void HeadlessScreen::MovePointer(LONG x, LONG y)
{
    impl_->injected++;
    PmInputPointer(PmPointerMove, 0, x, y, 0);
}

// Moves the pointer there first, as a real display would, so the press never arrives from a place
// the pointer has not been. Both events count as one injection.
void HeadlessScreen::PressButton(LONG x, LONG y, int button)
{
    impl_->injected++;
    PmInputPointer(PmPointerMove, 0, x, y, 0);
    PmInputPointer(PmPointerDown, button, x, y, 0);
}

void HeadlessScreen::ReleaseButton(LONG x, LONG y, int button)
{
    impl_->injected++;
    PmInputPointer(PmPointerMove, 0, x, y, 0);
    PmInputPointer(PmPointerUp, button, x, y, 0);
}

void HeadlessScreen::Click(LONG x, LONG y, int button)
{
    PressButton(x, y, button);
    ReleaseButton(x, y, button);
}

void HeadlessScreen::RequestClose(HWND frame)
{
    impl_->injected++;
    PmInputCloseRequest(frame);
}

void HeadlessScreen::Expose(HWND topLevel, const RECTL &rect)
{
    impl_->injected++;
    PmInputExpose(topLevel, &rect);
}

void HeadlessScreen::FocusElsewhere()
{
    impl_->injected++;
    // Cleared before the layer is told, so a call back into RaiseWindow during PmInputDeactivate
    // is not overwritten afterwards.
    HWND active = impl_->active;
    impl_->active = 0;
    if (active)
        PmInputDeactivate(active);
}

void HeadlessScreen::MoveWindowByUser(HWND topLevel, LONG x, LONG y)
{
    impl_->injected++;
    if (Impl::Win *w = impl_->Find(topLevel)) {
        // Only the position changes, so the pixels need no Resize: a window 200 wide moved to x =
        // 50 spans 50 to 250.
        LONG cx = w->rect.xRight - w->rect.xLeft, cy = w->rect.yTop - w->rect.yBottom;
        w->rect = RECTL{x, y, x + cx, y + cy};
    }
    PmInputMoved(topLevel, x, y);
}

// Leaves the injection count alone, so an idle handler that does only this makes WaitInput return
// false.
void HeadlessScreen::LoseDisplay() { PmInputDisplayLost(); }

// The items count only when no drag is active: later calls pass on just the operation and the
// point. If the drag cannot be made, the answer is 0 and the next call tries again.
MRESULT HeadlessScreen::DragOver(const std::vector<OfferedItem> &items, USHORT operation, LONG x, LONG y)
{
    impl_->injected++;
    if (!impl_->drag)
        impl_->drag = PmBeginDrag(PmDragOffer{items, operation});
    if (!impl_->drag)
        return 0;
    return PmInputDragOver(impl_->drag, operation, x, y);
}

MRESULT HeadlessScreen::DragOverFiles(const std::vector<std::string> &paths, USHORT operation, LONG x, LONG y)
{
    std::vector<OfferedItem> items;
    for (const std::string &p : paths) {
        OfferedItem item;
        item.path = p;
        items.push_back(item);
    }
    return DragOver(items, operation, x, y);
}

void HeadlessScreen::DragLeave()
{
    impl_->injected++;
    if (impl_->drag)
        PmInputDragLeave(impl_->drag);
    // Only after the target has been told, as PmInputDragLeave still needs the drag.
    impl_->EndDrag();
}

MRESULT HeadlessScreen::Drop(LONG x, LONG y)
{
    impl_->injected++;
    if (!impl_->drag)
        return 0;
    // The answer is kept aside because the drag must end after the drop, whether or not a window
    // took it.
    MRESULT answer = PmInputDrop(impl_->drag, x, y);
    impl_->EndDrag();
    return answer;
}

// Walks from front to back and stops at the first shown window that holds the point. Rectangles
// exclude their right and top edges, so of two windows side by side only one holds the shared
// edge.
uint32_t HeadlessScreen::ScreenPixel(LONG x, LONG y) const
{
    for (auto it = impl_->order.rbegin(); it != impl_->order.rend(); ++it) {
        const Impl::Win *w = *it;
        if (!w->shown || x < w->rect.xLeft || x >= w->rect.xRight || y < w->rect.yBottom || y >= w->rect.yTop)
            continue;
        // Window coordinates also start at the lower left: x = 150 in a window whose left edge is
        // 100 is column 50.
        LONG wx = x - w->rect.xLeft, wy = y - w->rect.yBottom;
        if (wx < w->pixels.Width() && wy < w->pixels.Height())
            return w->pixels.Pixel(wx, wy);
        // The window still covers what lies behind it, even where it has no pixels.
        return kUndrawnPixel;
    }
    return kDesktopColour;
}

bool HeadlessScreen::SavePng(const std::string &path) const
{
    Surface screen;
    if (!screen.Allocate(impl_->cx, impl_->cy, kDesktopColour))
        return false;
    // Goes through ScreenPixel for each point, so the picture obeys the same stacking and
    // clipping; the cost grows with the screen's area times the number of windows.
    for (LONG y = 0; y < impl_->cy; ++y)
        for (LONG x = 0; x < impl_->cx; ++x)
            screen.PixelRow(y)[x] = ScreenPixel(x, y);
    return WriteSurfacePng(screen, path.c_str());
}

std::vector<HWND> HeadlessScreen::TopLevelWindows() const
{
    std::vector<HWND> windows;
    for (const Impl::Win *w : impl_->order)
        windows.push_back(w->hwnd);
    return windows;
}

bool HeadlessScreen::IsShown(HWND topLevel) const
{
    const Impl::Win *w = impl_->Find(topLevel);
    return w && w->shown;
}

RECTL HeadlessScreen::WindowRect(HWND topLevel) const
{
    const Impl::Win *w = impl_->Find(topLevel);
    // An unknown window gives an empty rectangle, which a window of no size at the origin gives as
    // well; TopLevelWindows tells them apart.
    return w ? w->rect : RECTL{0, 0, 0, 0};
}

std::string HeadlessScreen::WindowTitle(HWND topLevel) const
{
    const Impl::Win *w = impl_->Find(topLevel);
    return w ? w->title : std::string();
}

HWND HeadlessScreen::ActiveWindow() const { return impl_->active; }

int HeadlessScreen::PresentCount() const { return impl_->presents; }
