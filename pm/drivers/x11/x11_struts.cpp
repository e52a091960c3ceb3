/*
 * Walks the window tree depth first from the root and gathers a strut from the viewable windows
 * that set one. Under questions the children of a window and Read turns a property into twelve
 * numbers; both work on the one Search, whose list becomes the result. The descent stops at a
 * window whose strut was read and at a client.
 */
#include "x11_struts.h"

#include "x11_properties.h"


#include <algorithm>

namespace {

struct Search {
    Display *dpy;
    LONG screenCx, screenCy;
    const PmStrutAtoms &atoms;
    const std::function<bool(Window)> &skip;
    std::vector<PmStrut> struts;

    // The window's strut, if it sets one; a plain one reserves along the whole edge.
    bool Read(Window w, bool partial)
    {
        // A partial strut with fewer than twelve values falls back to the plain one.
        std::vector<long> raw = partial ? PmX11LongValues(dpy, w, atoms.strutPartial, 12) : std::vector<long>{};
        if (raw.size() < 12) {
            raw = PmX11LongValues(dpy, w, atoms.strut, 4);
            if (raw.size() < 4)
                return false;
            raw.resize(4);
            // On a 1920x1080 screen a plain 0, 0, 24, 0 gains 0, 1079, 0, 1079, 0, 1919, 0, 1919:
            // inclusive ranges, along y for left and right, along x for top and bottom.
            raw.insert(raw.end(), {0, screenCy - 1, 0, screenCy - 1, 0, screenCx - 1, 0, screenCx - 1});
        }
        const std::vector<LONG> v(raw.begin(), raw.begin() + 12);
        struts.push_back(PmStrut{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]});
        return true;
    }

    // Searches the viewable children of a viewable window. One question for
    // each child's state and one for its properties' names keep the number of
    // round trips near two a window.
    void Under(Window parent)
    {
        Window rootReturn = None, parentReturn = None, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(dpy, parent, &rootReturn, &parentReturn, &children, &count))
            return;
        // Copied so that Xlib's list is freed before the recursion.
        const std::vector<Window> list(children, children + count);
        if (children)
            XFree(children);
        for (Window w : list) {
            if (skip(w))
                continue;
            // Nothing below an unmapped window is viewable, so its whole subtree can go.
            XWindowAttributes a;
            if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable)
                continue;
            int names = 0;
            Atom *properties = XListProperties(dpy, w, &names);
            Atom *end = properties ? properties + names : nullptr;
            auto has = [&](Atom name) { return properties && std::find(properties, end, name) != end; };
            // All three are looked up before XFree, as the lambda reads the list.
            const bool partial = has(atoms.strutPartial), plain = has(atoms.strut), client = has(atoms.wmState);
            if (properties)
                XFree(properties);
            if ((partial || plain) && Read(w, partial))
                continue;
            if (!client)
                Under(w);
        }
    }
};

}  // namespace

std::vector<PmStrut> PmFindStruts(Display *dpy, Window root, LONG screenCx, LONG screenCy, const PmStrutAtoms &atoms,
                                  const std::function<bool(Window)> &skip)
{
    Search search{dpy, screenCx, screenCy, atoms, skip, {}};
    search.Under(root);
    return std::move(search.struts);
}
