// String handles of the drag calls: each handle owns a NUL-terminated copy of
// its string in one heap block.
#include "pm_drag.h"

#include "drag_support.h"
#include "handle_table.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

HandleTable<char> &StringHandles()
{
    static HandleTable<char> table(0x50000001);
    return table;
}

}

HSTR PmAddStrHandle(std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    auto *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (!copy)
        return NULLHANDLE;
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    try {
        return StringHandles().Add(copy);
    } catch (const std::bad_alloc &) {
        std::free(copy);
        return NULLHANDLE;
    }
}

const char *PmStrHandleText(HSTR hstr)
{
    const char *text = StringHandles().Find(hstr);
    return text ? text : "";
}

HSTR APIENTRY DrgAddStrHandle(PCSZ psz)
{
    return psz ? PmAddStrHandle(psz) : NULLHANDLE;
}

BOOL APIENTRY DrgDeleteStrHandle(HSTR hstr)
{
    char *text = StringHandles().Find(hstr);
    if (!text)
        return FALSE;
    StringHandles().Remove(hstr);
    std::free(text);
    return TRUE;
}

ULONG APIENTRY DrgQueryStrName(HSTR hstr, ULONG cbBuffer, PSZ pBuffer)
{
    if (cbBuffer == 0 || !pBuffer)
        return 0;
    const char *text = PmStrHandleText(hstr);
    size_t size = std::strlen(text);
    ULONG length = size < cbBuffer - 1 ? static_cast<ULONG>(size) : cbBuffer - 1;
    std::memcpy(pBuffer, text, length);
    pBuffer[length] = '\0';
    return length;
}

ULONG APIENTRY DrgQueryStrNameLen(HSTR hstr)
{
    return static_cast<ULONG>(std::strlen(PmStrHandleText(hstr)));
}
