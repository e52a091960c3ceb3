// System values and the rectangle helpers.
#include "layer_state.h"
#include "look.h"
#include "pm.h"

LONG APIENTRY WinQuerySysValue(HWND, LONG iSysValue)
{
    switch (iSysValue) {
    case SV_CXSCREEN:
        if (LayerInitialised())
            QueryScreenSize();
        return Layer().screenCx;
    case SV_CYSCREEN:
        if (LayerInitialised())
            QueryScreenSize();
        return Layer().screenCy;
    case SV_CXVSCROLL:
        return kScrollBarSize;
    case SV_CYHSCROLL:
        return kScrollBarSize;
    case SV_CYTITLEBAR:
        return Scaled(kTitleBarHeight);
    case SV_CYMENU:
        return Scaled(kMenuItemHeight);
    case SV_CXBORDER:
    case SV_CYBORDER:
        return Scaled(kThinBorder);
    case SV_CXDLGFRAME:
    case SV_CYDLGFRAME:
        return Scaled(kDialogBorder);
    case SV_CXICON:
    case SV_CYICON:
        return Scaled(kIconSize);
    default:
        return 0;
    }
}

BOOL APIENTRY WinSetRect(HAB, PRECTL prcl, LONG xLeft, LONG yBottom, LONG xRight, LONG yTop)
{
    if (!prcl)
        return FALSE;
    *prcl = RECTL{xLeft, yBottom, xRight, yTop};
    return TRUE;
}

// A null pointer counts as empty, and so does an inverted rectangle.
BOOL APIENTRY WinIsRectEmpty(HAB, const RECTL *prcl)
{
    return !prcl || prcl->xRight <= prcl->xLeft || prcl->yTop <= prcl->yBottom;
}

BOOL APIENTRY WinIntersectRect(HAB hab, PRECTL prclDst, const RECTL *a, const RECTL *b)
{
    if (!prclDst || !a || !b)
        return FALSE;
    // Built in a local first, so prclDst may be the same rectangle as a or b. Rectangles that only
    // touch, such as x 0 to 10 and 10 to 20, give width 0, and the result is then zeroed and FALSE
    // returned.
    RECTL r{a->xLeft > b->xLeft ? a->xLeft : b->xLeft, a->yBottom > b->yBottom ? a->yBottom : b->yBottom,
            a->xRight < b->xRight ? a->xRight : b->xRight, a->yTop < b->yTop ? a->yTop : b->yTop};
    if (WinIsRectEmpty(hab, &r)) {
        *prclDst = RECTL{0, 0, 0, 0};
        return FALSE;
    }
    *prclDst = r;
    return TRUE;
}

BOOL APIENTRY WinPtInRect(HAB, const RECTL *prcl, const POINTL *pptl)
{
    // Left and bottom edges are inside, right and top outside, so an empty rectangle contains no
    // point.
    return prcl && pptl && pptl->x >= prcl->xLeft && pptl->x < prcl->xRight &&
           pptl->y >= prcl->yBottom && pptl->y < prcl->yTop;
}
