/*
 * Turns the text form of an icon into pixels and keeps the results behind pointer handles.
 * WinLoadPointer fetches the text from the program's resources, has ParseIconText fill a new
 * IconImage and puts it in a single handle table. From then on the image is reached through its
 * handle, by FindPointer for reading and by WinDestroyPointer, which takes it out of the table and
 * frees it.
 */
#include "pointer_images.h"

#include "handle_table.h"
#include "pm_resources.h"
#include "pm_win.h"

#include <cstring>
#include <map>
#include <sstream>

namespace {

HandleTable<IconImage> &Pointers()
{
    static HandleTable<IconImage> table(0x60000001);
    return table;
}

// Takes exactly '#' and six hex digits in either case and makes the colour opaque: "#FF8000" gives
// 0xFFFF8000. On failure *colour is left unset.
bool ParseColour(const std::string &hex, uint32_t *colour)
{
    if (hex.size() != 7 || hex[0] != '#')
        return false;
    uint32_t value = 0;
    for (size_t i = 1; i < 7; ++i) {
        char c = hex[i];
        int digit = c >= '0' && c <= '9' ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0)
            return false;
        value = value * 16 + uint32_t(digit);
    }
    *colour = 0xFF000000u | value;
    return true;
}

}  // namespace

bool ParseIconText(const char *text, IconImage *image, std::string *error)
{
    std::map<char, uint32_t> palette;
    palette['.'] = 0;
    std::vector<std::string> rows;
    std::istringstream in(text ? text : "");
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        // Trailing carriage returns and spaces are dropped, so CRLF text parses too, but a row
        // cannot end in a space as a pixel.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        // A line of this shape is always a palette entry, never a row. Colours are looked up only
        // after all lines are read, so an entry may follow the rows that use it.
        if (line.size() >= 4 && line[0] == 'c' && line[1] == ' ' && line[3] == ' ') {
            uint32_t colour;
            if (!ParseColour(line.substr(4), &colour)) {
                *error = "line " + std::to_string(lineNumber) + ": bad colour";
                return false;
            }
            palette[line[2]] = colour;
            continue;
        }
        rows.push_back(line);
    }
    if (rows.empty()) {
        *error = "no pixel rows";
        return false;
    }
    // The first row sets the width that all others must match. A failure below leaves the image
    // partly filled, so callers must discard it, as WinLoadPointer does.
    image->width = LONG(rows[0].size());
    image->height = LONG(rows.size());
    image->pixels.clear();
    for (const std::string &row : rows) {
        if (LONG(row.size()) != image->width) {
            *error = "rows of different lengths";
            return false;
        }
        for (char c : row) {
            auto it = palette.find(c);
            if (it == palette.end()) {
                *error = std::string("character without a colour: ") + c;
                return false;
            }
            image->pixels.push_back(it->second);
        }
    }
    return true;
}

const IconImage *FindPointer(HPOINTER hptr) { return Pointers().Find(hptr); }

void ReleaseAllPointers()
{
    Pointers().DeleteAll();
}

HPOINTER APIENTRY WinLoadPointer(HWND, HMODULE, ULONG idres)
{
    const char *text = PmFindResource(RT_POINTER, idres);
    if (!text)
        return 0;
    IconImage *image = new (std::nothrow) IconImage;
    std::string error;
    if (!image || !ParseIconText(text, image, &error)) {
        delete image;
        return 0;
    }
    return Pointers().Add(image);
}

BOOL APIENTRY WinDestroyPointer(HPOINTER hptr)
{
    IconImage *image = Pointers().Find(hptr);
    if (!image)
        return FALSE;
    Pointers().Remove(hptr);
    delete image;
    return TRUE;
}
