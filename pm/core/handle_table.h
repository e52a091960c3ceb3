// Maps the layer's 32-bit handles to its objects. Handles are never reused
// within a run, so a stale handle finds nothing instead of a newer object.
#ifndef PM_HANDLE_TABLE_H
#define PM_HANDLE_TABLE_H

#include "pm_types.h"

#include <unordered_map>

template <typename T>
class HandleTable {
public:
    explicit HandleTable(ULONG firstHandle) : next_(firstHandle) {}

    ULONG Add(T *object)
    {
        ULONG handle = next_++;
        objects_[handle] = object;
        return handle;
    }
    T *Find(ULONG handle) const
    {
        auto it = objects_.find(handle);
        return it == objects_.end() ? nullptr : it->second;
    }
    void Remove(ULONG handle) { objects_.erase(handle); }
    // Deletes every object; their handles stay spent.
    void DeleteAll()
    {
        for (const auto &entry : objects_)
            delete entry.second;
        objects_.clear();
    }

private:
    ULONG next_;
    std::unordered_map<ULONG, T *> objects_;
};

#endif
