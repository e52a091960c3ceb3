// The window procedures of the preregistered control classes, and the hooks
// their class records give the core.
#ifndef PM_CONTROLS_H
#define PM_CONTROLS_H

#include "pm_win.h"

MRESULT EXPENTRY FrameWindowProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT EXPENTRY TitleBarWindowProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT EXPENTRY MenuWindowProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT EXPENTRY ButtonWindowProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT EXPENTRY StaticWindowProc(HWND, ULONG, MPARAM, MPARAM);
MRESULT EXPENTRY ScrollBarWindowProc(HWND, ULONG, MPARAM, MPARAM);

// Their classes' answers to a close request from the window system.
void FrameCloseRequest(HWND frame);
void MenuCloseRequest(HWND menu);

#endif
