// The viewer's command line: the picture path and the -r region option.
#ifndef APP_COMMAND_LINE_H
#define APP_COMMAND_LINE_H

#include "viewer_app.h"

// What the command line asks of the run.
enum CommandLineRequest {
    ShowPicture,    // the picture path and region as read
    PrintUsage,     // "--help"
    PrintVersion,   // "--version"
};

// Examines argv[1] to argv[argc - 1] from left to right: the last argument not
// starting with '-' becomes the path; the last "-r..." sets the region; the
// first "--help" or "--version" is what the run does instead of showing a
// picture; any other '-' argument is ignored. region and path are not reset
// here.
CommandLineRequest ReadCommandLine(int argc, char **argv, DisplayRegion *region, const char **path);

// Reads "x_y_cx_cy" into region, after setting it to 0: each of the first three
// numbers only when a '_' follows it, the fourth when anything follows the third.
void ReadRegionOption(const char *text, DisplayRegion *region);

// Leading white space, an optional sign, then decimal digits up to the first
// other character; wraps in 32 bits; 0 without digits.
LONG RegionNumber(const char *text);

// The texts of --help and --version, each ending in a newline.
extern const char usageText[];
extern const char versionText[];

#endif
