// Reading a bitmap's rows back as true-colour rows.
#include "gpi_test_support.h"

#include <string>

namespace {

const BYTE kFill = 0xEE;   // what the caller's buffer held before the call

class QueryBitmapBitsTest : public MemoryPsTest {
protected:
    // A 3 x 2 bitmap: 0x010203 0x040506 0x070809 in the bottom row,
    // 0x0A0B0C 0x0D0E0F 0x101112 above it.
    void SelectKnownBitmap()
    {
        // The bitmap stays selected in ps_, which is where Query reads from and where the teardown
        // finds it for deletion.
        SelectNewBitmap(3, 2);
        std::vector<BYTE> info = MakeInfo(InfoFields(3, 2, 24));
        // Colours are stored blue first, so 0x010203 becomes 3, 2, 1. Three pixels take 9 bytes
        // and are padded to 12, which makes 24 for both rows.
        GuardedBlock rows(Bytes({3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0,
                                 12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0}));
        // A failed ASSERT in a helper leaves only the helper, so the calling test is marked as
        // failed but still runs on.
        ASSERT_EQ(GpiSetBitmapBits(ps_, 0, 2, rows.Data(), AsInfo(info)), 2);
    }

    // The call gets no buffer length, so the caller must size the buffer for the rows that can be
    // returned.
    LONG Query(LONG start, LONG count, std::vector<BYTE> &info, std::vector<BYTE> &buffer)
    {
        return GpiQueryBitmapBits(ps_, start, count, buffer.data(),
                                  reinterpret_cast<PBITMAPINFO2>(info.data()));
    }
};

struct WantedFormat {
    // Becomes the suffix of the test's name, so it must be unique and made of letters and digits,
    // without spaces.
    std::string name;
    InfoFields info;
    std::vector<BYTE> rows;   // both rows, bottom row first, padding included
};

class QueryBitmapBitsFormatTest : public QueryBitmapBitsTest,
                                  public ::testing::WithParamInterface<WantedFormat> {};

TEST_P(QueryBitmapBitsFormatTest, GivesBlueGreenRedRowsWithClearedPadding)
{
    const WantedFormat &c = GetParam();
    SelectKnownBitmap();
    std::vector<BYTE> info = MakeInfo(c.info);
    // The four extra bytes must keep their fill, which catches a write past the last row.
    std::vector<BYTE> buffer(c.rows.size() + 4, kFill);

    EXPECT_EQ(Query(0, 2, info, buffer), 2);
    // Since the buffer starts as 0xEE, the zeros expected in the padding prove that the call
    // clears those bytes and does not skip them.
    EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.end() - 4), c.rows);
    EXPECT_EQ(std::vector<BYTE>(buffer.end() - 4, buffer.end()), std::vector<BYTE>(4, kFill));
}

const std::vector<BYTE> kRows24 = Bytes({3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0,
                                         12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0});

// At 32 bits a row is 3 * 4 = 12 bytes without padding, and the fourth byte of each pixel is
// written as 0. The cases with cbFix 16 and 12 show that the short and the old header serve as
// well as the full one.
INSTANTIATE_TEST_SUITE_P(
    Formats, QueryBitmapBitsFormatTest,
    ::testing::Values(
        WantedFormat{"TwentyFourBits", InfoFields(3, 2, 24), kRows24},
        // The size in the caller's header plays no part: rows are as wide as the bitmap.
        WantedFormat{"TwentyFourBitsAskedWithAnotherSize", InfoFields(1, 1, 24), kRows24},
        WantedFormat{"TwentyFourBitsByAShortHeader", InfoFields(3, 2, 24).WithCbFix(16), kRows24},
        WantedFormat{"TwentyFourBitsByTheOldHeader", InfoFields(3, 2, 24).WithCbFix(12), kRows24},
        WantedFormat{"ThirtyTwoBits", InfoFields(3, 2, 32),
                     Bytes({3, 2, 1, 0, 6, 5, 4, 0, 9, 8, 7, 0,
                            12, 11, 10, 0, 15, 14, 13, 0, 18, 17, 16, 0})}),
    [](const auto &info) { return info.param.name; });

