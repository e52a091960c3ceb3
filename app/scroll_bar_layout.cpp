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

namespace {

struct NeededBars {
    bool vert;
    bool horz;
};

// A bar is needed where the picture overflows the client, or where the other
// bar is needed and the room it takes makes the picture overflow.
NeededBars BarsNeeded(const ScrollBarState &bars, LONG pictureCx, LONG pictureCy)
{
    NeededBars needed = {false, false};
    if (bars.clientCy < pictureCy) {
        needed.vert = true;
        if (pictureCx > bars.clientCx - bars.vertScrollCx)
            needed.horz = true;
    }
    if (bars.clientCx < pictureCx) {
        needed.horz = true;
        if (pictureCy > bars.clientCy - bars.horzScrollCy)
            needed.vert = true;
    }
    return needed;
}

HWND CreateScrollBar(HWND client, ULONG direction, LONG x, LONG y, LONG cx, LONG cy, LONG id)
{
    return WinCreateWindow(client, WC_SCROLLBAR, nullptr, WS_VISIBLE | direction, x, y, cx, cy,
                           client, HWND_BOTTOM, (ULONG)id, nullptr, nullptr);
}

void DestroyScrollBar(HWND *bar, LONG *position)
{
    WinDestroyWindow(*bar);
    *bar = NULLHANDLE;
    *position = 0;
}

// Creates the needed bars that are missing and destroys the others, the
// vertical one first each time.
void KeepNeededBars(ScrollBarState &bars, NeededBars needed)
{
    if (needed.vert && bars.vertScroll == NULLHANDLE)
        bars.vertScroll = CreateScrollBar(bars.client, SBS_VERT, bars.clientCx - bars.vertScrollCx,
                                          0, bars.vertScrollCx, bars.clientCy, bars.vertScrollId);
    if (needed.horz && bars.horzScroll == NULLHANDLE)
        bars.horzScroll = CreateScrollBar(bars.client, SBS_HORZ, 0, 0, bars.clientCx,
                                          bars.horzScrollCy, bars.horzScrollId);
    if (!needed.vert && bars.vertScroll != NULLHANDLE)
        DestroyScrollBar(&bars.vertScroll, &bars.vertPos);
    if (!needed.horz && bars.horzScroll != NULLHANDLE)
        DestroyScrollBar(&bars.horzScroll, &bars.horzPos);
}

void PlaceScrollBar(HWND bar, LONG x, LONG y, LONG cx, LONG cy)
{
    WinSetWindowPos(bar, NULLHANDLE, x, y, cx, cy, SWP_SIZE | SWP_MOVE);
}

// The view is the client less the bars; the vertical bar runs down to the
// horizontal one, which runs along the bottom up to the vertical one.
void PlaceBars(ScrollBarState &bars)
{
    const bool haveVert = bars.vertScroll != NULLHANDLE;
    const bool haveHorz = bars.horzScroll != NULLHANDLE;
    bars.viewX = 0;
    bars.viewY = haveHorz ? bars.horzScrollCy : 0;
    bars.viewCx = haveVert ? bars.clientCx - bars.vertScrollCx : bars.clientCx;
    bars.viewCy = haveHorz ? bars.clientCy - bars.horzScrollCy : bars.clientCy;
    if (haveVert)
        PlaceScrollBar(bars.vertScroll, bars.clientCx - bars.vertScrollCx, bars.viewY,
                       bars.vertScrollCx, bars.viewCy);
    if (haveHorz)
        PlaceScrollBar(bars.horzScroll, 0, 0, bars.viewCx, bars.horzScrollCy);
}

// Each bar's range runs to the picture's size less the view's, with the
// stored position as it stands; then the thumbs, the view's part of the whole.
void SetUpBars(const ScrollBarState &bars, LONG pictureCx, LONG pictureCy)
{
    if (bars.vertScroll != NULLHANDLE)
        WinSendMsg(bars.vertScroll, SBM_SETSCROLLBAR, MPFROMSHORT(bars.vertPos),
                   MPFROM2SHORT(0, pictureCy - bars.viewCy));
    if (bars.horzScroll != NULLHANDLE)
        WinSendMsg(bars.horzScroll, SBM_SETSCROLLBAR, MPFROMSHORT(bars.horzPos),
                   MPFROM2SHORT(0, pictureCx - bars.viewCx));
    if (bars.vertScroll != NULLHANDLE)
        WinSendMsg(bars.vertScroll, SBM_SETTHUMBSIZE, MPFROM2SHORT(bars.viewCy, pictureCy), 0);
    if (bars.horzScroll != NULLHANDLE)
        WinSendMsg(bars.horzScroll, SBM_SETTHUMBSIZE, MPFROM2SHORT(bars.viewCx, pictureCx), 0);
}

// A position past the end of its range is lowered to the end; where the
// picture fits there is no range, and the position is 0.
LONG ClampedPosition(LONG position, LONG pictureSize, LONG viewSize)
{
    if (pictureSize <= viewSize)
        return 0;
    return position > pictureSize - viewSize ? pictureSize - viewSize : position;
}

}  // namespace

LONG ScrollBarState::LayoutScrollBars(SHORT cx, SHORT cy, LONG pictureCx, LONG pictureCy)
{
    if (cx >= 0 && cy >= 0) {
        clientCx = cx;
        clientCy = cy;
    }
    KeepNeededBars(*this, BarsNeeded(*this, pictureCx, pictureCy));
    PlaceBars(*this);
    SetUpBars(*this, pictureCx, pictureCy);
    horzPos = ClampedPosition(horzPos, pictureCx, viewCx);
    vertPos = ClampedPosition(vertPos, pictureCy, viewCy);
    return 0;
}
