/*
 * Checks how GpiSetBitmapBits turns a caller's rows, plain or run-length coded, into 24-bit pixel
 * values, and that refused input leaves the bitmap unset. A test usually selects a new bitmap,
 * builds an info block from InfoFields, puts the rows in a GuardedBlock, and compares the return
 * value and AllPixels() with values worked out by hand. Rows and pixels are listed bottom row
 * first, and pixels that no data reached keep U. The return value counts the bitmap rows the call
 * covered, or is GPI_ALTERROR when the call is refused.
 */
#include "gpi_test_support.h"

#include <cstring>
#include <string>

namespace {

constexpr uint32_t U = kUnsetPixel;

struct RowsCase {
    std::string name;
    // The fixed header length decides where bit-field masks are: after 40 bytes they follow as
    // table entries, with 56 or 64 they lie inside the header. A length of 12 goes with three-byte
    // table entries.
    InfoFields info;
    std::vector<BYTE> rows;          // bottom row first, each padded to its stride
    // Narrow channels stretch to the full byte: a five-bit 16 becomes 0x84, a six-bit 1 becomes
    // 0x04, and a four-bit 8 becomes 0x88. A ten-bit channel keeps its top part, 0x200 becoming
    // 0x80, and a zero mask gives 0.
    std::vector<uint32_t> expected;  // info.cx x info.cy pixels, bottom row first
};

class SetBitmapBitsFormatTest : public MemoryPsTest,
                                public ::testing::WithParamInterface<RowsCase> {};

TEST_P(SetBitmapBitsFormatTest, ConvertsEveryPixel)
{
    const RowsCase &c = GetParam();
    SelectNewBitmap(c.info.cx, c.info.cy);
    std::vector<BYTE> info = MakeInfo(c.info);
    GuardedBlock rows(c.rows);

    EXPECT_EQ(GpiSetBitmapBits(ps_, 0, LONG(c.info.cy), rows.Data(), AsInfo(info)), LONG(c.info.cy));
    EXPECT_EQ(AllPixels(), c.expected);
}

// The three bytes of each colour differ, so swapped channels show up.
const uint32_t kA = 0xAABBCC, kB = 0x112233, kC = 0x445566;

// Padding bytes hold 0xEE and must not reach a pixel. In OneBitNineWide the first row is 0xB0,
// 0x80: bits 1011 0000 and then 1, highest bit first, where 1 picks kA and 0 picks kB; its nine
// bits fill two bytes, padded to four. An index past the colour table, such as 255 with three
// entries, gives black.
INSTANTIATE_TEST_SUITE_P(
    Formats, SetBitmapBitsFormatTest,
    ::testing::Values(
        RowsCase{"OneBitNineWide",
                 InfoFields(9, 2, 1).WithTable({kB, kA}),
                 Bytes({0xB0, 0x80, 0xEE, 0xEE, 0xFF, 0x7F, 0xEE, 0xEE}),
                 {kA, kB, kA, kA, kB, kB, kB, kB, kA, kA, kA, kA, kA, kA, kA, kA, kA, kB}},
        RowsCase{"TwoBits",
                 InfoFields(5, 1, 2).WithTable({1, 2, 3, 4}),
                 Bytes({0x1B, 0xC0, 0xEE, 0xEE}),
                 {1, 2, 3, 4, 4}},
        RowsCase{"FourBitsIndexPastTableIsBlack",
                 InfoFields(3, 2, 4).WithColoursUsed(3).WithTable({kA, kB, kC}),
                 Bytes({0x12, 0x30, 0xEE, 0xEE, 0x0F, 0x00, 0xEE, 0xEE}),
                 {kB, kC, 0, kA, 0, kA}},
        RowsCase{"EightBits",
                 InfoFields(3, 2, 8).WithColoursUsed(3).WithTable({kA, kB, kC}),
                 Bytes({0, 1, 2, 0xEE, 2, 255, 0, 0xEE}),
                 {kA, kB, kC, kC, 0, kA}},
        RowsCase{"TwentyFourBitsThreeWide",
                 InfoFields(3, 2, 24),
                 Bytes({0x33, 0x22, 0x11, 0xFF, 0, 0, 0, 0, 0xFF, 0xEE, 0xEE, 0xEE,
                        1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE}),
                 {0x112233, 0x0000FF, 0xFF0000, 0x030201, 0x060504, 0x090807}},
        RowsCase{"TwentyFourBitsOneWide",
                 InfoFields(1, 3, 24),
                 Bytes({0x10, 0x20, 0x30, 0xEE, 0x40, 0x50, 0x60, 0xEE, 0x70, 0x80, 0x90, 0xEE}),
                 {0x302010, 0x605040, 0x908070}},
        RowsCase{"SixteenBits555",
                 InfoFields(3, 1, 16),
                 Bytes({0x00, 0x7C, 0x21, 0x84, 0x00, 0x40, 0xEE, 0xEE}),
                 {0xFF0000, 0x080808, 0x840000}},
        RowsCase{"ThirtyTwoBits",
                 InfoFields(2, 1, 32),
                 Bytes({0x33, 0x22, 0x11, 0xFF, 1, 2, 3, 4}),
                 {0x112233, 0x030201}},
        RowsCase{"BitFields565AfterFortyByteHeader",
                 InfoFields(3, 1, 16).WithCbFix(40).WithCompression(BCA_BITFIELDS).WithTable({0xF800, 0x07E0, 0x001F}),
                 Bytes({0xE0, 0x07, 0x20, 0x00, 0x1F, 0xF8, 0xEE, 0xEE}),
                 {0x00FF00, 0x000400, 0xFF00FF}},
        RowsCase{"BitFields32InsideLongHeader",
                 InfoFields(2, 1, 32).WithCbFix(64).WithCompression(BCA_BITFIELDS).WithHeaderMasks({0x000000FF, 0x0000FF00, 0x00FF0000}),
                 Bytes({0x11, 0x22, 0x33, 0x44, 0xFF, 0x00, 0x80, 0x00}),
                 {0x112233, 0xFF0080}},
        RowsCase{"BitFields32TenBitFields",
                 InfoFields(1, 1, 32).WithCbFix(56).WithCompression(BCA_BITFIELDS).WithHeaderMasks({0x3FF00000, 0x000FFC00, 0x000003FF}),
                 Bytes({0x01, 0x00, 0xF8, 0x3F}),
                 {0xFF8000}},
        RowsCase{"BitFields32NarrowAndZeroMasksAfterHeader",
                 InfoFields(2, 1, 32).WithCbFix(40).WithCompression(BCA_BITFIELDS).WithTable({0x0F00, 0x00F0, 0}),
                 Bytes({0x80, 0x0F, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}),
                 {0xFF8800, 0xFFFF00}},
        RowsCase{"OldHeaderWithThreeByteTable",
                 InfoFields(3, 1, 1).WithCbFix(12).WithTable({kA, kB}),
                 Bytes({0x40, 0xEE, 0xEE, 0xEE}),
                 {kA, kB, kA}}),
    [](const auto &info) { return info.param.name; });

class SetBitmapBitsTest : public MemoryPsTest {};

TEST_F(SetBitmapBitsTest, ClipsToTheBitmap)
{
    SelectNewBitmap(2, 2);
    std::vector<BYTE> info = MakeInfo(InfoFields(3, 3, 24));
    // Rows of 3 pixels: 1, 2, 3 / 4, 5, 6 / 7, 8, 9 as blue values.
    GuardedBlock rows(Bytes({1, 0, 0, 2, 0, 0, 3, 0, 0, 0, 0, 0, 4, 0, 0, 5, 0, 0, 6, 0, 0, 0, 0, 0,
                             7, 0, 0, 8, 0, 0, 9, 0, 0, 0, 0, 0}));

    // Three columns and rows are offered to a 2 x 2 bitmap. Each row still advances by its own
    // stride, 9 bytes padded to 12, so the second row starts at 4; the result counts the two rows
    // that fit.
    EXPECT_EQ(GpiSetBitmapBits(ps_, 0, 3, rows.Data(), AsInfo(info)), 2);
    EXPECT_EQ(AllPixels(), (std::vector<uint32_t>{1, 2, 4, 5}));
}

TEST_F(SetBitmapBitsTest, NarrowerRowsLeaveTheRestUnset)
{
    SelectNewBitmap(4, 1);
    std::vector<BYTE> info = MakeInfo(InfoFields(2, 1, 24));
    GuardedBlock rows(Bytes({1, 0, 0, 2, 0, 0, 0, 0}));

    EXPECT_EQ(GpiSetBitmapBits(ps_, 0, 1, rows.Data(), AsInfo(info)), 1);
    EXPECT_EQ(AllPixels(), (std::vector<uint32_t>{1, 2, U, U}));
}

TEST_F(SetBitmapBitsTest, ScanStartPlacesRowsHigher)
{
    SelectNewBitmap(1, 4);
    std::vector<BYTE> info = MakeInfo(InfoFields(1, 2, 8).WithColoursUsed(2).WithTable({kA, kB}));
    GuardedBlock rows(Bytes({0, 0, 0, 0, 1, 0, 0, 0}));

    EXPECT_EQ(GpiSetBitmapBits(ps_, 1, 2, rows.Data(), AsInfo(info)), 2);
    EXPECT_EQ(AllPixels(), (std::vector<uint32_t>{U, kA, kB, U}));

    // Only the first buffer row fits, at row 3; the second would be row 4 of a bitmap four high
    // and is dropped, so the count is 1. The pixels of the earlier call stay.
    EXPECT_EQ(GpiSetBitmapBits(ps_, 3, 2, rows.Data(), AsInfo(info)), 1);
    EXPECT_EQ(AllPixels(), (std::vector<uint32_t>{U, kA, kB, kA}));

    // A start at the height itself is no error: no row fits and the count is 0.
    EXPECT_EQ(GpiSetBitmapBits(ps_, 4, 2, rows.Data(), AsInfo(info)), 0);
}

TEST_F(SetBitmapBitsTest, FailsWithoutASelectedBitmapOrWithBadArguments)
{
    std::vector<BYTE> info = MakeInfo(InfoFields(1, 1, 24));
    GuardedBlock rows(Bytes({1, 2, 3, 0}));
    EXPECT_EQ(GpiSetBitmapBits(ps_, 0, 1, rows.Data(), AsInfo(info)), GPI_ALTERROR);
    EXPECT_EQ(GpiSetBitmapBits(0x30FFFFFF, 0, 1, rows.Data(), AsInfo(info)), GPI_ALTERROR);

    SelectNewBitmap(1, 1);
    EXPECT_EQ(GpiSetBitmapBits(ps_, 0, -1, rows.Data(), AsInfo(info)), GPI_ALTERROR);
    EXPECT_EQ(GpiSetBitmapBits(ps_, -1, 1, rows.Data(), AsInfo(info)), GPI_ALTERROR);
    EXPECT_EQ(GpiSetBitmapBits(ps_, 0, 1, rows.Data(), nullptr), GPI_ALTERROR);
    EXPECT_EQ(AllPixels(), (std::vector<uint32_t>{U}));
}

struct RejectedCase {
    std::string name;
    InfoFields info;
};

TEST_F(SetBitmapBitsTest, TwentyFourBitRowsOfEveryWidthMatchTheByteOrder)
{
    // Widths around the four-pixels-at-a-time conversion, with varied bytes.
    for (ULONG cx = 1; cx <= 11; ++cx) {
        SCOPED_TRACE(cx);
        const ULONG cy = 3;
        // 24-bit rows are padded to a multiple of four bytes: five pixels take 15 bytes and a
        // stride of 16.
        const size_t stride = (3 * cx + 3) / 4 * 4;
        std::vector<BYTE> rows(stride * cy);
        // Neighbouring bytes differ by 37 or 38 modulo 256, so a conversion that is off by a byte
        // gives other pixels.
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = BYTE(i * 37 + cx * 11 + (i >> 3));
        GpiDeleteBitmap(GpiSetBitmap(ps_, NULLHANDLE));
        SelectNewBitmap(cx, cy);
        std::vector<BYTE> info = MakeInfo(InfoFields(cx, cy, 24));
        GuardedBlock block(rows);
        ASSERT_EQ(GpiSetBitmapBits(ps_, 0, LONG(cy), block.Data(), AsInfo(info)), LONG(cy));
        std::vector<uint32_t> expected;
        for (ULONG y = 0; y < cy; ++y)
            for (ULONG x = 0; x < cx; ++x) {
                const BYTE *p = &rows[y * stride + 3 * x];
                expected.push_back(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
            }
        EXPECT_EQ(AllPixels(), expected);
    }
}

class SetBitmapBitsRejectTest : public MemoryPsTest,
                                public ::testing::WithParamInterface<RejectedCase> {};

TEST_P(SetBitmapBitsRejectTest, SetsNothing)
{
    SelectNewBitmap(2, 2);
    std::vector<BYTE> info = MakeInfo(GetParam().info);
    // A 2 x 2 picture of 24 bits needs 16 bytes, so 64 are plenty and the refusal has to come from
    // the info block.
    GuardedBlock rows(std::vector<BYTE>(64, 0x11));

    EXPECT_EQ(GpiSetBitmapBits(ps_, 0, 2, rows.Data(), AsInfo(info)), GPI_ALTERROR);
    EXPECT_EQ(AllPixels(), std::vector<uint32_t>(4, U));
}

// Several cases pair a compression with a depth it does not go with: BCA_RLE8 at 4 bits, BCA_RLE4
// at 8, bit fields at 24. The header length of 8 is shorter than the 12 bytes of the smallest
// header among the accepted formats above.
INSTANTIATE_TEST_SUITE_P(
    Formats, SetBitmapBitsRejectTest,
    ::testing::Values(
        RejectedCase{"UnknownCompression", InfoFields(2, 2, 24).WithCompression(99)},
        RejectedCase{"Rle24", InfoFields(2, 2, 24).WithCompression(BCA_RLE24)},
        RejectedCase{"Rle8AtFourBits",
                     InfoFields(2, 2, 4).WithCompression(BCA_RLE8).WithColoursUsed(1).WithTable({0})},
        RejectedCase{"Rle4AtEightBits",
                     InfoFields(2, 2, 8).WithCompression(BCA_RLE4).WithColoursUsed(1).WithTable({0})},
        RejectedCase{"BitFieldsAtTwentyFourBits",
                     InfoFields(2, 2, 24).WithCbFix(40).WithCompression(BCA_BITFIELDS).WithTable(
                         {0xFF0000, 0xFF00, 0xFF})},
        RejectedCase{"CompressionThreeAtOneBit",
                     InfoFields(2, 2, 1).WithCompression(3).WithTable({0, 0xFFFFFF})},
        RejectedCase{"UnsupportedDepth", InfoFields(2, 2, 12)},
        RejectedCase{"HeaderTooShort", InfoFields(2, 2, 24).WithCbFix(8)}),
    [](const auto &info) { return info.param.name; });

// A picture reader's info block for an unsupported depth carries one table entry;
// bit-field compression must not make the call read three masks from it.
TEST_F(SetBitmapBitsTest, BitFieldsAtAnUnsupportedDepthReadNoMasks)
{
    SelectNewBitmap(2, 2);
    // A 64-byte header and a single four-byte entry. It goes into a GuardedBlock like the rows, so
    // reading on past the entry hits the unreadable page.
    std::vector<BYTE> info(68, 0);
    const BYTE header[] = {64, 0, 0, 0, 5, 0, 0, 0, 3, 0, 0, 0, 0x01, 0x7E, 16, 0, 3, 0, 0, 0};
    std::memcpy(info.data(), header, sizeof header);
    GuardedBlock guardedInfo(info);
    GuardedBlock rows(std::vector<BYTE>(64, 0x11));

    EXPECT_EQ(GpiSetBitmapBits(ps_, 0, 2, rows.Data(),
                               reinterpret_cast<const BITMAPINFO2 *>(guardedInfo.Data())),
              GPI_ALTERROR);
    EXPECT_EQ(AllPixels(), std::vector<uint32_t>(4, U));
}

// Eight colours for eight indices, so an expected C(n) reads as the index n in the stream. Index 0
// is 0x000010, which keeps it apart from black. C does not check its index, which must be 0 to 7.
class RunLengthTest : public MemoryPsTest {
protected:
    static constexpr uint32_t kColours[8] = {0x000010, 0x000020, 0x000030, 0x000040,
                                             0x000050, 0x000060, 0x000070, 0x000080};
    static std::vector<uint32_t> Palette() { return {std::begin(kColours), std::end(kColours)}; }
    static uint32_t C(int index) { return kColours[index]; }
};

TEST_F(RunLengthTest, Rle8WithEveryEscape)
{
    SelectNewBitmap(6, 5);
    // Pixels past the right edge are dropped, not carried to the next row, yet their bytes are
    // consumed: the absolute run 1, 2, 3, 1 starts at column 4 and leaves only 1, 2. The delta 2,
    // 1 then moves from column 0 of row 3 to column 2 of row 4, so row 3 stays unset.
    std::vector<BYTE> stream = Bytes({
        0x03, 0x01, 0x00, 0x03, 0x02, 0x03, 0x01, 0x00, 0x00, 0x00,  // run, padded absolute run, end of line
        0x08, 0x02, 0x00, 0x00,                                      // run past the right edge
        0x04, 0x00, 0x00, 0x04, 0x01, 0x02, 0x03, 0x01, 0x00, 0x00,  // absolute run past the edge
        0x00, 0x02, 0x02, 0x01,                                      // delta over row 3
        0x02, 0x03, 0x00, 0x01,                                      // run, end of bitmap
        0x05, 0x01});                                                // never reached
    std::vector<BYTE> info = MakeInfo(InfoFields(6, 5, 8).WithCompression(BCA_RLE8)
                                          .WithImageSize(ULONG(stream.size()))
                                          .WithColoursUsed(8)
                                          .WithTable(Palette()));
    GuardedBlock block(stream);

    EXPECT_EQ(GpiSetBitmapBits(ps_, 0, 5, block.Data(), AsInfo(info)), 5);
    EXPECT_EQ(AllPixels(), (std::vector<uint32_t>{
                               C(1), C(1), C(1), C(2), C(3), C(1),  //
                               C(2), C(2), C(2), C(2), C(2), C(2),  //
                               C(0), C(0), C(0), C(0), C(1), C(2),  //
                               U, U, U, U, U, U,                    //
                               U, U, C(3), C(3), U, U}));
}

TEST_F(RunLengthTest, Rle4WithEveryEscape)
{
    SelectNewBitmap(6, 8);  // tall enough for the stream to fit its block
    // Each byte holds two indices, high half first: 0x05, 0x12 gives 1 2 1 2 1. The absolute run
    // 0x34, 0x50 holds 3 4 5, but only column 5 is left, so 3 alone shows. Five indices take three
    // bytes and one of padding, and the delta 3, 0 moves right without changing the row.
    std::vector<BYTE> stream = Bytes({
        0x05, 0x12, 0x00, 0x03, 0x34, 0x50, 0x00, 0x00,  // alternating run, absolute run past the edge
        0x00, 0x05, 0x12, 0x34, 0x50, 0x00, 0x01, 0x60,  // absolute run padded to 16 bits, one pixel
        0x00, 0x00,                                      //
        0x00, 0x02, 0x03, 0x00, 0x02, 0x77, 0x00, 0x00,  // delta within the row
        0x00, 0x01});
    std::vector<BYTE> info = MakeInfo(InfoFields(6, 8, 4).WithCompression(BCA_RLE4)
                                          .WithImageSize(ULONG(stream.size()))
                                          .WithColoursUsed(8)
                                          .WithTable(Palette()));
    GuardedBlock block(stream);

    EXPECT_EQ(GpiSetBitmapBits(ps_, 0, 8, block.Data(), AsInfo(info)), 8);
    EXPECT_EQ(AllPixels(), (std::vector<uint32_t>{
                               C(1), C(2), C(1), C(2), C(1), C(3),  //
                               C(1), C(2), C(3), C(4), C(5), C(6),  //
                               U, U, U, C(7), C(7), U,              //
                               U, U, U, U, U, U,                    //
                               U, U, U, U, U, U,                    //
                               U, U, U, U, U, U,                    //
                               U, U, U, U, U, U,                    //
                               U, U, U, U, U, U}));
}

TEST_F(RunLengthTest, BlockLongerThanTheRowsItDecodesToIsReadToItsSize)
{
    // Every pixel a run of one: 2 bytes a pixel against 1 uncompressed.
    SelectNewBitmap(4, 2);
    // These are 20 bytes, where two uncompressed rows of stride 4 take 8. A decoder that stopped
    // at 8 would lose the second row, so the image size has to set the limit.
    std::vector<BYTE> stream = Bytes({0x01, 0x01, 0x01, 0x02, 0x01, 0x03, 0x01, 0x04, 0x00, 0x00,
                                      0x01, 0x05, 0x01, 0x06, 0x01, 0x07, 0x01, 0x01, 0x00, 0x01});
    std::vector<BYTE> info = MakeInfo(InfoFields(4, 2, 8).WithCompression(BCA_RLE8)
                                          .WithImageSize(ULONG(stream.size()))
                                          .WithColoursUsed(8)
                                          .WithTable(Palette()));
    GuardedBlock block(stream);

    EXPECT_EQ(GpiSetBitmapBits(ps_, 0, 2, block.Data(), AsInfo(info)), 2);
    EXPECT_EQ(AllPixels(), (std::vector<uint32_t>{C(1), C(2), C(3), C(4), C(5), C(6), C(7), C(1)}));
}

TEST_F(RunLengthTest, ScanStartAndScanCountLimitTheRows)
{
    SelectNewBitmap(2, 3);
    std::vector<BYTE> stream = Bytes({0x02, 0x01, 0x00, 0x00, 0x02, 0x02, 0x00, 0x00, 0x02, 0x03, 0x00, 0x01});
    std::vector<BYTE> info = MakeInfo(InfoFields(2, 3, 8).WithCompression(BCA_RLE8)
                                          .WithImageSize(ULONG(stream.size()))
                                          .WithColoursUsed(8)
                                          .WithTable(Palette()));
    GuardedBlock block(stream);

    // The stream's first row lands on row 1 and its second on row 2; the third would be row 3 of a
    // bitmap three high, so the count is 2.
    EXPECT_EQ(GpiSetBitmapBits(ps_, 1, 3, block.Data(), AsInfo(info)), 2);
    EXPECT_EQ(AllPixels(), (std::vector<uint32_t>{U, U, C(1), C(1), C(2), C(2)}));
}

class TruncatedRunLengthTest : public RunLengthTest,
                               public ::testing::WithParamInterface<std::vector<BYTE>> {};

// Each stream stops inside an operation; the block ends at an unreadable page.
TEST_P(TruncatedRunLengthTest, StopsAtTheEndOfTheBlock)
{
    SelectNewBitmap(8, 2);
    const std::vector<BYTE> &stream = GetParam();
    std::vector<BYTE> info = MakeInfo(InfoFields(8, 2, 8).WithCompression(BCA_RLE8)
                                          .WithImageSize(ULONG(stream.size()))
                                          .WithColoursUsed(8)
                                          .WithTable(Palette()));
    GuardedBlock block(stream);

    // A stream cut short is no failure: both rows count, as with a complete one.
    EXPECT_EQ(GpiSetBitmapBits(ps_, 0, 2, block.Data(), AsInfo(info)), 2);
    std::vector<uint32_t> pixels = AllPixels();
    EXPECT_EQ(std::vector<uint32_t>(pixels.begin(), pixels.begin() + 3), std::vector<uint32_t>(3, C(1)));
    // Columns 3 and 4 go unchecked, as the first stream promises four more pixels but holds only
    // one index. Everything from column 5 on, row 1 included, must be unset: 16 - 5 = 11 pixels.
    EXPECT_EQ(std::vector<uint32_t>(pixels.begin() + 5, pixels.end()), std::vector<uint32_t>(11, U));
}

// After a run of three, the streams break off in an absolute run with one of its four indices, in
// a delta with no second number, and in a run with no index.
INSTANTIATE_TEST_SUITE_P(Streams, TruncatedRunLengthTest,
                         ::testing::Values(Bytes({0x03, 0x01, 0x00, 0x04, 0x02}),
                                           Bytes({0x03, 0x01, 0x00, 0x02, 0x05}),
                                           Bytes({0x03, 0x01, 0x07})));

TEST_F(RunLengthTest, WithoutImageSizeTheBlockIsStrideTimesHeight)
{
    SelectNewBitmap(6, 1);
    // Stride 8 for one row: four runs fill it with no end of bitmap.
    std::vector<BYTE> stream = Bytes({0x02, 0x01, 0x02, 0x02, 0x01, 0x03, 0x01, 0x04});
    // WithImageSize is left out, so the block's size has to come from the geometry: six bytes
    // padded to a stride of 8, times one row. The runs of 2 + 2 + 1 + 1 fill the six columns in
    // exactly these 8 bytes, and decoding has to stop there.
    std::vector<BYTE> info = MakeInfo(InfoFields(6, 1, 8).WithCompression(BCA_RLE8).WithColoursUsed(8).WithTable(Palette()));
    GuardedBlock block(stream);

    EXPECT_EQ(GpiSetBitmapBits(ps_, 0, 1, block.Data(), AsInfo(info)), 1);
    EXPECT_EQ(AllPixels(), (std::vector<uint32_t>{C(1), C(1), C(2), C(2), C(3), C(4)}));
}

}  // namespace
