// text/uri-list, as drag sources offer it, made into the items of a file drag.
#ifndef PM_DRAG_URI_LIST_H
#define PM_DRAG_URI_LIST_H

#include "drag_offer.h"

#include <string>
#include <string_view>
#include <vector>

// The rendering mechanism of an item that is not a local file.
#define PM_URL_RMF "<DRM_URL," DRF_UNKNOWN ">"

// The local path a file URI names, percent-decoded to raw bytes: the host must be
// empty, "localhost" or hostName. False for every other URI, and for a path that
// would hold a NUL byte or has a malformed escape.
bool PmFileUriPath(std::string_view uri, std::string_view hostName, std::string &path);

// One item per URI line (CRLF or LF ends; lines starting with '#' and empty lines
// skipped): local files with DRM_OS2FILE, anything else with PM_URL_RMF and the
// URI itself as the path.
std::vector<PmOfferedItem> PmParseUriList(std::string_view text, std::string_view hostName);

#endif
