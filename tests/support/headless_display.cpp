/*
 * Drains the session's queued messages on demand, and resets the layer when its display goes away.
 */
#include "headless_display.h"

#include "layer_state.h"

HeadlessDisplay::~HeadlessDisplay()
{
    // A layer already on another driver is left alone.
    if (LayerInitialised() && Layer().driver == Driver())
        ResetLayer();
}

bool HeadlessDisplay::RunUntilIdle()
{
    bool sawQuit = false;
    LayerState &layer = Layer();
    if (!layer.hab)
        return false;
    QMSG q;
    while (WinPeekMsg(layer.hab, &q, 0, 0, 0, PM_REMOVE)) {
        if (q.msg == WM_QUIT) {
            sawQuit = true;
            continue;
        }
        WinDispatchMsg(layer.hab, &q);
    }
    FlushDisplay();
    return sawQuit;
}