TEST_F(QueryBitmapBitsTest, ReadsFromTheFirstScanLineUpToTheTop)
{
    SelectKnownBitmap();
    std::vector<BYTE> info = MakeInfo(InfoFields(3, 2, 24));
    // The bitmap has two rows, so the result is count cut to the 2 - start rows that remain: 5
    // rows from 1 give 1. A start at or above the top gives 0 rows, which is not an error.
    const struct {
        LONG start, count, rows;
    } cases[] = {{1, 1, 1}, {1, 5, 1}, {0, 1, 1}, {2, 1, 0}, {7, 1, 0}, {0, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " rows from " << c.start);
        std::vector<BYTE> buffer(24, kFill);
        EXPECT_EQ(Query(c.start, c.count, info, buffer), c.rows);
        // The first row asked for goes to the start of the buffer. One row from 1 puts the upper
        // row's 12 bytes at offset 0 and leaves the other 12 as filled.
        std::vector<BYTE> expected(24, kFill);
        std::copy(kRows24.begin() + 12 * c.start, kRows24.begin() + 12 * (c.start + c.rows),
                  expected.begin());
        EXPECT_EQ(buffer, expected);
    }
}

TEST_F(QueryBitmapBitsTest, RowsNeverSetReadAsTheUnsetColour)
{
    SelectNewBitmap(1, 1);
    std::vector<BYTE> info = MakeInfo(InfoFields(1, 1, 24));
    std::vector<BYTE> buffer(4, kFill);
    EXPECT_EQ(Query(0, 1, info, buffer), 1);
    // One pixel takes three bytes, 0x80 for each colour, and a cleared fourth byte pads the row.
    EXPECT_EQ(buffer, Bytes({0x80, 0x80, 0x80, 0}));
}

TEST_F(QueryBitmapBitsTest, FailsWithoutASelectedBitmapOrWithBadArguments)
{
    std::vector<BYTE> info = MakeInfo(InfoFields(3, 2, 24));
    std::vector<BYTE> buffer(24, kFill);
    // Must come before SelectKnownBitmap, while ps_ still has no bitmap; the arguments are
    // otherwise good.
    EXPECT_EQ(Query(0, 2, info, buffer), GPI_ALTERROR);
    EXPECT_EQ(GpiQueryBitmapBits(0x30FFFFFF, 0, 2, buffer.data(), reinterpret_cast<PBITMAPINFO2>(info.data())),
              GPI_ALTERROR);

    SelectKnownBitmap();
    // With a bitmap selected, each call below has exactly one bad argument, so that argument alone
    // causes the refusal.
    EXPECT_EQ(Query(0, -1, info, buffer), GPI_ALTERROR);
    EXPECT_EQ(Query(-1, 1, info, buffer), GPI_ALTERROR);
    EXPECT_EQ(GpiQueryBitmapBits(ps_, 0, 1, buffer.data(), nullptr), GPI_ALTERROR);
    EXPECT_EQ(GpiQueryBitmapBits(ps_, 0, 1, nullptr, reinterpret_cast<PBITMAPINFO2>(info.data())),
              GPI_ALTERROR);
    // The same buffer went through the calls above, so this one check shows that the refused ones
    // wrote nothing to it.
    EXPECT_EQ(buffer, std::vector<BYTE>(24, kFill));
}

// The layer keeps no palette to give indexes by, and reads back no packed rows.
TEST_F(QueryBitmapBitsTest, RefusesFormatsOtherThanUncompressedTrueColour)
{
    SelectKnownBitmap();
    // Some cases differ from an accepted format in one field only: 24 bits is refused once a
    // compression is named, and so is 32 bits with bit fields. A cbFix of 8 ends the header before
    // cy and the bit count.
    const struct {
        const char *name;
        InfoFields info;
    } cases[] = {
        {"8 bits", InfoFields(3, 2, 8)},
        {"1 bit", InfoFields(3, 2, 1)},
        {"16 bits", InfoFields(3, 2, 16)},
        {"run-length 8 bits", InfoFields(3, 2, 8).WithCompression(BCA_RLE8)},
        {"24 bits with a compression", InfoFields(3, 2, 24).WithCompression(BCA_RLE24)},
        {"bit fields", InfoFields(3, 2, 32).WithCompression(BCA_BITFIELDS)},
        {"header too short", InfoFields(3, 2, 24).WithCbFix(8)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> info = MakeInfo(c.info);
        // Leaves room behind the header for a table of 256 four-byte colours, so a call that did
        // write one would stay inside the vector.
        info.resize(info.size() + 1024, 0);
        // Two rows at 32 bits need 24 bytes, so 32 holds both rows in any format tried here.
        std::vector<BYTE> buffer(32, kFill);
        EXPECT_EQ(Query(0, 2, info, buffer), GPI_ALTERROR);
        EXPECT_EQ(buffer, std::vector<BYTE>(32, kFill));
    }
}

}  // namespace
