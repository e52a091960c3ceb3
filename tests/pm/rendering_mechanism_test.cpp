/*
 * Checks how a drag item's rendering mechanism and format string, and its type list, answer
 * queries. A table of strings goes straight to PmRmfOffers through a parameterized test, and a
 * separate case covers the terminating NUL. The ItemStringsTest cases store strings behind handles
 * in a DRAGITEM and ask through the Drg calls, so they cover the handle lookup and null items
 * rather than repeating the grammar.
 */
#include "rendering_mechanism.h"
#include "pm_drag.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// One query and its expected answer. The string itself may be null too, but there null means no
// string at all, which offers nothing, while a null mechanism or format widens the query.
struct RmfCase {
    const char *rmf;
    const char *mech;  // null: any mechanism
    const char *fmt;   // null: any format
    bool offered;
};

// GoogleTest prints a failing case through this operator, found because it shares the namespace of
// RmfCase. Null pointers are replaced first, since streaming a null const char * is undefined.
std::ostream &operator<<(std::ostream &out, const RmfCase &c)
{
    return out << "rmf \"" << (c.rmf ? c.rmf : "(null)") << "\" mech " << (c.mech ? c.mech : "(any)")
               << " fmt " << (c.fmt ? c.fmt : "(any)");
}

// What follows a closing bracket decides whether that entry counts. In "<DRM_OS2FILE,DRF_TEXT>,"
// the comma ends a good entry, so it is still offered though nothing follows; in
// "<DRM_OS2FILE,DRF_TEXT>junk" the entry itself is malformed and offers nothing.
const RmfCase kRmfCases[] = {
    // Pairs.
    {"<DRM_OS2FILE,DRF_UNKNOWN>", "DRM_OS2FILE", nullptr, true},
    {"<DRM_OS2FILE,DRF_UNKNOWN>", "DRM_OS2FILE", "DRF_UNKNOWN", true},
    {"<DRM_OS2FILE,DRF_UNKNOWN>", "DRM_OS2FILE", "DRF_TEXT", false},
    {"<DRM_OS2FILE,DRF_UNKNOWN>", "DRM_PRINT", nullptr, false},
    {"<DRM_OS2FILE,DRF_UNKNOWN>", nullptr, "DRF_UNKNOWN", true},
    {"<DRM_OS2FILE,DRF_UNKNOWN>", nullptr, nullptr, true},
    // Cross products: every mechanism with every format.
    {"(DRM_OS2FILE,DRM_PRINT)x(DRF_TEXT)", "DRM_OS2FILE", "DRF_TEXT", true},
    {"(DRM_OS2FILE,DRM_PRINT)x(DRF_TEXT)", "DRM_PRINT", "DRF_TEXT", true},
    {"(DRM_OS2FILE,DRM_PRINT)x(DRF_TEXT)", "DRM_PRINT", "DRF_RTF", false},
    {"(DRM_OS2FILE)x(DRF_TEXT,DRF_RTF)", "DRM_OS2FILE", "DRF_RTF", true},
    {"(DRM_DDE)x(DRF_TEXT,DRF_RTF)", "DRM_OS2FILE", nullptr, false},
    // Several entries; a mechanism offered only with another format.
    {"<DRM_OS2FILE,DRF_TEXT>,<DRM_DDE,DRF_RTF>", "DRM_DDE", "DRF_RTF", true},
    {"<DRM_OS2FILE,DRF_TEXT>,<DRM_DDE,DRF_RTF>", "DRM_OS2FILE", "DRF_RTF", false},
    {"<DRM_OS2FILE,DRF_TEXT>,<DRM_DDE,DRF_RTF>", "DRM_DDE", "DRF_TEXT", false},
    {"<DRM_PRINT,DRF_TEXT>,(DRM_DDE,DRM_OS2FILE)x(DRF_RTF)", "DRM_OS2FILE", "DRF_RTF", true},
    // Blanks around names and separators; blanks inside a name are kept.
    {"  < DRM_OS2FILE , DRF_TEXT > ,\t<DRM_DDE,DRF_RTF>  ", "DRM_OS2FILE", "DRF_TEXT", true},
    {" ( DRM_PRINT , DRM_OS2FILE ) x ( DRF_TEXT ) ", "DRM_OS2FILE", "DRF_TEXT", true},
    {"<DRM OS2FILE,DRF_TEXT>", "DRM OS2FILE", nullptr, true},
    {"<DRM OS2FILE,DRF_TEXT>", "DRM_OS2FILE", nullptr, false},
    // Whole names only, case-sensitive.
    {"<DRM_OS2FILEX,DRF_TEXT>", "DRM_OS2FILE", nullptr, false},
    {"<DRM_OS2FIL,DRF_TEXT>", "DRM_OS2FILE", nullptr, false},
    {"<DRM_OS2FILE,DRF_TEXT>", "DRM_OS2FIL", nullptr, false},
    {"<drm_os2file,DRF_TEXT>", "DRM_OS2FILE", nullptr, false},
    {"<DRM_OS2FILE,DRF_TEXTX>", nullptr, "DRF_TEXT", false},
    {"(DRM_OS2FILEX,DRM_PRINT)x(DRF_TEXT)", "DRM_OS2FILE", nullptr, false},
    // Empty strings offer nothing, even to "any".
    {"", nullptr, nullptr, false},
    {"   ", nullptr, nullptr, false},
    {nullptr, nullptr, nullptr, false},
    // Malformed entries offer nothing.
    {"<DRM_OS2FILE,DRF_TEXT", "DRM_OS2FILE", nullptr, false},
    {"<DRM_OS2FILE", "DRM_OS2FILE", nullptr, false},
    {"<DRM_OS2FILE>", "DRM_OS2FILE", nullptr, false},
    {"<DRM_OS2FILE,DRF_TEXT,DRF_RTF>", "DRM_OS2FILE", nullptr, false},
    {"<,DRF_TEXT>", nullptr, "DRF_TEXT", false},
    {"< ,DRF_TEXT>", nullptr, "DRF_TEXT", false},
    {"<DRM_OS2FILE,>", "DRM_OS2FILE", nullptr, false},
    {"<<DRM_OS2FILE,DRF_TEXT>>", "DRM_OS2FILE", nullptr, false},
    {"DRM_OS2FILE,DRF_TEXT", "DRM_OS2FILE", nullptr, false},
    {"DRM_OS2FILE", "DRM_OS2FILE", nullptr, false},
    {"(DRM_OS2FILE)(DRF_TEXT)", "DRM_OS2FILE", nullptr, false},
    {"(DRM_OS2FILE)X(DRF_TEXT)", "DRM_OS2FILE", nullptr, false},
    {"(DRM_OS2FILE)x", "DRM_OS2FILE", nullptr, false},
    {"(DRM_OS2FILE)x(DRF_TEXT", "DRM_OS2FILE", nullptr, false},
    {"(DRM_OS2FILE,)x(DRF_TEXT)", "DRM_OS2FILE", nullptr, false},
    {"()x(DRF_TEXT)", nullptr, "DRF_TEXT", false},
    {"(DRM_OS2FILE)x()", "DRM_OS2FILE", nullptr, false},
    {"<DRM_OS2FILE,DRF_TEXT>junk", "DRM_OS2FILE", nullptr, false},
    {"<DRM_OS2FILE,DRF_TEXT> <DRM_DDE,DRF_RTF>", "DRM_OS2FILE", nullptr, false},
    // Parsing stops at the first malformed entry; earlier entries still count.
    {"<DRM_OS2FILE,DRF_TEXT>,<DRM_DDE", "DRM_OS2FILE", nullptr, true},
    {"<DRM_OS2FILE,DRF_TEXT>,", "DRM_OS2FILE", nullptr, true},
    {"<DRM_DDE,DRF_RTF>,,<DRM_OS2FILE,DRF_TEXT>", "DRM_OS2FILE", nullptr, false},
    {"<DRM_DDE,DRF_RTF,<DRM_OS2FILE,DRF_TEXT>", "DRM_OS2FILE", nullptr, false},
    {"(DRM_DDE)x(DRF_RTF>,<DRM_OS2FILE,DRF_TEXT>", "DRM_OS2FILE", nullptr, false},
};

