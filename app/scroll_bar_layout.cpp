// The scroll-bar layout: which bars the client needs for the picture, where
// they go, their ranges and the clamped positions.
#include "scroll_bar_layout.h"

ScrollBarState::ScrollBarState()
    : client(NULLHANDLE), vertScroll(NULLHANDLE), horzScroll(NULLHANDLE),
      vertScrollCx(WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL)),
      horzScrollCy(WinQuerySysValue(HWND_DESKTOP, SV_CYHSCROLL)), clientCx(0), clientCy(0),
      viewCx(0), viewCy(0), viewX(0), viewY(0), vertPos(0), horzPos(0), vertScrollId(1),
      horzScrollId(2)
{
}

static HWND CreateScrollBar(HWND client, ULONG direction, LONG x, LONG y, LONG cx, LONG cy,
                            LONG id)
{
    return WinCreateWindow(client, WC_SCROLLBAR, nullptr, WS_VISIBLE | direction, x, y, cx, cy,
                           client, HWND_BOTTOM, (ULONG)id, nullptr, nullptr);
}

static void PlaceScrollBar(HWND bar, LONG x, LONG y, LONG cx, LONG cy)
{
    WinSetWindowPos(bar, NULLHANDLE, x, y, cx, cy, SWP_SIZE | SWP_MOVE);
}

LONG ScrollBarState::LayoutScrollBars(SHORT cx, SHORT cy, LONG pictureCx, LONG pictureCy)
{
    if (cx >= 0 && cy >= 0) {
        clientCx = cx;
        clientCy = cy;
    }

    bool needVert = false;
    bool needHorz = false;
    if (clientCy < pictureCy) {
        needVert = true;
        if (pictureCx > clientCx - vertScrollCx)
            needHorz = true;
    }
    if (clientCx < pictureCx) {
        needHorz = true;
        if (pictureCy > clientCy - horzScrollCy)
            needVert = true;
    }

    if (needVert && vertScroll == NULLHANDLE)
        vertScroll = CreateScrollBar(client, SBS_VERT, clientCx - vertScrollCx, 0, vertScrollCx,
                                     clientCy, vertScrollId);
    if (needHorz && horzScroll == NULLHANDLE)
        horzScroll = CreateScrollBar(client, SBS_HORZ, 0, 0, clientCx, horzScrollCy, horzScrollId);

    if (!needVert && vertScroll != NULLHANDLE) {
        WinDestroyWindow(vertScroll);
        vertScroll = NULLHANDLE;
        vertPos = 0;
    }
    if (!needHorz && horzScroll != NULLHANDLE) {
        WinDestroyWindow(horzScroll);
        horzScroll = NULLHANDLE;
        horzPos = 0;
    }

    const bool haveVert = vertScroll != NULLHANDLE;
    const bool haveHorz = horzScroll != NULLHANDLE;
    viewX = 0;
    viewY = haveHorz ? horzScrollCy : 0;
    viewCx = haveVert ? clientCx - vertScrollCx : clientCx;
    viewCy = haveHorz ? clientCy - horzScrollCy : clientCy;
    if (haveVert)
        PlaceScrollBar(vertScroll, clientCx - vertScrollCx, viewY, vertScrollCx, viewCy);
    if (haveHorz)
        PlaceScrollBar(horzScroll, 0, 0, viewCx, horzScrollCy);

    if (haveVert)
        WinSendMsg(vertScroll, SBM_SETSCROLLBAR, MPFROMSHORT(vertPos),
                   MPFROM2SHORT(0, pictureCy - viewCy));
    if (haveHorz)
        WinSendMsg(horzScroll, SBM_SETSCROLLBAR, MPFROMSHORT(horzPos),
                   MPFROM2SHORT(0, pictureCx - viewCx));
    if (haveVert)
        WinSendMsg(vertScroll, SBM_SETTHUMBSIZE, MPFROM2SHORT(viewCy, pictureCy), 0);
    if (haveHorz)
        WinSendMsg(horzScroll, SBM_SETTHUMBSIZE, MPFROM2SHORT(viewCx, pictureCx), 0);

    if (pictureCx > viewCx) {
        if (horzPos > pictureCx - viewCx)
            horzPos = pictureCx - viewCx;
    } else {
        horzPos = 0;
    }
    if (pictureCy > viewCy) {
        if (vertPos > pictureCy - viewCy)
            vertPos = pictureCy - viewCy;
    } else {
        vertPos = 0;
    }
    return 0;
}
