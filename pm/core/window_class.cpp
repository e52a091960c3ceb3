// Window classes: the program's own and the preregistered ones.
#include "layer_state.h"
#include "window.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Set to null before any constructor runs, so registrations in different source files can link
// themselves in whatever order they are initialised.
const SystemClassRegistration *firstSystemClass = nullptr;

const WindowClass *Preregistered(uintptr_t atom)
{
    for (const SystemClassRegistration *r = firstSystemClass; r; r = r->next)
        if (r->atom == ULONG(atom & 0xffff))
            return &r->windowClass;
    return nullptr;
}

}  // namespace

// The class name is a number carried in a pointer, never a string to read. Its low 16 bits become
// the atom. next takes the old list head before this object replaces it, and the object must stay
// alive while lookups run.
SystemClassRegistration::SystemClassRegistration(PCSZ atomName, PFNWP proc, ULONG style,
                                                 void (*closeRequest)(HWND))
    : atom(ULONG(reinterpret_cast<uintptr_t>(atomName) & 0xffff)), next(firstSystemClass)
{
    char name[12];
    std::snprintf(name, sizeof name, "#%lu", static_cast<unsigned long>(atom));
    windowClass.name = name;
    windowClass.proc = proc;
    windowClass.style = style;
    windowClass.closeRequest = closeRequest;
    firstSystemClass = this;
}

// Accepts 0xffff0003 as a pointer value, "#3" as text, or a registered name; the first two find
// the same class. The pointer test must come first, since such a value cannot be dereferenced.
const WindowClass *FindWindowClass(PCSZ name)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(name);
    if ((value >> 16) == 0xffff)
        return Preregistered(value);
    if (!name)
        return nullptr;
    if (name[0] == '#') {
        char *end = nullptr;
        unsigned long atom = std::strtoul(name + 1, &end, 10);
        // Text with anything after the digits, such as "#12ab", is looked up as an ordinary name.
        if (end && *end == 0)
            return Preregistered(atom);
    }
    auto it = Layer().classes.find(name);
    return it == Layer().classes.end() ? nullptr : &it->second;
}

BOOL APIENTRY WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle,
                               ULONG cbWindowData)
{
    if (!hab || hab != Layer().hab || !pszClassName || (reinterpret_cast<uintptr_t>(pszClassName) >> 16) == 0xffff ||
        !*pszClassName)
        return FALSE;
    // Registering a name again overwrites its entry, while existing windows keep the procedure
    // copied at their creation.
    WindowClass &c = Layer().classes[pszClassName];
    c.name = pszClassName;
    c.proc = pfnWndProc;
    c.style = flStyle;
    c.cbWindowData = cbWindowData;
    return TRUE;
}

LONG APIENTRY WinQueryClassName(HWND hwnd, LONG cchMax, PCH pch)
{
    Window *w = FindWindow(hwnd);
    if (!w || !w->windowClass || !pch || cchMax <= 0)
        return 0;
    const std::string &name = w->windowClass->name;
    LONG n = LONG(name.size()) < cchMax - 1 ? LONG(name.size()) : cchMax - 1;
    name.copy(pch, size_t(n));
    pch[n] = 0;
    return n;
}
