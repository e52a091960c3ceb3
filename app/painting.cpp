// Loading the picture with its info line in the title, and painting the client:
// the first paint loads the picture and settles the region; every paint copies
// the region out of the document's picture.
#include "viewer_app.h"

const char fixedTitle[] = "Pelmark ver.1.27c";

MRESULT ViewerApp::OnPaint(MPARAM, MPARAM)
{
    if (firstPaintPending != 0) {
        LoadPicture();
        if (region.cx != 0 && region.cy != 0) {
            SizeFrameToClient(frameWindow, region.cx, region.cy);
        } else {
            SizeFrameToClient(frameWindow, document.displayWidth, document.displayHeight);
            region.x = 0;
            region.y = 0;
            region.cx = document.displayWidth;
            region.cy = document.displayHeight;
        }
        firstPaintPending = 0;
    }

    // Begun after the resize above, so the update region covers the new client.
    HPS paintPs = WinBeginPaint(clientWindow, NULLHANDLE, nullptr);
    POINTL points[3] = {
        {0, 0},
        {region.cx, region.cy},
        {region.x, region.y},
    };
    GpiBitBlt(paintPs, document.picturePs, 3, points, ROP_SRCCOPY, BBO_AND);
    WinEndPaint(paintPs);

    WinSetWindowText(frameWindow, fixedTitle);
    return 0;
}

void ViewerApp::LoadPicture()
{
    document.Load();
    char line[IMAGE_DOCUMENT_TEXT_SIZE];
    document.FormatInfoLine(line, sizeof line);
    WinSetWindowText(frameWindow, line);
}
