// Titles in UTF-8, Latin-1 and compound text. Compound text comes from Xlib's
// own converters, opened for a UTF-8 locale by its name.
#include "x11_title.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <climits>
#include <cstdio>

// Xlib's converters between text encodings, which it exports but declares in
// no installed header.
extern "C" {
struct XlcLocale;
struct XlcConverter;
XlcLocale *_XOpenLC(char *name);
XlcConverter *_XlcOpenConverter(XlcLocale *fromLocale, const char *fromType, XlcLocale *toLocale,
                                const char *toType);
int _XlcConvert(XlcConverter *converter, XPointer *from, int *fromLeft, XPointer *to, int *toLeft,
                XPointer *args, int argCount);
void _XlcCloseConverter(XlcConverter *converter);
}

namespace x11 {
namespace {

// The text in Latin-1, '?' for every character that does not fit; false when
// one did not, or when the text is not UTF-8.
bool ToLatin1(const std::string &utf8, std::string &out)
{
    bool fits = true;
    out.clear();
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(char(c));
            i += 1;
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            out.push_back(char(((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu)));
            i += 2;
        } else {
            fits = false;
            out.push_back('?');
            for (i += 1; i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80; ++i) {
            }
        }
    }
    return fits;
}

}  // namespace

// Xutf8TextListToTextProperty picks Xlib's converters by the process's
// LC_CTYPE, and switching the locale is not safe while another thread may read
// it, so the converters of a UTF-8 locale are opened by its name instead.
bool CompoundText(const std::string &utf8, std::string &out)
{
    static XlcLocale *const utf8Locale = _XOpenLC(const_cast<char *>("C.UTF-8"));
    XlcConverter *converter =
        utf8Locale ? _XlcOpenConverter(utf8Locale, "utf8String", utf8Locale, "compoundText") : nullptr;
    if (!converter)
        return false;
    // As much room as Xlib's own call gives, so that a long text ends where it ends there.
    const size_t room = ((utf8.size() + 1) * 3 / BUFSIZ + 1) * BUFSIZ;
    if (room > size_t(INT_MAX)) {
        _XlcCloseConverter(converter);
        return false;
    }
    out.assign(room, '\0');
    XPointer from = const_cast<char *>(utf8.data());
    XPointer to = out.data();
    int fromLeft = int(utf8.size()), toLeft = int(room);
    const int result = _XlcConvert(converter, &from, &fromLeft, &to, &toLeft, nullptr, 0);
    _XlcCloseConverter(converter);
    out.resize(size_t(to - out.data()));
    return result >= 0;
}

WmName WmNameOf(const std::string &utf8)
{
    WmName name{std::string(), false};
    if (!ToLatin1(utf8, name.bytes)) {
        std::string compound;
        if (CompoundText(utf8, compound)) {
            name.bytes.swap(compound);
            name.compoundText = true;
        }
    }
    return name;
}

void SetTitle(X11Driver &d, XWin *w, const char *utf8)
{
    if (!Usable(d) || !utf8)
        return;
    std::string title(utf8);
    title = title.substr(0, title.find_first_of("\r\n"));
    for (Atom property : {d.atoms.netWmName, d.atoms.netWmIconName})
        XChangeProperty(d.dpy, w->xid, property, d.atoms.utf8String, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(title.data()), int(title.size()));
    // For window managers that read only WM_NAME.
    WmName name = WmNameOf(title);
    XTextProperty text{};
    text.value = reinterpret_cast<unsigned char *>(name.bytes.data());
    text.encoding = name.compoundText ? d.atoms.compoundText : XA_STRING;
    text.format = 8;
    text.nitems = name.bytes.size();
    XSetWMName(d.dpy, w->xid, &text);
    XSetWMIconName(d.dpy, w->xid, &text);
}

}  // namespace x11
