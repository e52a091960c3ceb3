/*
 * Reads the host name into a zeroed buffer whose last byte stays NUL.
 */
#include "local_host_name.h"

#include <unistd.h>

std::string LocalHostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return std::string();
    return name;
}
