// The drag information of a file drag, as the layer makes it for the items a
// drag offers.
#ifndef PM_DRAG_INFO_H
#define PM_DRAG_INFO_H

#include "drag_offer.h"
#include "pm_drag.h"
#include "string_handles.h"

#include <string>
#include <string_view>
#include <vector>

#define DRT_UNKNOWN "Unknown"

// Splits at the last '/'; the container keeps that '/', so container + name is
// the path again. A path without '/' has an empty container.
void PmSplitPath(const std::string &path, std::string &container, std::string &name);

// One item per PmOfferedItem, each with its own string handles for the type, the
// rendering mechanisms and formats, the container and the source name. The
// caller holds the one use of the block; PmDeleteDragInfoStrings must run before
// the last DrgFreeDraginfo. Null when the block cannot be made.
PDRAGINFO PmMakeFileDragInfo(const std::vector<PmOfferedItem> &items, USHORT operation);
void PmDeleteDragInfoStrings(PDRAGINFO dragInfo);

#endif
