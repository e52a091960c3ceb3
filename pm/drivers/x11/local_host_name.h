// This machine's name.
#ifndef PM_DRIVERS_X11_LOCAL_HOST_NAME_H
#define PM_DRIVERS_X11_LOCAL_HOST_NAME_H

#include <string>

// As file URIs and WM_CLIENT_MACHINE give it; empty when it cannot be had.
std::string LocalHostName();

#endif
