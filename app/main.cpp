// The viewer's entry: the command line, the PM session and the message loop.
#include "command_line.h"
#include "viewer_app.h"

int main(int argc, char **argv)
{
    viewerApp.region.x = 0;
    viewerApp.region.y = 0;
    viewerApp.region.cx = 0;
    viewerApp.region.cy = 0;
    viewerApp.initialFile = nullptr;
    ReadCommandLine(argc, argv, &viewerApp.region, &viewerApp.initialFile);

    HAB hab = WinInitialize(0);
    if (hab == NULLHANDLE)
        return 0;
    HMQ queue = WinCreateMsgQueue(hab, 0);

    viewerApp.CreateWindows(hab, ClientWindowProc);

    QMSG message;
    while (WinGetMsg(hab, &message, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &message);

    viewerApp.DestroyWindows();
    WinDestroyMsgQueue(queue);
    WinTerminate(hab);
    return 0;
}
