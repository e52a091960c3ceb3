// Direct manipulation (drag and drop) of the PM layer. DRAGINFO and DRAGITEM
// have the platform's layout: a DRAGITEM is 36 bytes.
#ifndef PM_PM_DRAG_H
#define PM_PM_DRAG_H

#include "pm_types.h"

#define DM_DROP 0x032F
#define DM_DRAGOVER 0x032E
#define DM_DRAGLEAVE 0x032D
#define DM_DROPHELP 0x032C
#define DM_ENDCONVERSATION 0x032B

// Operations.
#define DO_DEFAULT 0xBFFE
// DO_DEFAULT and DO_UNKNOWN are whole values with most bits set: 0xBFFE & DO_COPY is not zero, so
// compare for equality with both before testing any operation bit.
#define DO_UNKNOWN 0xBFFF
// These three are separate bits and combine in fsSupportedOps: an item that can be copied or moved
// has 0x0001 | 0x0002 = 0x0003.
#define DO_COPYABLE 0x0001
#define DO_MOVEABLE 0x0002
#define DO_LINKABLE 0x0004
#define DO_COPY 0x0010
#define DO_MOVE 0x0020
// Shares bit 0x0010 with DO_COPY, so usOperation & DO_COPY also holds for a link; compare the
// whole value.
#define DO_LINK 0x0018
#define DO_CREATE 0x0040

// Drag-over replies.
#define DOR_NODROP 0x0000
#define DOR_DROP 0x0001
#define DOR_NODROPOP 0x0002
// The replies are numbers, not flags: 3 equals DOR_DROP | DOR_NODROPOP, so a test of the DOR_DROP
// bit would take this refusal for consent.
#define DOR_NEVERDROP 0x0003

#define DC_OPEN 0x0001
#define DC_REF 0x0002
#define DC_GROUP 0x0004
#define DC_CONTAINER 0x0008
#define DC_PREPARE 0x0010
#define DC_REMOVEABLEMEDIA 0x0020

// Seven 32-bit fields, then four 16-bit ones: 7 * 4 + 4 * 2 = 36 bytes without padding. A
// pointer-sized handle would break that.
typedef struct _DRAGITEM {
    HWND hwndItem;
    ULONG ulItemID;
    HSTR hstrType;
    HSTR hstrRMF;
    HSTR hstrContainerName;
    HSTR hstrSourceName;
    HSTR hstrTargetName;
    SHORT cxOffset;
    SHORT cyOffset;
    USHORT fsControl;
    USHORT fsSupportedOps;
} DRAGITEM, *PDRAGITEM;

typedef struct _DRAGINFO {
    ULONG cbDraginfo;
    USHORT cbDragitem;
    USHORT usOperation;
    HWND hwndSource;
    SHORT xDrop;
    SHORT yDrop;
    USHORT cditem;
    USHORT usReserved;
} DRAGINFO, *PDRAGINFO;

static_assert(sizeof(DRAGITEM) == 36, "a DRAGITEM is 36 bytes");
static_assert(sizeof(DRAGINFO) == 20, "the DRAGINFO header is 20 bytes");

PDRAGINFO APIENTRY DrgAllocDraginfo(ULONG cditem);
BOOL APIENTRY DrgAccessDraginfo(PDRAGINFO pdinfo);
BOOL APIENTRY DrgFreeDraginfo(PDRAGINFO pdinfo);
ULONG APIENTRY DrgQueryDragitemCount(PDRAGINFO pdinfo);
PDRAGITEM APIENTRY DrgQueryDragitemPtr(PDRAGINFO pdinfo, ULONG ulIndex);
BOOL APIENTRY DrgQueryDragitem(PDRAGINFO pdinfo, ULONG cbBuffer, PDRAGITEM pditem, ULONG iItem);
// The buffer size comes after the pointer here but before it in DrgQueryDragitem; swapping
// cbBuffer and iItem compiles without complaint.
BOOL APIENTRY DrgSetDragitem(PDRAGINFO pdinfo, PDRAGITEM pditem, ULONG cbBuffer, ULONG iItem);

HSTR APIENTRY DrgAddStrHandle(PCSZ psz);
BOOL APIENTRY DrgDeleteStrHandle(HSTR hstr);
ULONG APIENTRY DrgQueryStrName(HSTR hstr, ULONG cbBuffer, PSZ pBuffer);
ULONG APIENTRY DrgQueryStrNameLen(HSTR hstr);

BOOL APIENTRY DrgVerifyRMF(PDRAGITEM pditem, PCSZ pszMech, PCSZ pszFmt);
BOOL APIENTRY DrgVerifyTrueType(PDRAGITEM pditem, PCSZ pszType);
BOOL APIENTRY DrgVerifyType(PDRAGITEM pditem, PCSZ pszType);

#endif
