// Drags that another program offers, as a display driver hands them to the
// layer: the items by name and the operation the keys held ask for. The layer
// makes the DRAGINFO its windows see; the driver keeps it only to name the drag
// in the calls below, from PmBeginDrag to PmEndDrag.
#ifndef PM_DRAG_OFFER_H
#define PM_DRAG_OFFER_H

#include "pm_drag.h"

#include <string>
#include <vector>

#define DRM_OS2FILE "DRM_OS2FILE"
#define DRF_UNKNOWN "DRF_UNKNOWN"

// One item of a drag offer: by the file mechanism, a local path, split at its
// last '/' into container and source name; by another rendering mechanism,
// whatever the source named the item by.
struct PmOfferedItem {
    std::string path;
    std::string rmf = "<" DRM_OS2FILE "," DRF_UNKNOWN ">";
};

// The action a drag source proposes.
enum class PmDragAction { Copy, Move, Link, Ask, Other };

// The operation (DO_) for the keys held, KC_SHIFT and KC_CTRL of modifiers,
// and the source's proposal.
USHORT PmDragOperation(USHORT modifiers, PmDragAction proposed);

struct PmDragOffer {
    std::vector<PmOfferedItem> items;
    USHORT operation = DO_DEFAULT;
};

// The drag's DRAGINFO, of which the driver holds one use; null when it cannot
// be made.
PDRAGINFO PmBeginDrag(const PmDragOffer &offer);
// Gives up the driver's use, and the strings of the items; null is ignored.
void PmEndDrag(PDRAGINFO drag);

// The drag over a desktop point with the operation now asked for. DragOver
// returns the target's answer (MRFROM2SHORT(reply, operation)); DragLeave tells
// the last target that the drag has gone; Drop returns 0 when no window took
// the drop. After Drop or DragLeave only PmEndDrag is left.
MRESULT PmInputDragOver(PDRAGINFO drag, USHORT operation, LONG x, LONG y);
void PmInputDragLeave(PDRAGINFO drag);
MRESULT PmInputDrop(PDRAGINFO drag, LONG x, LONG y);

#endif
