// The drag part's own helpers: the drag information of a file drag and the
// rendering-mechanism parser on its own so that
// it can be exercised without string handles.
#ifndef PM_DRAG_SUPPORT_H
#define PM_DRAG_SUPPORT_H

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

// Whether a rendering-mechanism-and-format string offers mech with fmt; a null
// mech or fmt stands for any. Never reads past the string's terminating NUL.
bool PmRmfOffers(const char *rmf, const char *mech, const char *fmt);

// Whether a comma-separated type list holds type; with firstOnly, only its first
// (true) type counts.
bool PmTypeListHas(const char *types, const char *type, bool firstOnly);

#endif
