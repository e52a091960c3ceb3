// The command-line grammar and the reading of the region option.
#include "command_line.h"

#include <cstring>

// Splits the arguments into a picture path and a region: text after "-r" goes to ReadRegionOption,
// which walks it from '_' to '_' and has RegionNumber convert each piece. The path points into
// argv, so argv must outlive it.
void ReadCommandLine(int argc, char **argv, DisplayRegion *region, const char **path)
{
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        if (argument[0] != '-')
            *path = argument;
        else if (argument[1] == 'r')
            ReadRegionOption(argument + 2, region);
    }
}

void ReadRegionOption(const char *text, DisplayRegion *region)
{
    region->x = 0;
    region->y = 0;
    region->cx = 0;
    region->cy = 0;

    // "10_20_300_200" fills x, y and cx here and leaves "200" for cy.
    LONG *leading[3] = {&region->x, &region->y, &region->cx};
    for (LONG *field : leading) {
        const char *separator = strchr(text, '_');
        if (separator == nullptr)
            return;
        // The '_' ends the number anyway, so the field need not be cut out.
        *field = RegionNumber(text);
        text = separator + 1;
    }
    if (*text != '\0')
        region->cy = RegionNumber(text);
}

static bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

LONG RegionNumber(const char *text)
{
    while (IsSpace(*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    ULONG value = 0;
    while (*text >= '0' && *text <= '9') {
        // Unsigned, because signed overflow would be undefined; 4294967295 comes back as -1.
        value = value * 10u + (ULONG)(*text - '0');
        ++text;
    }
    // For "-5", 0 - 5 wraps to 4294967291, which the cast turns into -5.
    if (negative)
        value = 0u - value;
    return (LONG)value;
}