class RmfOffersTest : public testing::TestWithParam<RmfCase> {};

TEST_P(RmfOffersTest, AnswersWhetherTheMechanismAndFormatAreOffered)
{
    const RmfCase &c = GetParam();
    EXPECT_EQ(PmRmfOffers(c.rmf, c.mech, c.fmt), c.offered);
}

// Makes one test of each row, numbered from 0 in table order, so a row inserted in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Cases, RmfOffersTest, testing::ValuesIn(kRmfCases));

// The string is only read up to its NUL: a truncated entry in a buffer whose
// bytes after the NUL would complete it must stay malformed.
TEST(RmfOffers, StopsAtTheTerminatingNul)
{
    // The NUL is at index 21 and the closing bracket at 22, so a parser running one byte too far
    // would see a complete entry.
    const char buffer[] = "<DRM_OS2FILE,DRF_TEXT\0>";
    EXPECT_FALSE(PmRmfOffers(buffer, "DRM_OS2FILE", nullptr));
}

// Owns the item's two string handles: a test only sets those it needs, and both are deleted after
// it, even when an assertion has failed.
class ItemStringsTest : public testing::Test {
protected:
    void TearDown() override
    {
        DrgDeleteStrHandle(item.hstrRMF);
        DrgDeleteStrHandle(item.hstrType);
    }
    // Zeroed so that a handle the test never sets is null in TearDown rather than garbage.
    DRAGITEM item = {};
};

