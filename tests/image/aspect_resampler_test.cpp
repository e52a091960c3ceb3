/*
 * Checks ResampleAspect, which stretches a bitmap to a given width and height as 24-bit rows, and
 * ExpandToTrueColour, which first converts rows the resampler can't read. Source holds an input
 * bitmap, Resample passes it on, and Output owns what comes back. The expansion tests add a memory
 * presentation space and compare each packed format with a 24-bit twin of the same colours, before
 * and after resampling. Pixel rows are bottom first and padded to four bytes, with 24-bit pixels
 * stored as blue, green, red.
 */
#include "test_support.h"

#include "pm_gpi.h"

#include <gtest/gtest.h>

using namespace pelmark_test;

namespace {

// The header exists twice: on its own and at the start of info, which gets its copy in the
// constructor. A test that changes header afterwards has to copy it into info again if the called
// code is to see the change there.
struct Source {
    BITMAPINFOHEADER2 header;
    std::vector<uint8_t> info; // header and colour table
    std::vector<uint8_t> bits;

    Source(ULONG cx, ULONG cy, USHORT bitCount, std::vector<uint8_t> pixels,
           std::vector<uint8_t> table = {})
        : bits(std::move(pixels))
    {
        memset(&header, 0, sizeof header);
        header.cbFix = 64;
        header.cx = cx;
        header.cy = cy;
        header.cPlanes = 1;
        header.cBitCount = bitCount;
        const uint8_t *h = reinterpret_cast<const uint8_t *>(&header);
        info.assign(h, h + 64);
        info.insert(info.end(), table.begin(), table.end());
        info.resize(std::max<size_t>(info.size(), 68), 0);
    }
};

// Owns the two blocks the resampler allocates, which are released differently: info with free,
// bits with PmFreeBlock. The header starts as 0xA5 bytes so that a field left unwritten shows up
// in a comparison.
struct Output {
    BITMAPINFOHEADER2 header;
    PBITMAPINFO2 info = nullptr;
    PBYTE bits = nullptr;
    Output() { memset(&header, 0xA5, sizeof header); }
    ~Output()
    {
        free(info);
        PmFreeBlock(bits);
    }
    std::vector<uint8_t> Bits(size_t size) const { return std::vector<uint8_t>(bits, bits + size); }
};

int Resample(const Source &src, ULONG width, ULONG height, Output &out)
{
    return ResampleAspect(&out.info, &out.header, &out.bits,
                          reinterpret_cast<const BITMAPINFO2 *>(src.info.data()), &src.header,
                          src.bits.data(), width, height);
}

// Each output column advances 2/4 = 0.5 of a source column. Column 1 lies halfway between 0 and
// 255 and gives 127, the fraction dropped; column 3 lies at 1.5 with no further column to mix in,
// so it stays 255.
TEST(ResampleAspect, WideningRepeatsTheLastColumn)
{
    const Source src(2, 1, 24, {0, 0, 0, 255, 255, 255, 0, 0});
    Output out;
    ASSERT_EQ(Resample(src, 4, 1, out), 1);
    EXPECT_EQ(out.Bits(12), (std::vector<uint8_t>{0, 0, 0, 127, 127, 127, 255, 255, 255, 255, 255, 255}));
}

// Three rows from two advance by 2/3 of a row: row 1 gives 200 * 2/3 = 133, and row 2, at 1.33,
// has no row above to mix with. Each row's fourth byte is padding and must be zero.
TEST(ResampleAspect, HeighteningBlendsRowsBottomUp)
{
    const Source src(1, 2, 24, {0, 0, 0, 0, 200, 200, 200, 0});
    Output out;
    DirtyHeap({12});
    ASSERT_EQ(Resample(src, 1, 3, out), 1);
    EXPECT_EQ(out.Bits(12), (std::vector<uint8_t>{0, 0, 0, 0, 133, 133, 133, 0, 200, 200, 200, 0}));
}

// Colours are mixed, not indices: output pixel 1 lies 2/3 of the way from 10 to 110, giving 76.
// The 99 in each entry's reserved byte must not appear, and the 9 bytes of the row are padded to
// 12.
TEST(ResampleAspect, EightBitSourcesGoThroughTheColourTable)
{
    std::vector<uint8_t> table = {10, 20, 30, 99, 110, 120, 130, 99};
    table.resize(1024, 7);
    const Source src(2, 1, 8, {0, 1, 0, 0}, table);
    Output out;
    ASSERT_EQ(Resample(src, 3, 1, out), 1);
    EXPECT_EQ(out.Bits(12), (std::vector<uint8_t>{10, 20, 30, 76, 86, 96, 110, 120, 130, 0, 0, 0}));
}

TEST(ResampleAspect, UnchangedSidesAreCopiedWithoutMixing)
{
    std::vector<uint8_t> pixels;
    for (int row = 0; row < 3; row++) {
        // The 27 values run from 1 to 233 without repeating, so a swapped row, column or colour
        // channel can't go unnoticed.
        for (int i = 0; i < 9; i++)
            pixels.push_back((uint8_t)(row * 80 + i * 9 + 1));
        pixels.push_back(0);
        pixels.push_back(0);
        pixels.push_back(0);
    }
    const Source src(3, 3, 24, pixels);
    Output out;
    ASSERT_EQ(Resample(src, 3, 3, out), 1);
    EXPECT_EQ(out.Bits(36), pixels);
}

// A memory presentation space of the graphics layer, for the decoding of rows
// the resampler does not read itself.
class TrueColourExpansion : public testing::Test {
protected:
    void SetUp() override
    {
        dc = DevOpenDC(kAnyAnchorBlock, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
        SIZEL page = {0, 0};
        ps = GpiCreatePS(kAnyAnchorBlock, dc, &page, PU_PELS | GPIF_LONG | GPIT_NORMAL | GPIA_ASSOC);
        ASSERT_NE(ps, NULLHANDLE);
    }
    void TearDown() override
    {
        // The presentation space is associated with the device context, so it has to go first.
        GpiDestroyPS(ps);
        DevCloseDC(dc);
    }
    static constexpr HAB kAnyAnchorBlock = 1;
    HDC dc = NULLHANDLE;
    HPS ps = NULLHANDLE;
};

struct PackedCase {
    const char *name;
    USHORT bitCount;
    ULONG compression;
    std::vector<uint8_t> table; // colour entries, or the three masks
    std::vector<uint8_t> rows;
    std::vector<uint32_t> colours; // 0x00RRGGBB, 4 x 2, bottom row first
};

const uint32_t kP0 = 0x102030, kP1 = 0xA0B0C0, kP2 = 0x0F1E2D, kP3 = 0xFFEEDD, kP4 = 0x445566,
               kP5 = 0x998877;

// Entries are stored as blue, green, red and a zero byte: 0x102030 becomes 30 20 10 00.
std::vector<uint8_t> Entries(std::initializer_list<uint32_t> colours)
{
    std::vector<uint8_t> table;
    for (uint32_t c : colours) {
        table.push_back((uint8_t)c);
        table.push_back((uint8_t)(c >> 8));
        table.push_back((uint8_t)(c >> 16));
        table.push_back(0);
    }
    return table;
}

const std::vector<uint8_t> kPalette = Entries({kP0, kP1, kP2, kP3, kP4, kP5});

// Leftmost pixels sit in the highest bits: 0xA0 starts with 1010, entries 1, 0, 1, 0. Narrow
// channels widen to eight bits, so a 5-bit 16 becomes 0x84 and a 6-bit 32 becomes 0x82. In the
// 8-bit run-length rows, 04 01 is four pixels of entry 1, 00 00 ends the row, 00 04 introduces
// four literal indices and 00 01 ends the bitmap. In the 4-bit ones, 04 12 alternates entries 1
// and 2.
const PackedCase packedCases[] = {
    {"1 bit", 1, BCA_UNCOMP, kPalette, {0xA0, 0, 0, 0, 0x60, 0, 0, 0},
     {kP1, kP0, kP1, kP0, kP0, kP1, kP1, kP0}},
    {"2 bits", 2, BCA_UNCOMP, kPalette, {0x1B, 0, 0, 0, 0xE4, 0, 0, 0},
     {kP0, kP1, kP2, kP3, kP3, kP2, kP1, kP0}},
    {"4 bits", 4, BCA_UNCOMP, kPalette, {0x12, 0x34, 0, 0, 0x50, 0x01, 0, 0},
     {kP1, kP2, kP3, kP4, kP5, kP0, kP0, kP1}},
    {"16 bits, 5-5-5", 16, BCA_UNCOMP, {},
     {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0x10, 0x42, 0x00, 0x00, 0xFF, 0x7F, 0x00, 0x7C, 0x00, 0x7C},
     {0xFF0000, 0x00FF00, 0x0000FF, 0x848484, 0x000000, 0xFFFFFF, 0xFF0000, 0xFF0000}},
    {"32 bits", 32, BCA_UNCOMP, {},
     {0x30, 0x20, 0x10, 0x99, 0xC0, 0xB0, 0xA0, 0x99, 0x2D, 0x1E, 0x0F, 0x99, 0xDD, 0xEE, 0xFF, 0x99,
      0x66, 0x55, 0x44, 0, 0x77, 0x88, 0x99, 0, 0x30, 0x20, 0x10, 0, 0x30, 0x20, 0x10, 0},
     {kP0, kP1, kP2, kP3, kP4, kP5, kP0, kP0}},
    {"bit fields, 5-6-5", 16, BCA_BITFIELDS, {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0},
     {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x10, 0x84, 0x00, 0x00, 0xFF, 0xFF, 0x1F, 0x00, 0x00, 0xF8},
     {0xFF0000, 0x00FF00, 0x0000FF, 0x848284, 0x000000, 0xFFFFFF, 0x0000FF, 0xFF0000}},
    {"run-length 8 bits", 8, BCA_RLE8, kPalette,
     {0x04, 0x01, 0x00, 0x00, 0x00, 0x04, 0x02, 0x03, 0x04, 0x05, 0x00, 0x01},
     {kP1, kP1, kP1, kP1, kP2, kP3, kP4, kP5}},
    {"run-length 4 bits", 4, BCA_RLE4, kPalette,
     {0x04, 0x12, 0x00, 0x00, 0x03, 0x34, 0x01, 0x50, 0x00, 0x01},
     {kP1, kP2, kP1, kP2, kP3, kP4, kP3, kP5}},
};

// The 24-bit source with the given colours, 4 x 2.
Source TrueColourSource(const std::vector<uint32_t> &colours)
{
    std::vector<uint8_t> rows;
    for (size_t i = 0; i < colours.size(); i++) {
        rows.push_back((uint8_t)colours[i]);
        rows.push_back((uint8_t)(colours[i] >> 8));
        rows.push_back((uint8_t)(colours[i] >> 16));
    }
    return Source(4, 2, 24, rows);
}

// Packed, masked and run-length rows come out as the 24-bit picture of the same
// colours does, row padding cleared.
TEST_F(TrueColourExpansion, OtherFormatsAreResampledAsTheirTrueColourPicture)
{
    for (const PackedCase &c : packedCases) {
        SCOPED_TRACE(c.name);
        // A reader's table is always full for its depth.
        std::vector<uint8_t> table = c.table;
        // Four bytes for each possible index. This also cuts the six-colour palette: 1 bit keeps 8
        // bytes, two entries, while 8 bits grows to 1024.
        if (c.bitCount <= 8)
            table.resize((size_t)4 << c.bitCount, 0);
        Source src(4, 2, c.bitCount, c.rows, table);
        src.header.ulCompression = c.compression;
        src.header.cbImage = (ULONG)c.rows.size();
        // Compression and cbImage were set after construction, so the copy in info is brought up
        // to date.
        memcpy(src.info.data(), &src.header, 64);
        ASSERT_FALSE(ResamplerReadsRows(&src.header));

        BITMAPINFO2 wideInfo;
        memset(&wideInfo, 0xA5, sizeof wideInfo);
        PBYTE wideBits = nullptr;
        DirtyHeap({24});
        ASSERT_EQ(ExpandToTrueColour(ps, &wideInfo, &wideBits,
                                     reinterpret_cast<const BITMAPINFO2 *>(src.info.data()),
                                     &src.header, src.bits.data()),
                  1);
        const Source twin = TrueColourSource(c.colours);
        EXPECT_EQ(memcmp(&wideInfo, &twin.header, 64), 0);
        EXPECT_TRUE(BlockSizeIs(wideBits, 24));
        EXPECT_EQ(std::vector<uint8_t>(wideBits, wideBits + 24), twin.bits);

        Output out, expected;
        // wideInfo begins with its header, so one block serves as both arguments. Going from 4 by
        // 2 to 5 by 3 mixes in both directions, and rows of 15 bytes are padded to 16, 48 in all.
        ASSERT_EQ(ResampleAspect(&out.info, &out.header, &out.bits, &wideInfo,
                                 reinterpret_cast<const BITMAPINFOHEADER2 *>(&wideInfo), wideBits, 5, 3),
                  1);
        ASSERT_EQ(Resample(twin, 5, 3, expected), 1);
        EXPECT_EQ(out.Bits(48), expected.Bits(48));
        PmFreeBlock(wideBits);
    }
}

// Planes and bits count together: 3 planes of 8 bits are accepted like 1 of 24, and no planes are
// refused. Only the header is passed, so info needs no update.
TEST_F(TrueColourExpansion, TheResamplerReadsUncompressedEightAndTwentyFourBitRows)
{
    const struct {
        USHORT planes, bitCount;
        ULONG compression;
        bool readsRows;
    } cases[] = {
        {1, 8, BCA_UNCOMP, true},  {1, 24, BCA_UNCOMP, true}, {3, 8, BCA_UNCOMP, true},
        {1, 8, BCA_RLE8, false},   {1, 4, BCA_UNCOMP, false}, {1, 16, BCA_UNCOMP, false},
        {1, 32, BCA_UNCOMP, false}, {1, 12, BCA_UNCOMP, false}, {0, 8, BCA_UNCOMP, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.planes << " x " << c.bitCount << ", compression "
                                        << c.compression);
        Source src(1, 1, c.bitCount, {0, 0, 0, 0});
        src.header.cPlanes = c.planes;
        src.header.ulCompression = c.compression;
        EXPECT_EQ(ResamplerReadsRows(&src.header), c.readsRows);
    }
}

// The layer knows no such rows; nothing is left allocated or selected.
TEST_F(TrueColourExpansion, FormatsTheLayerRefusesGiveNothing)
{
    const struct {
        const char *name;
        USHORT planes, bitCount;
        ULONG compression;
    } cases[] = {
        {"12 bits", 1, 12, BCA_UNCOMP},
        {"run-length 24 bits", 1, 24, BCA_RLE24},
        {"run-length 8 bits at 4 bits", 1, 4, BCA_RLE8},
        {"no planes", 0, 8, BCA_UNCOMP},
    };
    const Source own(2, 2, 24, {});
    const HBITMAP selected = GpiCreateBitmap(ps, &own.header, 0, nullptr, nullptr);
    ASSERT_EQ(GpiSetBitmap(ps, selected), NULLHANDLE);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Source src(2, 2, c.bitCount, std::vector<uint8_t>(16, 0x11), std::vector<uint8_t>(1024, 0));
        src.header.cPlanes = c.planes;
        src.header.ulCompression = c.compression;
        memcpy(src.info.data(), &src.header, 64);
        BITMAPINFO2 wideInfo;
        // Starts as a non-null pointer, so the null expected below has to be written by the call.
        PBYTE wideBits = reinterpret_cast<PBYTE>(&wideInfo);
        EXPECT_EQ(ExpandToTrueColour(ps, &wideInfo, &wideBits,
                                     reinterpret_cast<const BITMAPINFO2 *>(src.info.data()),
                                     &src.header, src.bits.data()),
                  0);
        EXPECT_EQ(wideBits, nullptr);
        // GpiSetBitmap returns the bitmap selected until now, so selecting the same one again
        // reveals whether the refused call left it in place.
        EXPECT_EQ(GpiSetBitmap(ps, selected), selected) << "the presentation space's own bitmap";
    }
    // A bitmap can't be deleted while it is selected.
    GpiSetBitmap(ps, NULLHANDLE);
    GpiDeleteBitmap(selected);
}

// With no planes or no bits per pixel the reader's block holds no pixel bytes
// (it is 1 byte long), whatever the other field says.
TEST(ResampleAspect, ZeroDepthSourcesAreNotRead)
{
    const struct {
        USHORT planes;
        USHORT bitCount;
    } cases[] = {{8, 0}, {0, 8}, {0, 24}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.planes << " planes of " << c.bitCount << " bits");
        // One pixel byte for a 4 by 3 bitmap, so a read of further pixels would leave the block.
        // The call still succeeds and fills 6 rows of 12 bytes with white.
        Source src(4, 3, c.bitCount, {0x23});
        src.header.cPlanes = c.planes;
        Output out;
        ASSERT_EQ(Resample(src, 4, 6, out), 1);
        EXPECT_EQ(out.Bits(72), std::vector<uint8_t>(72, 255));
    }
}

