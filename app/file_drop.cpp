// Dropping a file on the client: a move or default drag whose first item is a
// file is accepted, and the last dropped item replaces the picture.
#include "viewer_app.h"

#include <cstdlib>
#include <cstring>

// Answers the drag-over query and carries out the drop. Both handlers must gain access to the drag
// information first and free it on each path after that. OnDrop gathers the name in a buffer of
// DROP_PATH_SIZE, turns to FullNameOutsideBuffer when it is too long, then has the document load
// the file and fits the frame to it.
#define DROP_PATH_SIZE 1024

static const char fileMechanism[] = "DRM_OS2FILE";

static bool IsAcceptedOperation(USHORT operation)
{
    return operation == DO_MOVE || operation == DO_DEFAULT;
}

MRESULT ViewerApp::OnDragOver(MPARAM mp1, MPARAM)
{
    PDRAGINFO dragInfo = static_cast<PDRAGINFO>(PVOIDFROMMP(mp1));
    if (!DrgAccessDraginfo(dragInfo))
        return MRFROM2SHORT(DOR_NODROPOP, 0);

    MRESULT answer = MRFROM2SHORT(DOR_NODROPOP, 0);
    if (IsAcceptedOperation(dragInfo->usOperation)) {
        PDRAGITEM first = DrgQueryDragitemPtr(dragInfo, 0);
        // The null format leaves only the mechanism to be matched.
        if (first != nullptr && DrgVerifyRMF(first, fileMechanism, nullptr))
            answer = MRFROM2SHORT(DOR_DROP, DO_MOVE);
    }
    DrgFreeDraginfo(dragInfo);
    return answer;
}

static bool FitsDropBuffer(const DRAGITEM &item)
{
    return (unsigned long long)DrgQueryStrNameLen(item.hstrContainerName) +
               DrgQueryStrNameLen(item.hstrSourceName) <
           DROP_PATH_SIZE;
}

// The item's folder and name joined in a block of their own size, or null.
static char *FullName(const DRAGITEM &item)
{
    ULONG folderLength = DrgQueryStrNameLen(item.hstrContainerName);
    ULONG nameLength = DrgQueryStrNameLen(item.hstrSourceName);
    size_t size = (size_t)folderLength + nameLength + 1;
    char *full = static_cast<char *>(malloc(size));
    if (full == nullptr)
        return nullptr;
    DrgQueryStrName(item.hstrContainerName, folderLength + 1, full);
    DrgQueryStrName(item.hstrSourceName, nameLength + 1, full + strlen(full));
    return full;
}

// Reads every item's folder and name into a buffer of DROP_PATH_SIZE bytes,
// which so ends with the last item's path, and returns it, for the caller to
// free. A path too long for it is also given whole in *fullName, so that it is
// never opened under a cut name. Null when there is no item or no memory.
static char *ReadLastItemPath(PDRAGINFO dragInfo, char **fullName)
{
    *fullName = nullptr;
    ULONG count = DrgQueryDragitemCount(dragInfo);
    char *buffer = static_cast<char *>(malloc(DROP_PATH_SIZE));
    if (buffer == nullptr || count == 0) {
        free(buffer);
        return nullptr;
    }

    DRAGITEM item;
    memset(&item, 0, sizeof item);
    for (ULONG index = 0; index < count; ++index) {
        DrgQueryDragitem(dragInfo, sizeof item, &item, index);
        DrgQueryStrName(item.hstrContainerName, DROP_PATH_SIZE, buffer);
        size_t folderLength = strlen(buffer);
        DrgQueryStrName(item.hstrSourceName, (ULONG)(DROP_PATH_SIZE - folderLength),
                        buffer + folderLength);
    }

    if (!FitsDropBuffer(item)) {
        *fullName = FullName(item);
        if (*fullName == nullptr) {
            free(buffer);
            return nullptr;
        }
    }
    return buffer;
}

MRESULT ViewerApp::OnDrop(MPARAM mp1, MPARAM)
{
    PDRAGINFO dragInfo = static_cast<PDRAGINFO>(PVOIDFROMMP(mp1));
    if (!DrgAccessDraginfo(dragInfo))
        return 0;
    char *fullName = nullptr;
    char *buffer = IsAcceptedOperation(dragInfo->usOperation)
        ? ReadLastItemPath(dragInfo, &fullName)
        : nullptr;
    DrgFreeDraginfo(dragInfo);
    if (buffer == nullptr)
        return 0;

    document.SetPath(fullName != nullptr ? fullName : buffer);
    initialFile = nullptr;
    free(fullName);
    free(buffer);

    LoadPicture();
    // After a first picture that could not be shown there is no region to
    // keep: the dropped picture is shown whole, as a first one would be.
    if (region.cx == 0 || region.cy == 0) {
        region.x = 0;
        region.y = 0;
        region.cx = document.displayWidth;
        region.cy = document.displayHeight;
    }
    SizeFrameToClient(frameWindow, document.displayWidth, document.displayHeight);
    scrollBars.LayoutScrollBars(-1, -1, document.displayWidth, document.displayHeight);
    WinInvalidateRect(clientWindow, nullptr, FALSE);
    return 0;
}
