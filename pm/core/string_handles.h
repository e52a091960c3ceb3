// String handles as the layer's own code makes and reads them.
#ifndef PM_CORE_STRING_HANDLES_H
#define PM_CORE_STRING_HANDLES_H

#include "pm_drag.h"

#include <string_view>

// A string handle for text up to its first NUL, as DrgAddStrHandle would make
// from a NUL-terminated copy of it.
HSTR PmAddStrHandle(std::string_view text);
// The string a handle holds, read in place; empty for an unknown handle.
const char *PmStrHandleText(HSTR hstr);

#endif
