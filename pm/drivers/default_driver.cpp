// The driver WinInitialize opens when a program has not chosen one.
#include "display_driver.h"
#include "x11_display.h"

const DisplayDriver *PmDefaultDisplayDriver() { return X11DisplayDriver(); }
