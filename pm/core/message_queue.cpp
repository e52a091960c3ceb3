// The message queue: posting, sending, retrieving and dispatching, with WM_PAINT
// made whenever nothing is posted and a window has an update region.
#include "layer_state.h"
#include "pm.h"
#include "window.h"

#include <cstring>

namespace {

constexpr HMQ kMessageQueue = 0x00000201;

// A filter of 0 accepts messages for any window, while a set filter also passes over those posted
// with window 0. first and last both 0 mean the whole range; otherwise both ends are included.
bool Matches(const QMSG &q, HWND filter, ULONG first, ULONG last)
{
    if (filter && q.hwnd != filter)
        return false;
    if (first == 0 && last == 0)
        return true;
    return q.msg >= first && q.msg <= last;
}

// Tests a window before its children, so a parent is painted ahead of what lies inside it, and an
// invisible window hides its whole subtree from the search. The visible region comes in top-level
// coordinates and is shifted by -ox, -oy to match w->update. Parts that cannot be seen are removed
// from w->update itself, even when the caller is only peeking.
Window *FindInvalid(Window *w)
{
    if (!w->IsVisible())
        return nullptr;
    if (!w->update.IsEmpty()) {
        Region visible = VisibleRegionInTopLevel(w);
        LONG ox, oy;
        WindowOriginInTopLevel(w, &ox, &oy);
        visible.Offset(-ox, -oy);
        w->update.IntersectWith(visible);
        if (!w->update.IsEmpty())
            return w;
    }
    for (Window *c : w->children)
        if (Window *found = FindInvalid(c))
            return found;
    return nullptr;
}

// Serves posted messages in queue order, then input, then a WM_PAINT made on the spot. That
// WM_PAINT is stored nowhere, so it comes back on later calls until the window's update region is
// emptied, whatever remove says.
bool NextMessage(PQMSG pqmsg, HWND filter, ULONG first, ULONG last, bool remove)
{
    LayerState &layer = Layer();
    // During a dispatch or send, a window procedure further up the stack may still hold a Window
    // pointer, so burying waits until the depth is back to 0.
    if (layer.dispatchDepth == 0)
        BuryDestroyedWindows();
    WaitForInput(false);
    for (auto it = layer.posted.begin(); it != layer.posted.end(); ++it) {
        if (!Matches(*it, filter, first, last))
            continue;
        *pqmsg = *it;
        if (remove)
            layer.posted.erase(it);
        return true;
    }
    // Input comes after posted messages, and goes to the window that has the
    // focus (or the pointer) when it is taken.
    if (remove && !filter && first == 0 && last == 0 && TakeInputMessage(pqmsg))
        return true;
    if (first != 0 && (WM_PAINT < first || WM_PAINT > last))
        return false;
    for (Window *top : DesktopWindow()->children) {
        Window *w = FindInvalid(top);
        if (w && (!filter || w->handle == filter)) {
            std::memset(pqmsg, 0, sizeof *pqmsg);
            pqmsg->hwnd = w->handle;
            pqmsg->msg = WM_PAINT;
            pqmsg->time = ++layer.messageTime;
            return true;
        }
    }
    return false;
}

}  // namespace

HMQ APIENTRY WinCreateMsgQueue(HAB hab, LONG)
{
    // Only one queue exists at a time: a second call gets 0 until WinDestroyMsgQueue has reset
    // hmq.
    if (!hab || hab != Layer().hab || Layer().hmq)
        return 0;
    Layer().hmq = kMessageQueue;
    return Layer().hmq;
}

BOOL APIENTRY WinDestroyMsgQueue(HMQ hmq)
{
    if (!hmq || hmq != Layer().hmq)
        return FALSE;
    Layer().posted.clear();
    Layer().input.clear();
    Layer().hmq = 0;
    return TRUE;
}

HMQ APIENTRY WinQueryWindowMsgQueue(HWND hwnd) { return FindWindow(hwnd) ? Layer().hmq : 0; }

BOOL APIENTRY WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG first, ULONG last)
{
    if (!pqmsg || !hab || hab != Layer().hab)
        return FALSE;
    for (;;) {
        if (NextMessage(pqmsg, hwndFilter, first, last, true))
            return pqmsg->msg != WM_QUIT;
        // Flushed before blocking, so that finished drawing does not wait for the next event to be
        // shown.
        FlushDisplay();
        // When the wait fails, a WM_QUIT is made up, so the caller's message loop ends instead of
        // spinning here.
        if (!WaitForInput(true)) {
            std::memset(pqmsg, 0, sizeof *pqmsg);
            pqmsg->msg = WM_QUIT;
            return FALSE;
        }
    }
}

BOOL APIENTRY WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG first, ULONG last, ULONG fl)
{
    if (!pqmsg || !hab || hab != Layer().hab)
        return FALSE;
    return NextMessage(pqmsg, hwndFilter, first, last, (fl & PM_REMOVE) != 0) ? TRUE : FALSE;
}

MRESULT APIENTRY WinDispatchMsg(HAB, PQMSG pqmsg)
{
    if (!pqmsg)
        return 0;
    Window *w = FindWindow(pqmsg->hwnd);
    if (!w || !w->proc)
        return 0;
    LayerState &layer = Layer();
    layer.messageTime = pqmsg->time;
    // WinBeginPaint raises paintsBegun, so an unchanged count after the call shows that no paint
    // was begun during it.
    ULONG paintsBefore = layer.paintsBegun;
    layer.dispatchDepth++;
    MRESULT result = w->proc(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
    layer.dispatchDepth--;
    if (pqmsg->msg == WM_CHAR && !result) {
        // A key the window did not take goes on up to its frame.
        Window *p = FindWindow(pqmsg->hwnd);
        // Stops at the first ancestor that returns nonzero, or below the desktop. The caller gets
        // the answer of the last window asked.
        for (p = p ? p->parent : nullptr; p && p != DesktopWindow() && !result; p = p->parent)
            result = WinSendMsg(p->handle, WM_CHAR, pqmsg->mp1, pqmsg->mp2);
    } else if (pqmsg->msg == WM_PAINT && layer.paintsBegun == paintsBefore) {
        // A window that did not validate itself would be painted forever.
        if ((w = FindWindow(pqmsg->hwnd)) != nullptr)
            w->update.Clear();
    }
    return result;
}

BOOL APIENTRY WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    LayerState &layer = Layer();
    if (!layer.hmq || (hwnd && !FindWindow(hwnd)))
        return FALSE;
    QMSG q{};
    q.hwnd = hwnd;
    q.msg = msg;
    q.mp1 = mp1;
    q.mp2 = mp2;
    q.time = ++layer.messageTime;
    layer.posted.push_back(q);
    return TRUE;
}

BOOL APIENTRY WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (!hmq || hmq != Layer().hmq)
        return FALSE;
    return WinPostMsg(0, msg, mp1, mp2);
}

// Calls the procedure directly, bypassing the queue. A window without one gets WinDefWindowProc
// here, whereas WinDispatchMsg just returns 0. The Window pointer is not used after the call,
// since the procedure may destroy the window.
MRESULT APIENTRY WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window *w = FindWindow(hwnd);
    if (!w)
        return 0;
    PFNWP proc = w->proc ? w->proc : WinDefWindowProc;
    Layer().dispatchDepth++;
    MRESULT result = proc(hwnd, msg, mp1, mp2);
    Layer().dispatchDepth--;
    return result;
}
