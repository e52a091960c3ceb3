// The viewer's entry: it runs on the X11 display.
#include "viewer_app.h"

int main(int argc, char **argv)
{
    PmSetDisplayDriver(PmX11DisplayDriver());
    return PelmarkMain(argc, argv);
}
