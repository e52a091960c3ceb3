// Window classes: the program's own and the preregistered controls.
#include "controls.h"
#include "layer_state.h"
#include "window.h"

#include <cstdlib>

namespace {

const WindowClass *Preregistered(uintptr_t atom)
{
    static const WindowClass classes[] = {
        {"#1", FrameWindowProc, CS_FRAME | CS_CLIPCHILDREN, 0, FrameCloseRequest},
        {"#2", nullptr, 0, 0},
        {"#3", ButtonWindowProc, 0, 0},
        {"#4", MenuWindowProc, CS_SAVEBITS, 0, MenuCloseRequest},
        {"#5", StaticWindowProc, 0, 0},
        {"#6", nullptr, 0, 0},
        {"#7", nullptr, 0, 0},
        {"#8", ScrollBarWindowProc, CS_SIZEREDRAW, 0},
        {"#9", TitleBarWindowProc, CS_SIZEREDRAW, 0},
    };
    ULONG index = ULONG(atom & 0xffff);
    if (index < 1 || index > sizeof classes / sizeof classes[0] || !classes[index - 1].proc)
        return nullptr;
    return &classes[index - 1];
}

}  // namespace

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
