// Sizing the frame around a client of a wanted size at the desktop origin.
#include "viewer_app.h"

#include <cstring>

// The width the title bar needs for its system-menu button and the whole fixed
// title, with half a button's room either side of the title.
static LONG TitleBarWidth(HWND frame)
{
    // The button is square.
    const LONG button = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    LONG titleCx = 0;
    HPS ps = WinGetPS(WinWindowFromID(frame, FID_TITLEBAR));
    POINTL box[TXTBOX_COUNT];
    if (ps != NULLHANDLE &&
        GpiQueryTextBox(ps, (LONG)strlen(fixedTitle), fixedTitle, TXTBOX_COUNT, box))
        titleCx = box[TXTBOX_TOPRIGHT].x - box[TXTBOX_TOPLEFT].x;
    WinReleasePS(ps);
    return button + titleCx + button;
}

BOOL ViewerApp::SizeFrameToClient(HWND frame, LONG cx, LONG cy)
{
    LONG screenCx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    LONG screenCy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);

    RECTL rect = {0, 0, cx, cy};
    WinCalcFrameRect(frame, &rect, FALSE);
    // Around no picture at all the frame would be a sliver that no one could
    // see or close.
    if (cx == 0 && cy == 0 && rect.xRight - rect.xLeft < TitleBarWidth(frame))
        rect.xRight = rect.xLeft + TitleBarWidth(frame);
    if (rect.yTop > screenCy)
        rect.yTop = screenCy;
    if (rect.xRight > screenCx)
        rect.xRight = screenCx;

    return WinSetWindowPos(frame, HWND_TOP, rect.xLeft, rect.yBottom, rect.xRight - rect.xLeft,
                           rect.yTop - rect.yBottom,
                           SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW | SWP_ACTIVATE);
}
