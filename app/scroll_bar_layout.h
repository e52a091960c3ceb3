// The state of a scrolled view of the picture inside the client: the client
// size laid out for, the bars, the part of the client left to the picture and
// the scroll positions.
#ifndef APP_SCROLL_BAR_LAYOUT_H
#define APP_SCROLL_BAR_LAYOUT_H

#include "pm.h"

struct ScrollBarState {
    // Parent and owner of the bars.
    HWND client;
    HWND vertScroll;
    HWND horzScroll;
    LONG vertScrollCx;
    LONG horzScrollCy;
    LONG clientCx;
    LONG clientCy;
    LONG viewCx;
    LONG viewCy;
    LONG viewX;
    LONG viewY;
    LONG vertPos;
    LONG horzPos;
    LONG vertScrollId;
    LONG horzScrollId;

    // Takes the bar sizes from the system values once, for the whole run.
    ScrollBarState();

    // Lays out the bars for a picture of pictureCx x pictureCy in a client of
    // cx x cy (a negative value keeps the stored client size). Always 0.
    LONG LayoutScrollBars(SHORT cx, SHORT cy, LONG pictureCx, LONG pictureCy);
};

#endif
