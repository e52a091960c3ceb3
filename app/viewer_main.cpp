// The viewer's run: the command line, the PM session and the message loop.
#include "command_line.h"
#include "viewer_app.h"

#include <cstdio>

namespace {

struct LayerFailure {
    USHORT error;
    const char *text;
};

const LayerFailure layerFailures[] = {
    {PMERR_NO_DISPLAY, "no display could be opened"},
    {PMERR_DISPLAY_LOST, "the display was lost"},
    {PMERR_DISPLAY_UNUSABLE, "the display cannot show colours"},
};

// The one line a failure of the window system gets before the viewer ends with
// status 1.
void ReportLayerFailure(ULONG errorId)
{
    const char *text = "the window system failed";
    for (const LayerFailure &failure : layerFailures)
        if (ERRORIDERROR(errorId) == failure.error)
            text = failure.text;
    std::fprintf(stderr, "pelmark: %s\n", text);
}

}  // namespace

int PelmarkMain(int argc, char **argv)
{
    PmSetProgramName("pelmark", "Pelmark");
    viewerApp.region.x = 0;
    viewerApp.region.y = 0;
    viewerApp.region.cx = 0;
    viewerApp.region.cy = 0;
    viewerApp.initialFile = nullptr;
    const CommandLineRequest request = ReadCommandLine(argc, argv, &viewerApp.region, &viewerApp.initialFile);
    if (request != ShowPicture) {
        std::fputs(request == PrintUsage ? usageText : versionText, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    HAB hab = WinInitialize(0);
    if (hab == NULLHANDLE) {
        ReportLayerFailure(WinGetLastError(NULLHANDLE));
        return 1;
    }
    HMQ queue = WinCreateMsgQueue(hab, 0);

    viewerApp.CreateWindows(hab, ClientWindowProc);

    QMSG message;
    while (WinGetMsg(hab, &message, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &message);
    // The loop also ends, without WM_QUIT, when the display goes away.
    const ULONG loopError = WinGetLastError(hab);

    viewerApp.DestroyWindows();
    WinDestroyMsgQueue(queue);
    WinTerminate(hab);
    if (ERRORIDERROR(loopError) == PMERR_DISPLAY_LOST) {
        ReportLayerFailure(loopError);
        return 1;
    }
    return 0;
}