TEST_F(ItemStringsTest, VerifyRmfReadsTheItemsRmfHandle)
{
    item.hstrRMF = DrgAddStrHandle("(DRM_PRINT,DRM_OS2FILE)x(DRF_TEXT)");
    EXPECT_TRUE(DrgVerifyRMF(&item, "DRM_OS2FILE", nullptr));
    EXPECT_TRUE(DrgVerifyRMF(&item, "DRM_OS2FILE", "DRF_TEXT"));
    EXPECT_FALSE(DrgVerifyRMF(&item, "DRM_OS2FILE", "DRF_UNKNOWN"));
    EXPECT_FALSE(DrgVerifyRMF(nullptr, "DRM_OS2FILE", nullptr));
}

TEST_F(ItemStringsTest, VerifyRmfOfAnItemWithoutRmfOffersNothing)
{
    // Null for both accepts any pair, so only the lack of a string can make this false.
    EXPECT_FALSE(DrgVerifyRMF(&item, nullptr, nullptr));
}

TEST_F(ItemStringsTest, VerifyTypeFindsAnyListedTypeAndTrueTypeOnlyTheFirst)
{
    // The blanks around Bitmap are not part of its name, while the one inside "Plain Text" is.
    item.hstrType = DrgAddStrHandle("Plain Text, Bitmap ,Unknown");
    EXPECT_TRUE(DrgVerifyType(&item, "Plain Text"));
    EXPECT_TRUE(DrgVerifyType(&item, "Bitmap"));
    EXPECT_TRUE(DrgVerifyType(&item, "Unknown"));
    EXPECT_FALSE(DrgVerifyType(&item, "Bit"));
    EXPECT_FALSE(DrgVerifyType(&item, "bitmap"));
    // Unlike a null mechanism or format, a null type is no wildcard and matches nothing.
    EXPECT_FALSE(DrgVerifyType(&item, nullptr));
    EXPECT_TRUE(DrgVerifyTrueType(&item, "Plain Text"));
    EXPECT_FALSE(DrgVerifyTrueType(&item, "Bitmap"));
    EXPECT_FALSE(DrgVerifyType(nullptr, "Bitmap"));
}

}
