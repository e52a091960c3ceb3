// The client's window procedure and the table that routes its messages to the
// handlers of viewerApp.
#include "viewer_app.h"

MRESULT EXPENTRY ClientWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return viewerApp.Dispatch(hwnd, msg, mp1, mp2);
}

namespace {

struct MessageHandler {
    ULONG msg;
    MRESULT (ViewerApp::*handle)(MPARAM mp1, MPARAM mp2);
};

const MessageHandler messageHandlers[] = {
    {WM_DESTROY, &ViewerApp::OnDestroy},
    {WM_SIZE, &ViewerApp::OnSize},
    {WM_COMMAND, &ViewerApp::OnCommand},
    {WM_PAINT, &ViewerApp::OnPaint},
    {WM_VSCROLL, &ViewerApp::OnVScroll},
    {WM_HSCROLL, &ViewerApp::OnHScroll},
    {WM_CHAR, &ViewerApp::OnChar},
    {DM_DRAGLEAVE, &ViewerApp::OnDragLeave},
    {DM_DRAGOVER, &ViewerApp::OnDragOver},
    {DM_DROP, &ViewerApp::OnDrop},
};

}  // namespace

MRESULT ViewerApp::Dispatch(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_CREATE)
        return OnCreate(WinQueryWindow(hwnd, QW_PARENT), hwnd);
    for (const MessageHandler &handler : messageHandlers)
        if (handler.msg == msg)
            return (this->*handler.handle)(mp1, mp2);
    // WM_CLOSE among them: the default procedure posts WM_QUIT.
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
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
