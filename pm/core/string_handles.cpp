// String handles of the drag calls: each handle owns a NUL-terminated copy of
// its string in one heap block.
#include "pm_drag.h"

#include "string_handles.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Drags make and drop handles by the thousand, so the table keeps them in
// place: open addressing with linear probing and no allocation per handle. A
// deleted handle leaves its slot marked (a null text) until the next rebuild,
// which comes once live and marked slots fill half the table. Handles count up
// from a base and are not reused within a run; since a handle is its own hash,
// live handles made close together rarely collide.
class StringTable {
public:
    // Null when the table cannot grow.
    HSTR Add(char *text)
    {
        if ((used_ + marked_ + 1) * 2 > slots_.size() && !Rebuild())
            return NULLHANDLE;
        HSTR handle = next_++;
        if (next_ == NULLHANDLE)
            next_++;
        Place({handle, text});
        used_++;
        return handle;
    }

    char *Find(HSTR handle) const
    {
        size_t i = Locate(handle);
        return i == kNone ? nullptr : slots_[i].text;
    }

    // The string the handle held, now the caller's to free; null if none.
    char *Take(HSTR handle)
    {
        size_t i = Locate(handle);
        if (i == kNone)
            return nullptr;
        char *text = slots_[i].text;
        slots_[i].text = nullptr;
        used_--;
        marked_++;
        return text;
    }

private:
    struct Slot {
        HSTR handle = NULLHANDLE;  // none: the slot was never used since the rebuild
        char *text = nullptr;      // none in a used slot: its handle was deleted
    };
    static constexpr size_t kNone = ~size_t(0);

    size_t Locate(HSTR handle) const
    {
        if (slots_.empty() || handle == NULLHANDLE)
            return kNone;
        const size_t mask = slots_.size() - 1;
        for (size_t i = handle & mask; slots_[i].handle != NULLHANDLE; i = (i + 1) & mask)
            if (slots_[i].handle == handle && slots_[i].text)
                return i;
        return kNone;
    }

    // Into the first slot free for it: never used, or marked. The handle is
    // new, so a marked slot further on cannot hold it.
    void Place(Slot slot)
    {
        const size_t mask = slots_.size() - 1;
        size_t i = slot.handle & mask;
        while (slots_[i].text)
            i = (i + 1) & mask;
        if (slots_[i].handle != NULLHANDLE)
            marked_--;
        slots_[i] = slot;
    }

    // Drops the marked slots, doubling the table when the live ones would
    // still fill a quarter of it.
    bool Rebuild()
    {
        size_t size = slots_.empty() ? 64 : slots_.size();
        if ((used_ + 1) * 4 > size)
            size *= 2;
        std::vector<Slot> old;
        try {
            old.resize(size);
        } catch (const std::bad_alloc &) {
            return false;
        }
        old.swap(slots_);
        marked_ = 0;
        for (const Slot &slot : old)
            if (slot.text)
                Place(slot);
        return true;
    }

    std::vector<Slot> slots_;  // a power of two in size
    size_t used_ = 0;
    size_t marked_ = 0;
    HSTR next_ = 0x50000001;
};

StringTable &StringHandles()
{
    static StringTable table;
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
    HSTR handle = StringHandles().Add(copy);
    if (!handle)
        std::free(copy);
    return handle;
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
    char *text = StringHandles().Take(hstr);
    if (!text)
        return FALSE;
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
