// The driver WinInitialize opens when a program has not chosen one.
#include "display_driver.h"

const DisplayDriver *PmDefaultDisplayDriver() { return nullptr; }
