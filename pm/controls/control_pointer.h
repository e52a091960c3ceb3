// The pointer as mouse messages give it to the controls that track it.
#ifndef PM_CONTROL_POINTER_H
#define PM_CONTROL_POINTER_H

#include "pm_win.h"

// The position a mouse message carries, in the window's own coordinates.
inline POINTL PointerOf(MPARAM mp1) { return POINTL{SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1))}; }

// Whether that position is inside the window; a capturing control sees
// positions outside it too.
inline bool PointerInside(HWND hwnd, MPARAM mp1)
{
    RECTL rect{};
    const POINTL at = PointerOf(mp1);
    return WinQueryWindowRect(hwnd, &rect) && WinPtInRect(0, &rect, &at);
}

#endif
