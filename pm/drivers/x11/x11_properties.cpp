/*
 * Reads a property in a single request and copies it out, so callers never own Xlib's buffer.
 */
#include "x11_properties.h"

#include <X11/Xutil.h>

std::vector<long> PmX11LongValues(Display *dpy, Window on, Atom property, long most)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::vector<long> values;
    // Xlib returns 32-bit items as an array of long, even where long is 64 bits wide.
    if (XGetWindowProperty(dpy, on, property, 0, most, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32)
        values.assign(reinterpret_cast<long *>(data), reinterpret_cast<long *>(data) + count);
    if (data)
        XFree(data);
    return values;
}
