// GpiQueryTextBox: the extent of a string in the one font the layer draws with.
#include "painter.h"
#include "pm.h"
#include "presentation_space.h"

#include <string>

BOOL APIENTRY GpiQueryTextBox(HPS hps, LONG lCount1, PCSZ pchString, LONG lCount2, PPOINTL aptlPoints)
{
    if (!FindPresentationSpace(hps) || lCount1 < 0 || (lCount1 > 0 && !pchString) || lCount2 < 0 ||
        (lCount2 > 0 && !aptlPoints))
        return FALSE;
    const LONG width = TextWidth(std::string(pchString ? pchString : "", size_t(lCount1)));
    // The layer keeps no separate descent: the box stands on the baseline.
    const LONG height = TextHeight();
    const POINTL box[TXTBOX_COUNT] = {{0, height}, {0, 0}, {width, height}, {width, 0}, {width, 0}};
    for (LONG i = 0; i < lCount2 && i < TXTBOX_COUNT; ++i)
        aptlPoints[i] = box[i];
    return TRUE;
}
