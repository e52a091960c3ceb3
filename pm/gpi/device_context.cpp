#include "pm_gpi.h"
#include "handle_table.h"
#include "presentation_space.h"

#include <new>

// Never destroyed, so that handles can still be closed during static destruction.
HandleTable<DeviceContext> &DeviceContexts()
{
    static HandleTable<DeviceContext> *table = new HandleTable<DeviceContext>(0x20000001);
    return *table;
}

DeviceContext *FindDeviceContext(HDC hdc)
{
    return hdc == 0 ? nullptr : DeviceContexts().Find(hdc);
}

HDC APIENTRY DevOpenDC(HAB hab, LONG lType, PCSZ, LONG, PDEVOPENDATA, HDC)
{
    if (hab == 0 || lType != OD_MEMORY)
        return 0;
    DeviceContext *dc = new (std::nothrow) DeviceContext;
    if (!dc)
        return 0;
    dc->type = lType;
    dc->handle = DeviceContexts().Add(dc);
    return dc->handle;
}

HMODULE APIENTRY DevCloseDC(HDC hdc)
{
    DeviceContext *dc = FindDeviceContext(hdc);
    if (!dc)
        return 0;
    // A presentation space still associated stays usable; it keeps the stale
    // handle, which marks it as a memory presentation space.
    DeviceContexts().Remove(hdc);
    delete dc;
    return 1;
}
