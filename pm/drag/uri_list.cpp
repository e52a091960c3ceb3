// text/uri-list (RFC 2483) with file URIs as RFC 8089 describes them.
#include "uri_list.h"

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Digits are never negative, so PercentDecode can tell a bad escape by the sign.
    return -1;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

// Writes as it goes, so a false return can leave out holding the bytes decoded before the bad
// escape.
bool PercentDecode(std::string_view in, std::string &out)
{
    out.clear();
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        // Both hex digits must lie inside the text: for "%4", i + 2 is 2 and so is the size, which
        // fails.
        if (i + 2 >= in.size())
            return false;
        int high = HexValue(in[i + 1]), low = HexValue(in[i + 2]);
        if (high < 0 || low < 0)
            return false;
        // For "%2F" this is 2 * 16 + 15 = 47, a '/'; bytes above 127 go through with no character
        // set applied.
        char byte = char(high * 16 + low);
        if (byte == '\0')
            return false;
        out.push_back(byte);
        i += 2;
    }
    return true;
}

}  // namespace

bool PmFileUriPath(std::string_view uri, std::string_view hostName, std::string &path)
{
    constexpr std::string_view scheme = "file:";
    if (uri.size() < scheme.size() || !EqualsIgnoringAsciiCase(uri.substr(0, scheme.size()), scheme))
        return false;
    std::string_view rest = uri.substr(scheme.size());
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        size_t slash = rest.find('/');
        if (slash == std::string_view::npos)
            return false;
        std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !EqualsIgnoringAsciiCase(host, "localhost") &&
            (hostName.empty() || !EqualsIgnoringAsciiCase(host, hostName)))
            return false;
        rest.remove_prefix(slash);
    }
    if (rest.empty() || rest[0] != '/')
        return false;
    // Query and fragment are cut before decoding, so "%23" and "%3F" within a name still come out
    // as '#' and '?'.
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.find('\0') != std::string_view::npos)
        return false;
    return PercentDecode(rest, path);
}

std::vector<PmOfferedItem> PmParseUriList(std::string_view text, std::string_view hostName)
{
    std::vector<PmOfferedItem> items;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Moves on before the line is looked at, so the continue below cannot loop on it; a last
        // line without LF leaves text empty.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line[0] == '#')
            continue;
        PmOfferedItem item;
        if (!PmFileUriPath(line, hostName, item.path)) {
            // Replaces whatever a failed decode left in the path.
            item.path.assign(line);
            item.rmf = PM_URL_RMF;
        }
        items.push_back(std::move(item));
    }
    return items;
}
