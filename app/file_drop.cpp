// Dropping a file on the client. Drops are refused for now.
#include "viewer_app.h"

MRESULT ViewerApp::OnDragOver(MPARAM, MPARAM)
{
    return MRFROM2SHORT(DOR_NODROPOP, 0);
}

MRESULT ViewerApp::OnDrop(MPARAM, MPARAM)
{
    return 0;
}
