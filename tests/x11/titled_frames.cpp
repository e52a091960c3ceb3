// Only the layer's headers here: Xlib's names clash with PM's.
#include "titled_frames.h"

#include "pm.h"

#include <stdlib.h>
#include <unistd.h>

namespace x11test {

pid_t StartTitledFrames(const std::string &displayName, const std::vector<std::string> &titles)
{
    pid_t pid = fork();
    // The parent returns here, with -1 when fork failed; everything below runs in the child.
    if (pid != 0)
        return pid;
    setenv("DISPLAY", displayName.c_str(), 1);
    PmSetDisplayDriver(PmX11DisplayDriver());
    HAB hab = WinInitialize(0);
    // _exit leaves out the exit handlers and stdio buffers copied from the test process.
    if (!hab || !WinCreateMsgQueue(hab, 0))
        _exit(1);
    for (const std::string &title : titles) {
        ULONG flags = FCF_TITLEBAR | FCF_SYSMENU;
        if (!WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, nullptr, title.c_str(), 0, NULLHANDLE, 0,
                                nullptr))
            _exit(1);
    }
    QMSG msg;
    // The loop ends on WM_QUIT, for which WinGetMsg returns false.
    while (WinGetMsg(hab, &msg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &msg);
    _exit(0);
}

}  // namespace x11test
