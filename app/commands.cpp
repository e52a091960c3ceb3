// Commands from the system menu: the About box.
#include "viewer_app.h"

// Answers the IDM_ABOUT command with a message box owned by the client window; other command ids
// do nothing, and the answer is 0 either way.
static const char aboutText[] =
    "Pelmark picture viewer, 2026, the Pelmark developers\n"
    "See README.md of the Pelmark project\n"
    "\n"
    "This software is based in part on the work of the Independent JPEG Group.\n";

static const char aboutCaption[] = "Pelmark, a Vellbright 62 catalog jpeg image viewer\n";

MRESULT ViewerApp::OnCommand(MPARAM mp1, MPARAM)
{
    if (SHORT1FROMMP(mp1) == IDM_ABOUT)
        WinMessageBox(HWND_DESKTOP, clientWindow, aboutText, aboutCaption, 0,
                      MB_OK | MB_INFORMATION);
    return 0;
}
