// The rendering-mechanism-and-format strings and type lists of drag items.
//
// An RMF string is a comma-separated list of entries, each either a pair
// "<mechanism,format>" or a cross product "(m1,m2,...)x(f1,f2,...)". Names are
// trimmed of blanks and compared byte for byte. Parsing stops at the first
// malformed entry: it offers nothing, and neither does anything after it, since
// past a broken bracket there is no telling where the next entry starts; what
// earlier entries offered still counts.
#include "pm_drag.h"

#include "rendering_mechanism.h"
#include "string_handles.h"

#include <string_view>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDelimiter(char c)
{
    return c == ',' || c == '<' || c == '>' || c == '(' || c == ')';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool NameMatches(std::string_view name, const char *wanted)
{
    return !wanted || name == wanted;
}

class RmfParser {
public:
    explicit RmfParser(std::string_view text) : text_(text) {}

    bool Offers(const char *mech, const char *fmt)
    {
        SkipBlanks();
        if (AtEnd())
            return false;
        for (;;) {
            bool mechMatches = false, fmtMatches = false;
            if (!ParseEntry(mech, fmt, mechMatches, fmtMatches))
                return false;
            SkipBlanks();
            bool last = AtEnd();
            if (!last && !Take(','))
                return false;  // stray text after the entry
            if (mechMatches && fmtMatches)
                return true;
            if (last)
                return false;
        }
    }

private:
    bool AtEnd() const { return pos_ >= text_.size(); }

    void SkipBlanks()
    {
        while (!AtEnd() && IsBlank(text_[pos_]))
            pos_++;
    }

    bool Take(char c)
    {
        if (AtEnd() || text_[pos_] != c)
            return false;
        pos_++;
        return true;
    }

    // A name runs up to the next delimiter and must not be blank.
    bool ParseName(std::string_view &name)
    {
        size_t start = pos_;
        while (!AtEnd() && !IsDelimiter(text_[pos_]))
            pos_++;
        name = Trim(text_.substr(start, pos_ - start));
        return !name.empty();
    }

    // "(a,b,...)"; matches tells whether any of the names is wanted.
    bool ParseNameList(const char *wanted, bool &matches)
    {
        SkipBlanks();
        if (!Take('('))
            return false;
        do {
            std::string_view name;
            if (!ParseName(name))
                return false;
            matches = matches || NameMatches(name, wanted);
        } while (Take(','));
        return Take(')');
    }

    bool ParseEntry(const char *mech, const char *fmt, bool &mechMatches, bool &fmtMatches)
    {
        SkipBlanks();
        if (Take('<')) {
            std::string_view mechName, fmtName;
            if (!ParseName(mechName) || !Take(',') || !ParseName(fmtName) || !Take('>'))
                return false;
            mechMatches = NameMatches(mechName, mech);
            fmtMatches = NameMatches(fmtName, fmt);
            return true;
        }
        if (!ParseNameList(mech, mechMatches))
            return false;
        SkipBlanks();
        if (!Take('x'))
            return false;
        return ParseNameList(fmt, fmtMatches);
    }

    std::string_view text_;
    size_t pos_ = 0;
};

}

bool PmRmfOffers(const char *rmf, const char *mech, const char *fmt)
{
    if (!rmf)
        return false;
    return RmfParser(rmf).Offers(mech, fmt);
}

bool PmTypeListHas(const char *types, const char *type, bool firstOnly)
{
    if (!types || !type)
        return false;
    std::string_view rest(types);
    for (;;) {
        size_t comma = rest.find(',');
        if (Trim(rest.substr(0, comma)) == type)
            return true;
        if (firstOnly || comma == std::string_view::npos)
            return false;
        rest.remove_prefix(comma + 1);
    }
}

BOOL APIENTRY DrgVerifyRMF(PDRAGITEM pditem, PCSZ pszMech, PCSZ pszFmt)
{
    if (!pditem)
        return FALSE;
    return PmRmfOffers(PmStrHandleText(pditem->hstrRMF), pszMech, pszFmt) ? TRUE : FALSE;
}

BOOL APIENTRY DrgVerifyTrueType(PDRAGITEM pditem, PCSZ pszType)
{
    if (!pditem)
        return FALSE;
    return PmTypeListHas(PmStrHandleText(pditem->hstrType), pszType, true) ? TRUE : FALSE;
}

BOOL APIENTRY DrgVerifyType(PDRAGITEM pditem, PCSZ pszType)
{
    if (!pditem)
        return FALSE;
    return PmTypeListHas(PmStrHandleText(pditem->hstrType), pszType, false) ? TRUE : FALSE;
}
