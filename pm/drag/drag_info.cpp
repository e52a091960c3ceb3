// Drag information blocks: a DRAGINFO header directly followed by its DRAGITEMs,
// in one heap block. Blocks are counted by use and known by address, so a
// pointer the layer did not hand out is refused instead of dereferenced.
#include "pm_drag.h"

#include "drag_info.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>

namespace {

// Makes, shares and frees drag information blocks and guards access to their items. A table maps
// the address of a live block to its use count and item count, and the calls given a block look it
// up there, so an unknown pointer yields FALSE, 0 or null. Allocation starts a block at one use,
// access adds one, and the free that reaches zero drops both entry and memory. The file-drag
// helpers build on this: one fills a block with string handles made from paths, the other deletes
// those handles, which must happen while the block is still live.
struct LiveBlock {
    ULONG uses;
    ULONG items;  // as allocated; the header's cditem is writable by anyone
};

std::unordered_map<PDRAGINFO, LiveBlock> &LiveBlocks()
{
    // Built on first use, so a call made while other static objects are being constructed still
    // finds a ready table.
    static std::unordered_map<PDRAGINFO, LiveBlock> blocks;
    return blocks;
}

// The address serves only as a key and is not read through, so null or an unknown pointer just
// gives null. The entry returned stays valid until it is erased, even when the table grows.
LiveBlock *FindBlock(PDRAGINFO pdinfo)
{
    auto it = LiveBlocks().find(pdinfo);
    return it == LiveBlocks().end() ? nullptr : &it->second;
}

PDRAGITEM Items(PDRAGINFO pdinfo)
{
    return reinterpret_cast<PDRAGITEM>(pdinfo + 1);
}

PDRAGITEM FindItem(PDRAGINFO pdinfo, ULONG index)
{
    const LiveBlock *block = FindBlock(pdinfo);
    if (!block || index >= block->items)
        return nullptr;
    return Items(pdinfo) + index;
}

}

PDRAGINFO APIENTRY DrgAllocDraginfo(ULONG cditem)
{
    if (cditem > 0xFFFF)  // cditem is a USHORT
        return nullptr;
    size_t size = sizeof(DRAGINFO) + cditem * sizeof(DRAGITEM);
    // Zeroed memory leaves the handles of items not yet filled null, which PmDeleteDragInfoStrings
    // relies on when a block is only partly filled.
    auto *pdinfo = static_cast<PDRAGINFO>(std::calloc(1, size));
    if (!pdinfo)
        return nullptr;
    try {
        LiveBlocks().emplace(pdinfo, LiveBlock{1, cditem});
    } catch (const std::bad_alloc &) {
        // Without an entry the other calls would refuse the block and nobody could free it, so it
        // goes at once.
        std::free(pdinfo);
        return nullptr;
    }
    pdinfo->cbDraginfo = static_cast<ULONG>(size);
    pdinfo->cbDragitem = sizeof(DRAGITEM);
    pdinfo->usOperation = DO_DEFAULT;
    pdinfo->cditem = static_cast<USHORT>(cditem);
    return pdinfo;
}

BOOL APIENTRY DrgAccessDraginfo(PDRAGINFO pdinfo)
{
    LiveBlock *block = FindBlock(pdinfo);
    if (!block)
        return FALSE;
    block->uses++;
    return TRUE;
}

BOOL APIENTRY DrgFreeDraginfo(PDRAGINFO pdinfo)
{
    LiveBlock *block = FindBlock(pdinfo);
    if (!block)
        return FALSE;
    if (--block->uses == 0) {
        LiveBlocks().erase(pdinfo);
        std::free(pdinfo);
    }
    return TRUE;
}

ULONG APIENTRY DrgQueryDragitemCount(PDRAGINFO pdinfo)
{
    const LiveBlock *block = FindBlock(pdinfo);
    return block ? block->items : 0;
}

PDRAGITEM APIENTRY DrgQueryDragitemPtr(PDRAGINFO pdinfo, ULONG ulIndex)
{
    return FindItem(pdinfo, ulIndex);
}

// A zero size copies nothing and so fails, like a missing buffer.
BOOL APIENTRY DrgQueryDragitem(PDRAGINFO pdinfo, ULONG cbBuffer, PDRAGITEM pditem, ULONG iItem)
{
    PDRAGITEM item = FindItem(pdinfo, iItem);
    if (!item || !pditem || cbBuffer == 0)
        return FALSE;
    // A short buffer gets only the leading bytes of the item; a longer one is left untouched past
    // sizeof(DRAGITEM).
    std::memcpy(pditem, item, cbBuffer < sizeof(DRAGITEM) ? cbBuffer : sizeof(DRAGITEM));
    return TRUE;
}

BOOL APIENTRY DrgSetDragitem(PDRAGINFO pdinfo, PDRAGITEM pditem, ULONG cbBuffer, ULONG iItem)
{
    PDRAGITEM item = FindItem(pdinfo, iItem);
    if (!item || !pditem || cbBuffer == 0)
        return FALSE;
    std::memcpy(item, pditem, cbBuffer < sizeof(DRAGITEM) ? cbBuffer : sizeof(DRAGITEM));
    return TRUE;
}

namespace {

// Where a path's name starts: just past its last '/'.
size_t NameStart(std::string_view path)
{
    // In "/tmp/a" the last '/' is at 4, so the name starts at 5.
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

}

void PmSplitPath(const std::string &path, std::string &container, std::string &name)
{
    size_t split = NameStart(path);
    container = path.substr(0, split);
    name = path.substr(split);
}

PDRAGINFO PmMakeFileDragInfo(const std::vector<PmOfferedItem> &items, USHORT operation)
{
    PDRAGINFO dragInfo = DrgAllocDraginfo(static_cast<ULONG>(items.size()));
    if (!dragInfo)
        return nullptr;
    dragInfo->usOperation = operation;
    for (size_t i = 0; i < items.size(); i++) {
        const std::string_view path = items[i].path;
        const size_t split = NameStart(path);
        DRAGITEM item = {};
        item.ulItemID = static_cast<ULONG>(i);
        item.hstrType = PmAddStrHandle(DRT_UNKNOWN);
        item.hstrRMF = PmAddStrHandle(items[i].rmf);
        item.hstrContainerName = PmAddStrHandle(path.substr(0, split));
        item.hstrSourceName = PmAddStrHandle(path.substr(split));
        item.fsSupportedOps = DO_COPYABLE | DO_MOVEABLE | DO_LINKABLE;
        Items(dragInfo)[i] = item;
        if (!item.hstrType || !item.hstrRMF || !item.hstrContainerName || !item.hstrSourceName) {
            PmDeleteDragInfoStrings(dragInfo);
            DrgFreeDraginfo(dragInfo);
            return nullptr;
        }
    }
    return dragInfo;
}

void PmDeleteDragInfoStrings(PDRAGINFO dragInfo)
{
    // The count comes from the table, not the header, so a changed cditem cannot lead past the
    // block; null or an unknown block counts 0 items.
    ULONG count = DrgQueryDragitemCount(dragInfo);
    for (ULONG i = 0; i < count; i++) {
        DRAGITEM &item = Items(dragInfo)[i];
        for (HSTR *hstr : {&item.hstrType, &item.hstrRMF, &item.hstrContainerName,
                           &item.hstrSourceName, &item.hstrTargetName}) {
            // Clearing each handle after its deletion makes a second run over the same block
            // harmless.
            if (*hstr)
                DrgDeleteStrHandle(*hstr);
            *hstr = NULLHANDLE;
        }
    }
}
