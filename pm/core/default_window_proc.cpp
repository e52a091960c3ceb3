// What a window does with the messages its own procedure leaves to the system.
#include "pm.h"

MRESULT APIENTRY WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM, MPARAM)
{
    switch (msg) {
    case WM_CLOSE:
        WinPostMsg(hwnd, WM_QUIT, 0, 0);
        return 0;
    case WM_PAINT: {
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        WinEndPaint(hps);
        return 0;
    }
    case WM_SETWINDOWPARAMS:
    case WM_QUERYWINDOWPARAMS:
        return MRFROMLONG(TRUE);
    case DM_DRAGOVER:
        return MRFROM2SHORT(DOR_NEVERDROP, 0);
    default:
        return 0;
    }
}
