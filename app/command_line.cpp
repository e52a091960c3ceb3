// The command-line grammar and the reading of the region option.
#include "command_line.h"

#include <cstring>

// Turns the argument vector into a request and, through the caller's pointers, a path and a
// region. ReadCommandLine walks the arguments once and passes what follows "-r" to
// ReadRegionOption, which splits it at each '_' and has RegionNumber convert the pieces. No error
// is reported: text outside the grammar is skipped or read as far as it goes. The path points into
// argv, which must outlive its use.
const char usageText[] =
    "Usage: pelmark [PICTURE] [-rX_Y_CX_CY]\n"
    "Shows a BMP or JPEG picture (a name ending in .bmp or .jpg) in a window at the\n"
    "lower-left corner of the screen; without PICTURE, a blank 640 x 128 picture.\n"
    "\n"
    "  -rX_Y_CX_CY  show only the CX x CY rectangle whose lower-left corner is X, Y,\n"
    "               counted from the picture's lower-left corner (whole picture\n"
    "               when CX or CY is 0)\n"
    "  --help       print this text and exit\n"
    "  --version    print the version and exit\n"
    "\n"
    "Keys: release Enter, or Alt+F4, to close; Shift+Esc or a click on the icon\n"
    "for the system menu and its About box. Drop a file on the window to show it.\n";

const char versionText[] = "pelmark 1.27c\n";

CommandLineRequest ReadCommandLine(int argc, char **argv, DisplayRegion *region, const char **path)
{
    CommandLineRequest request = ShowPicture;
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        // An empty argument also counts as a path; a lone "-" matches no branch and is ignored.
        if (argument[0] != '-')
            *path = argument;
        else if (argument[1] == 'r')
            ReadRegionOption(argument + 2, region);
        else if (request == ShowPicture && strcmp(argument, "--help") == 0)
            request = PrintUsage;
        else if (request == ShowPicture && strcmp(argument, "--version") == 0)
            request = PrintVersion;
    }
    return request;
}

void ReadRegionOption(const char *text, DisplayRegion *region)
{
    // Cleared first because the loop may return early: "10_20" sets x to 10, finds no further '_'
    // and leaves y at 0.
    region->x = 0;
    region->y = 0;
    region->cx = 0;
    region->cy = 0;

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
    // Unsigned arithmetic makes overflow wrap, where signed overflow would be undefined:
    // "4294967297" gives 1.
    ULONG value = 0;
    while (*text >= '0' && *text <= '9') {
        value = value * 10u + (ULONG)(*text - '0');
        ++text;
    }
    if (negative)
        value = 0u - value;
    return (LONG)value;
}
