// Drags from the display: DM_DRAGOVER to the window under the pointer,
// DM_DRAGLEAVE when it leaves that window, and DM_DROP where the last answer
// allowed a drop.
#include "drag_offer.h"
#include "drag_info.h"
#include "layer_state.h"
#include "pm.h"
#include "window.h"

namespace {

// A frame whose client has no room is all border and title bar: drags over
// those go to the client, which could otherwise never be reached.
Window *RoomlessClientFor(Window *w)
{
    Window *frame = TopLevelOf(w);
    if (!frame || frame->windowClass != FindWindowClass(WC_FRAME))
        return w;
    Window *client = ChildWithId(frame, FID_CLIENT);
    if (!client || client->destroyed || (client->cx > 0 && client->cy > 0))
        return w;
    for (Window *o = w; o != frame; o = o->parent)
        if (o == client)
            return w;
    return client;
}

Window *TargetAt(LONG x, LONG y)
{
    Window *w = WindowAtDesktopPoint(x, y);
    return !w || w == DesktopWindow() ? nullptr : RoomlessClientFor(w);
}

// Clears the target and answer before sending, so a handler that re-enters finds no drag target.
// The window may have gone since the last DM_DRAGOVER, hence the lookup.
void LeaveTarget(PDRAGINFO dragInfo)
{
    LayerState &layer = Layer();
    HWND target = layer.dragTarget;
    layer.dragTarget = 0;
    layer.dragAnswer = 0;
    if (FindWindow(target))
        WinSendMsg(target, DM_DRAGLEAVE, MPFROMP(dragInfo), 0);
}

MRESULT DragOver(PDRAGINFO dragInfo, LONG x, LONG y)
{
    LayerState &layer = Layer();
    if (!layer.hab)
        return MRFROM2SHORT(DOR_NEVERDROP, 0);
    Window *target = TargetAt(x, y);
    HWND handle = target ? target->handle : 0;
    // The old target hears DM_DRAGLEAVE before the new one hears DM_DRAGOVER.
    if (layer.dragTarget && layer.dragTarget != handle)
        LeaveTarget(dragInfo);
    if (!target)
        return MRFROM2SHORT(DOR_NEVERDROP, 0);
    layer.dragTarget = handle;
    // A disabled window becomes the target without being asked, and the stored answer makes
    // PmInputDrop refuse it.
    if (!IsEnabledForInput(target)) {
        layer.dragAnswer = MRFROM2SHORT(DOR_NODROP, 0);
        return layer.dragAnswer;
    }
    dragInfo->xDrop = SHORT(x);
    dragInfo->yDrop = SHORT(y);
    layer.dragAnswer = WinSendMsg(handle, DM_DRAGOVER, MPFROMP(dragInfo), MPFROM2SHORT(x, y));
    return layer.dragAnswer;
}

}  // namespace

USHORT PmDragOperation(USHORT modifiers, PmDragAction proposed)
{
    const bool shift = modifiers & KC_SHIFT, ctrl = modifiers & KC_CTRL;
    // Both keys must be tested first, as either single test would match too.
    if (ctrl && shift)
        return DO_LINK;
    if (ctrl)
        return DO_COPY;
    if (shift)
        return DO_MOVE;
    // Without Shift or Ctrl the drag is a plain one, whatever the source proposes
    // (file managers propose Link or Ask while Alt is held).
    return proposed == PmDragAction::Move ? DO_MOVE : DO_DEFAULT;
}

PDRAGINFO PmBeginDrag(const PmDragOffer &offer) { return PmMakeFileDragInfo(offer.items, offer.operation); }

void PmEndDrag(PDRAGINFO drag)
{
    if (!drag)
        return;
    // The strings are reached through the drag info, so they go before it is freed.
    PmDeleteDragInfoStrings(drag);
    DrgFreeDraginfo(drag);
}

MRESULT PmInputDragOver(PDRAGINFO drag, USHORT operation, LONG x, LONG y)
{
    if (!drag)
        return MRFROM2SHORT(DOR_NEVERDROP, 0);
    drag->usOperation = operation;
    return DragOver(drag, x, y);
}

void PmInputDragLeave(PDRAGINFO drag)
{
    if (Layer().dragTarget)
        LeaveTarget(drag);
}

// Relies on the answer stored by the last DragOver. A target that is gone, or an answer other than
// DOR_DROP, ends the drag as a leave and returns 0.
MRESULT PmInputDrop(PDRAGINFO drag, LONG x, LONG y)
{
    LayerState &layer = Layer();
    if (!layer.hab || !drag)
        return 0;
    Window *target = TargetAt(x, y);
    // The pointer may have reached another window since the last move, so that window is asked
    // before anything is dropped on it.
    if (!target || target->handle != layer.dragTarget)
        DragOver(drag, x, y);
    HWND handle = layer.dragTarget;
    MRESULT answer = layer.dragAnswer;
    if (!FindWindow(handle) || SHORT1FROMMR(answer) != DOR_DROP) {
        PmInputDragLeave(drag);
        return 0;
    }
    // Cleared before DM_DROP, so a later PmInputDragLeave sends no DM_DRAGLEAVE to the window that
    // took the drop.
    layer.dragTarget = 0;
    layer.dragAnswer = 0;
    drag->xDrop = SHORT(x);
    drag->yDrop = SHORT(y);
    WinSendMsg(handle, DM_DROP, MPFROMP(drag), 0);
    // This is the DM_DRAGOVER answer, with the operation it carries; the result of DM_DROP is not
    // used.
    return answer;
}
