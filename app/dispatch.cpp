// The client's window procedure and the table that routes its messages to the
// handlers of viewerApp.
#include "viewer_app.h"

MRESULT EXPENTRY ClientWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return viewerApp.Dispatch(hwnd, msg, mp1, mp2);
}

MRESULT ViewerApp::Dispatch(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_CREATE:
        return OnCreate(WinQueryWindow(hwnd, QW_PARENT), hwnd);
    case WM_DESTROY:
        return OnDestroy(mp1, mp2);
    case WM_SIZE:
        return OnSize(mp1, mp2);
    case WM_COMMAND:
        return OnCommand(mp1, mp2);
    case WM_PAINT:
        return OnPaint(mp1, mp2);
    case WM_VSCROLL:
        return OnVScroll(mp1, mp2);
    case WM_HSCROLL:
        return OnHScroll(mp1, mp2);
    case WM_CHAR:
        return OnChar(mp1, mp2);
    case DM_DRAGLEAVE:
        return OnDragLeave(mp1, mp2);
    case DM_DRAGOVER:
        return OnDragOver(mp1, mp2);
    case DM_DROP:
        return OnDrop(mp1, mp2);
    default:
        // WM_CLOSE among them: the default procedure posts WM_QUIT.
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// The document's resources live as long as viewerApp, not the window.
MRESULT ViewerApp::OnDestroy(MPARAM, MPARAM)
{
    return 0;
}

MRESULT ViewerApp::OnSize(MPARAM, MPARAM)
{
    return 0;
}

MRESULT ViewerApp::OnVScroll(MPARAM, MPARAM)
{
    return 0;
}

MRESULT ViewerApp::OnHScroll(MPARAM, MPARAM)
{
    return 0;
}

MRESULT ViewerApp::OnDragLeave(MPARAM, MPARAM)
{
    return 0;
}
