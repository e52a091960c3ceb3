// The frame window: the border, the title-bar row with its controls, and the
// client. Shared with the message box, which is a frame too.
#ifndef PM_FRAME_CONTROL_H
#define PM_FRAME_CONTROL_H

#include "display_driver.h"
#include "pm_win.h"
#include "window.h"

struct FrameState : ControlState {
    ULONG flags = 0;
    LONG border = 0;
    HPOINTER icon = 0;
    PmIconImage iconView{0, 0, nullptr};
    HWND savedFocus = 0;
    bool keyboardMoving = false;
    LONG moveStartX = 0;
    LONG moveStartY = 0;
};

bool IsFrameWindow(const Window *w);
// The frame that commands of a control go to: the nearest owner (or the window
// itself) that is a frame.
Window *CommandFrameOf(Window *w);
LONG TitleRowHeight(const FrameState *frame);

#endif
