// Window titles as window managers read them: _NET_WM_NAME in UTF-8, and
// WM_NAME for those that read only that, in Latin-1 where it will do and as
// compound text otherwise.
#ifndef PM_DRIVERS_X11_TITLE_H
#define PM_DRIVERS_X11_TITLE_H

#include "x11_driver.h"

#include <string>

namespace x11 {

// The text as compound text, as Xutf8TextListToTextProperty makes it in a
// UTF-8 locale, whatever this process's locale is; false when Xlib cannot
// convert it.
bool CompoundText(const std::string &utf8, std::string &out);

// WM_NAME's bytes for a title: Latin-1 as STRING when every character fits,
// else compound text; Latin-1 with '?' for what does not fit when compound
// text cannot be had.
struct WmName {
    std::string bytes;
    bool compoundText;
};
WmName WmNameOf(const std::string &utf8);

// The title, up to its first line end, as every one of those properties.
void SetTitle(X11Driver &d, XWin *w, const char *utf8);

}  // namespace x11

#endif
