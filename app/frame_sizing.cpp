// Sizing the frame around a client of a wanted size at the desktop origin.
#include "viewer_app.h"

BOOL ViewerApp::SizeFrameToClient(HWND frame, LONG cx, LONG cy)
{
    LONG screenCx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    LONG screenCy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);

    RECTL rect = {0, 0, cx, cy};
    WinCalcFrameRect(frame, &rect, FALSE);
    if (rect.yTop > screenCy)
        rect.yTop = screenCy;
    if (rect.xRight > screenCx)
        rect.xRight = screenCx;

    return WinSetWindowPos(frame, HWND_TOP, rect.xLeft, rect.yBottom, rect.xRight - rect.xLeft,
                           rect.yTop - rect.yBottom,
                           SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW | SWP_ACTIVATE);
}
