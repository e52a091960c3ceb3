// Drags from the display: DM_DRAGOVER to the window under the pointer,
// DM_DRAGLEAVE when it leaves that window, and DM_DROP where the last answer
// allowed a drop.
#include "layer_state.h"
#include "pm.h"
#include "window.h"

namespace {

MRESULT lastAnswer = 0;

Window *TargetAt(LONG x, LONG y)
{
    Window *w = WindowAtDesktopPoint(x, y);
    return w == DesktopWindow() ? nullptr : w;
}

void LeaveTarget(PDRAGINFO dragInfo)
{
    LayerState &layer = Layer();
    HWND target = layer.dragTarget;
    layer.dragTarget = 0;
    layer.dragInfo = nullptr;
    lastAnswer = 0;
    if (FindWindow(target))
        WinSendMsg(target, DM_DRAGLEAVE, MPFROMP(dragInfo), 0);
}

}  // namespace

MRESULT PmInputDragOver(PDRAGINFO dragInfo, LONG x, LONG y)
{
    LayerState &layer = Layer();
    if (!layer.hab || !dragInfo)
        return MRFROM2SHORT(DOR_NEVERDROP, 0);
    Window *target = TargetAt(x, y);
    HWND handle = target ? target->handle : 0;
    if (layer.dragTarget && layer.dragTarget != handle)
        LeaveTarget(dragInfo);
    if (!target)
        return MRFROM2SHORT(DOR_NEVERDROP, 0);
    layer.dragTarget = handle;
    layer.dragInfo = dragInfo;
    if (!IsEnabledForInput(target)) {
        lastAnswer = MRFROM2SHORT(DOR_NODROP, 0);
        return lastAnswer;
    }
    dragInfo->xDrop = SHORT(x);
    dragInfo->yDrop = SHORT(y);
    lastAnswer = WinSendMsg(handle, DM_DRAGOVER, MPFROMP(dragInfo), MPFROM2SHORT(x, y));
    return lastAnswer;
}

void PmInputDragLeave(PDRAGINFO dragInfo)
{
    if (Layer().dragTarget)
        LeaveTarget(dragInfo);
}

MRESULT PmInputDrop(PDRAGINFO dragInfo, LONG x, LONG y)
{
    LayerState &layer = Layer();
    if (!layer.hab || !dragInfo)
        return 0;
    Window *target = TargetAt(x, y);
    if (!target || target->handle != layer.dragTarget)
        PmInputDragOver(dragInfo, x, y);
    HWND handle = layer.dragTarget;
    MRESULT answer = lastAnswer;
    if (!FindWindow(handle) || SHORT1FROMMR(answer) != DOR_DROP) {
        PmInputDragLeave(dragInfo);
        return 0;
    }
    layer.dragTarget = 0;
    layer.dragInfo = nullptr;
    lastAnswer = 0;
    dragInfo->xDrop = SHORT(x);
    dragInfo->yDrop = SHORT(y);
    WinSendMsg(handle, DM_DROP, MPFROMP(dragInfo), 0);
    return answer;
}