// Rows of 5 pixels take 15 bytes, padded to 16, over 7 rows. All 64 header bytes are compared, so
// fields without a value must be zero rather than left at 0xA5.
TEST(ResampleAspect, OutputHeaderAndInfoBlockAgree)
{
    const Source src(2, 1, 24, std::vector<uint8_t>(8, 50));
    Output out;
    ASSERT_EQ(Resample(src, 5, 7, out), 1);
    BITMAPINFOHEADER2 expected;
    memset(&expected, 0, sizeof expected);
    expected.cbFix = 64;
    expected.cx = 5;
    expected.cy = 7;
    expected.cPlanes = 1;
    expected.cBitCount = 24;
    EXPECT_EQ(memcmp(&out.header, &expected, 64), 0);
    EXPECT_TRUE(BlockSizeIs(out.info, 68));
    EXPECT_EQ(memcmp(out.info, &expected, 64), 0);
    EXPECT_TRUE(BlockSizeIs(out.bits, 16 * 7));
}

// Computed in 32 bits, 0x40000000 * 3 * 2 would wrap to 0x80000000 and 0x60000000 * 3 to
// 0x20000000, both plausible block sizes. A refusal leaves the output pointers null, so nothing
// needs releasing.
TEST(ResampleAspect, RefusesEmptyAndUnrepresentableSizes)
{
    const Source src(2, 1, 24, std::vector<uint8_t>(8, 50));
    const struct {
        ULONG width, height;
    } cases[] = {
        {0, 5},
        {5, 0},
        {0x40000000u, 2}, // stride 0xC0000000, twice that exceeds 32 bits
        {0x60000000u, 1}, // the stride itself exceeds 32 bits
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Output out;
        EXPECT_EQ(Resample(src, c.width, c.height, out), 0);
        EXPECT_EQ(out.info, nullptr);
        EXPECT_EQ(out.bits, nullptr);
    }
}

} // namespace
