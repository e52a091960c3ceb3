// String handles of the drag calls: each handle owns a copy of its string.
#include "pm_drag.h"

#include "handle_table.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

HandleTable<std::string> &StringHandles()
{
    // Built on the first call, so it is ready whichever caller comes first.
    static HandleTable<std::string> table(0x50000001);
    return table;
}

}

HSTR APIENTRY DrgAddStrHandle(PCSZ psz)
{
    if (!psz)
        return NULLHANDLE;
    try {
        // The unique_ptr owns the copy until the table has taken it, so an exception from Add does
        // not leak the string.
        auto copy = std::make_unique<std::string>(psz);
        HSTR handle = StringHandles().Add(copy.get());
        copy.release();
        return handle;
    } catch (const std::bad_alloc &) {
        return NULLHANDLE;
    }
}

BOOL APIENTRY DrgDeleteStrHandle(HSTR hstr)
{
    std::string *text = StringHandles().Find(hstr);
    if (!text)
        return FALSE;
    // The entry leaves the table before the string is freed, so no handle leads to freed memory.
    StringHandles().Remove(hstr);
    delete text;
    return TRUE;
}

ULONG APIENTRY DrgQueryStrName(HSTR hstr, ULONG cbBuffer, PSZ pBuffer)
{
    if (cbBuffer == 0 || !pBuffer)
        return 0;
    const std::string *text = StringHandles().Find(hstr);
    ULONG length = 0;
    if (text) {
        // One byte is kept for the terminator: "picture" in a 5-byte buffer becomes "pict" and 4
        // is returned. An unknown handle yields an empty string and 0.
        length = text->size() < cbBuffer - 1 ? static_cast<ULONG>(text->size()) : cbBuffer - 1;
        std::memcpy(pBuffer, text->data(), length);
    }
    pBuffer[length] = '\0';
    return length;
}

ULONG APIENTRY DrgQueryStrNameLen(HSTR hstr)
{
    const std::string *text = StringHandles().Find(hstr);
    return text ? static_cast<ULONG>(text->size()) : 0;
}
