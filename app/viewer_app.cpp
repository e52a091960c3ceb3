// The application record, the creation and destruction of the windows and the
// client's creation, where the system menu gains its About item.
#include "viewer_app.h"

// Builds the windows around one static record. CreateWindows creates the frame and its client;
// WM_CREATE arrives during that call and Dispatch routes it to OnCreate, which stores the handles,
// attaches the document and shows the frame. The document gets its path only afterwards, and the
// first paint loads the picture.
ViewerApp viewerApp;

ViewerApp::ViewerApp()
    : anchorBlock(NULLHANDLE), frameWindow(NULLHANDLE), clientWindow(NULLHANDLE),
      firstPaintPending(-1)
{
}

static const char clientClassName[] = "Window Procedure";

LONG ViewerApp::CreateWindows(HAB hab, PFNWP windowProc)
{
    if (hab == NULLHANDLE)
        return -1;
    // Stored before the windows are created, since OnCreate attaches the document to it.
    anchorBlock = hab;

    WinRegisterClass(hab, clientClassName, windowProc, CS_SIZEREDRAW, 0);

    ULONG createFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SHELLPOSITION | FCF_TASKLIST |
                        FCF_NOBYTEALIGN | FCF_ICON;
    frameWindow = WinCreateStdWindow(HWND_DESKTOP, 0, &createFlags, clientClassName, nullptr, 0,
                                     NULLHANDLE, 1, &clientWindow);

    document.SetPath(initialFile != nullptr ? initialFile : "");
    initialFile = nullptr;
    return 0;
}

LONG ViewerApp::DestroyWindows()
{
    // The client is the frame's child and is destroyed with it.
    WinDestroyWindow(frameWindow);
    return 0;
}

namespace {

struct SystemMenuAddition {
    SHORT iPosition;
    USHORT afStyle;
    USHORT afAttribute;
    USHORT id;
    const char *text;
};

// Each entry is appended, so table order is menu order.
const SystemMenuAddition systemMenuAdditions[] = {
    {MIT_END, MIS_SEPARATOR, 0, 0, nullptr},
    {MIT_END, MIS_TEXT, 0, IDM_ABOUT, "~About This"},
};

}

MRESULT ViewerApp::OnCreate(HWND frame, HWND client)
{
    frameWindow = frame;
    clientWindow = client;
    document.Attach(anchorBlock);
    scrollBars.client = client;

    HWND systemMenu = WinWindowFromID(WinQueryWindow(client, QW_PARENT), FID_SYSMENU);
    // Position 0 of the system menu is its button; the commands sit in that item's submenu, which
    // receives the insertions.
    USHORT buttonId = SHORT1FROMMR(WinSendMsg(systemMenu, MM_ITEMIDFROMPOSITION, 0, 0));
    MENUITEM button = {};
    WinSendMsg(systemMenu, MM_QUERYITEM, MPFROM2SHORT(buttonId, FALSE), MPFROMP(&button));
    HWND pullDown = button.hwndSubMenu;

    for (const SystemMenuAddition &addition : systemMenuAdditions) {
        MENUITEM item;
        item.iPosition = addition.iPosition;
        item.afStyle = addition.afStyle;
        item.afAttribute = addition.afAttribute;
        item.id = addition.id;
        item.hwndSubMenu = NULLHANDLE;
        item.hItem = 0;
        WinSendMsg(pullDown, MM_INSERTITEM, MPFROMP(&item), MPFROMP(addition.text));
    }

    // A provisional size: the first paint resizes the frame to the region or the picture.
    SizeFrameToClient(frame, 16, 16);
    return 0;
}
