#include "x11_scale.h"

#include <cstring>

namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

// The dots an inch of one line "Xft.dpi: <number>", or -1 when the line is
// another resource or its value is not a plain decimal number. Read by hand:
// strtod would follow the program's locale.
double DpiOfLine(const char *line, const char *end)
{
    constexpr char kName[] = "Xft.dpi";
    while (line < end && Blank(*line))
        ++line;
    const size_t nameLength = sizeof kName - 1;
    if (size_t(end - line) < nameLength || std::memcmp(line, kName, nameLength) != 0)
        return -1;
    line += nameLength;
    while (line < end && Blank(*line))
        ++line;
    if (line == end || *line != ':')
        return -1;
    ++line;
    while (line < end && Blank(*line))
        ++line;
    double value = 0;
    int digits = 0;
    for (; line < end && *line >= '0' && *line <= '9'; ++line, ++digits)
        if (value < 1e6)
            value = value * 10 + (*line - '0');
    if (line < end && *line == '.')
        for (double place = 0.1; ++line < end && *line >= '0' && *line <= '9'; place /= 10, ++digits)
            value += (*line - '0') * place;
    while (line < end && (Blank(*line) || *line == '\r'))
        ++line;
    return digits > 0 && line == end ? value : -1;
}

}  // namespace

LONG ScreenScaleFromResources(const char *resources)
{
    if (!resources)
        return 1;
    // A resource given twice takes its last value, as the resource database does.
    double dpi = -1;
    for (const char *line = resources; *line;) {
        const char *end = std::strchr(line, '\n');
        if (!end)
            end = line + std::strlen(line);
        if (const double found = DpiOfLine(line, end); found >= 0)
            dpi = found;
        line = *end ? end + 1 : end;
    }
    if (dpi <= 0)
        return 1;
    const double scale = dpi / 96 + 0.5;
    if (scale >= kLargestScreenScale)
        return kLargestScreenScale;
    return scale < 1 ? 1 : LONG(scale);
}
