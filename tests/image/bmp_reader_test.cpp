/*
 * Checks how ReadBmpFile turns BMP files of many forms into one shape: a 64-byte header, an info
 * block holding that header and the colour table, a block of pixels with the bottom row first, and
 * the picture's attributes. A test fills in a BmpFile, writes its bytes to a temporary file, reads
 * that through Read into a ReaderOutput and compares the blocks byte by byte. Where zero filling
 * matters, DirtyHeap runs first with the sizes of the blocks to come, so the order of those two
 * calls counts. Refused files must give 0, and the tests for them also look for null blocks or for
 * descriptors left open. The last test checks the row length calculation by itself.
 */
#include "../support/bmp_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace pelmark_test;

namespace {

// Takes the header as raw bytes, so a comparison also covers the fields that no test names.
std::vector<uint8_t> HeaderBytes(const BITMAPINFOHEADER2 &h)
{
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&h);
    return std::vector<uint8_t>(p, p + 64);
}

// The caller vouches for size: it must not exceed the block behind out.bits, which is why several
// tests check the block's size first.
std::vector<uint8_t> Bits(const ReaderOutput &out, size_t size)
{
    return std::vector<uint8_t>(out.bits, out.bits + size);
}

// The info header forms: each comes out as the 64-byte 2.x header, with the
// colour table widened to 4-byte entries and the pixels as stored.
TEST(BmpReader, InfoHeaderForms)
{
    // What the reader should hand over for one file. infoBlockSize is the 64-byte header plus 4
    // bytes for each table entry, so a 1-bit picture with its 2 entries gives 72.
    struct Expected {
        ULONG cx, cy;
        USHORT bitCount;
        ULONG cbImage, xResolution, yResolution, colorsUsed;
        uint8_t fillFrom40; // every header byte from 40 on
        size_t infoBlockSize;
        std::vector<uint8_t> table;
    };
    // In the first case a row of 10 one-bit pixels takes 2 bytes, padded to 4, so 10 rows make the
    // 40 expected in cbImage, a field the 12-byte header does not have. Longer headers keep the
    // stored image size, even when it is 0.
    const struct {
        const char *name;
        BmpFile file;
        Expected expected;
    } cases[] = {
        {"OS/2 1.x, 1 bit, 10 x 10",
         {.infoSize = 12, .width = 10, .height = 10, .bitCount = 1,
          .table = {1, 2, 3, 4, 5, 6}, .pixels = Pattern(40)},
         {10, 10, 1, 40, 0, 0, 0, 0, 72, {1, 2, 3, 0, 4, 5, 6, 0}}},
        // offBits, not the end of the table, starts the pixels.
        {"Windows 40 bytes, 24 bits",
         {.width = 3, .height = 2, .imageSize = 24, .xResolution = 2835, .yResolution = 5670,
          .coloursUsed = 5, .table = {0xA1, 0xA2, 0xA3, 0xA4}, .gap = {0xEE, 0xEE, 0xEE},
          .pixels = Pattern(24)},
         {3, 2, 24, 24, 2835, 5670, 5, 0, 68, {0xA1, 0xA2, 0xA3, 0xA4}}},
        // 16 entries straight after the header, at offset 30: the table's bytes
        // are not taken as header.
        {"OS/2 2.x shortened to 16 bytes",
         {.infoSize = 16, .width = 2, .height = 1, .bitCount = 4, .imageSize = 0,
          .table = Pattern(64, 100), .pixels = {0x12, 0, 0, 0}},
         {2, 1, 4, 0, 0, 0, 0, 0, 64 + 64, Pattern(64, 100)}},
        // The table at offset 138, past the header's 60 bytes the reader skips.
        {"Windows 124 bytes",
         {.infoSize = 124, .width = 8, .height = 1, .bitCount = 1, .imageSize = 0,
          .xResolution = 100, .yResolution = 200, .headerFill = 0x5C,
          .table = {10, 11, 12, 13, 20, 21, 22, 23}, .pixels = {0x81, 0, 0, 0}},
         {8, 1, 1, 0, 100, 200, 0, 0x5C, 72, {10, 11, 12, 13, 20, 21, 22, 23}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Expected &e = c.expected;
        const std::string path = WriteTempFile("header_form.bmp", c.file.Bytes());
        // Names the sizes of the two blocks the reader is about to allocate, so that leftovers in
        // reused memory would show up as wrong bytes.
        DirtyHeap({e.infoBlockSize, c.file.pixels.size()});

        ReaderOutput out;
        ASSERT_EQ(Read(ReadBmpFile, path, out), 1);
        // Builds the whole expected header. The fill value covers bytes 40 to 63, the first 40 are
        // cleared, and the known fields are then written at their offsets. The size field is 64
        // whatever the file's own header size was, and the compression at offset 16 stays 0.
        std::vector<uint8_t> header(64, e.fillFrom40);
        std::fill(header.begin(), header.begin() + 40, 0);
        PutLe(header, 0, 64, 4);
        PutLe(header, 4, e.cx, 4);
        PutLe(header, 8, e.cy, 4);
        PutLe(header, 12, 1, 2);
        PutLe(header, 14, e.bitCount, 2);
        PutLe(header, 20, e.cbImage, 4);
        PutLe(header, 24, e.xResolution, 4);
        PutLe(header, 28, e.yResolution, 4);
        PutLe(header, 32, e.colorsUsed, 4);
        EXPECT_EQ(HeaderBytes(out.header), header);
        EXPECT_TRUE(BlockSizeIs(out.info, e.infoBlockSize));
        // The info block has to begin with the same header, because the colour table is found
        // relative to it.
        EXPECT_EQ(HeaderBytes(*(BITMAPINFOHEADER2 *)out.info), header);
        EXPECT_EQ(std::vector<uint8_t>(out.Table(), out.Table() + e.table.size()), e.table);
        EXPECT_TRUE(BlockSizeIs(out.bits, c.file.pixels.size()));
        EXPECT_EQ(Bits(out, c.file.pixels.size()), c.file.pixels);
        EXPECT_EQ(out.attrs.width, e.cx);
        EXPECT_EQ(out.attrs.height, e.cy);
        EXPECT_EQ(out.attrs.xResolution, e.xResolution);
        EXPECT_EQ(out.attrs.yResolution, e.yResolution);
        EXPECT_EQ(out.attrs.planes, 1);
        EXPECT_EQ(out.attrs.bitCount, e.bitCount);
    }
}

// 768 bytes of 3-byte entries become 1024 bytes of 4-byte ones. Widening front to back in one
// buffer would go wrong at once: the padding of entry 0 lands on byte 3, where entry 1 begins.
// Checking all 256 entries shows up such an overlap wherever it starts.
TEST(BmpReader, CoreTableOf256EntriesWidensWithoutOverlap)
{
    BmpFile f;
    f.infoSize = 12;
    f.width = 2;
    f.height = 1;
    f.bitCount = 8;
    f.table = Pattern(768);
    f.pixels = {7, 9, 0, 0};
    ReaderOutput out;
    ASSERT_EQ(Read(ReadBmpFile, WriteTempFile("core_8bit.bmp", f.Bytes()), out), 1);
    ASSERT_TRUE(BlockSizeIs(out.info, 64 + 1024));
    for (size_t k = 0; k < 256; k++) {
        ASSERT_EQ(out.Table()[4 * k], f.table[3 * k]) << k;
        ASSERT_EQ(out.Table()[4 * k + 1], f.table[3 * k + 1]) << k;
        ASSERT_EQ(out.Table()[4 * k + 2], f.table[3 * k + 2]) << k;
        ASSERT_EQ(out.Table()[4 * k + 3], 0) << k;
    }
    EXPECT_EQ(Bits(out, 4), f.pixels);
}

// The header claims 16 colours, yet the block has room for 256, so that every 8-bit pixel value
// has an entry. The claimed count itself is passed on unchanged.
TEST(BmpReader, EightBitTableIsAlwaysFull)
{
    BmpFile f;
    f.width = 4;
    f.height = 1;
    f.bitCount = 8;
    f.coloursUsed = 16;
    f.table = Pattern(64);
    f.pixels = {0, 5, 10, 15};
    ReaderOutput out;
    ASSERT_EQ(Read(ReadBmpFile, WriteTempFile("used16.bmp", f.Bytes()), out), 1);
    EXPECT_EQ(out.header.cclrUsed, 16u);
    EXPECT_TRUE(BlockSizeIs(out.info, 64 + 256 * 4));
    EXPECT_EQ(std::vector<uint8_t>(out.Table(), out.Table() + 64), f.table);
    // The 256-entry read runs on into the pixels and then past the file's end.
    EXPECT_EQ(std::vector<uint8_t>(out.Table() + 64, out.Table() + 68), f.pixels);
    // The file gives 64 table bytes and 4 pixel bytes; from byte 68 on nothing is left to read and
    // the table must be zero. The pixels still come out right because they are read from their own
    // offset.
    EXPECT_EQ(out.Table()[68], 0);
    EXPECT_EQ(Bits(out, 4), f.pixels);
}

// Rows are padded to a multiple of 4 bytes: 1 pixel is 3 bytes and takes 4, 3 pixels are 9 and
// take 12, and 4 pixels are exactly 12.
TEST(BmpReader, StridesAt24Bits)
{
    const struct {
        uint32_t width;
        uint32_t stride;
    } cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        for (uint32_t infoSize : {12u, 40u}) {
            BmpFile f;
            f.infoSize = infoSize;
            f.width = c.width;
            f.height = 2;
            f.pixels = Pattern(2 * c.stride);
            ReaderOutput out;
            ASSERT_EQ(Read(ReadBmpFile, WriteTempFile("stride.bmp", f.Bytes()), out), 1);
            // A 1.x header stores no image size, so cbImage must come from the row length times
            // the height; a width of 3 gives 2 x 12 = 24.
            if (infoSize == 12) {
                EXPECT_EQ(out.header.cbImage, 2 * c.stride);
            }
            EXPECT_TRUE(BlockSizeIs(out.bits, 2 * c.stride));
            EXPECT_EQ(Bits(out, 2 * c.stride), f.pixels);
        }
    }
}

// The two type bytes do not decide whether a file is read: one marked XY gives its pixels like any
// other.
TEST(BmpReader, FileTypeIsNotExamined)
{
    BmpFile f;
    f.type[0] = 'X';
    f.type[1] = 'Y';
    f.pixels = {1, 2, 3, 0};
    ReaderOutput out;
    ASSERT_EQ(Read(ReadBmpFile, WriteTempFile("not_bm.bmp", f.Bytes()), out), 1);
    EXPECT_EQ(Bits(out, 4), f.pixels);
}

// Covers an empty path and a missing directory. Neither may set an attribute, allocate a block or
// leave a descriptor open.
TEST(BmpReader, PathsThatDoNotOpen)
{
    const int descriptors = OpenDescriptorCount();
    for (const std::string &path : {std::string(""), TempPath("no/such/file.bmp")}) {
        ReaderOutput out;
        EXPECT_EQ(Read(ReadBmpFile, path, out), 0) << path;
        EXPECT_EQ(out.attrs.width, 0u);
        EXPECT_EQ(out.attrs.height, 0u);
        EXPECT_EQ(out.bits, nullptr);
        EXPECT_EQ(out.info, nullptr);
    }
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

// A negative height marks a file whose first row is the top one. The reader turns the rows round
// and reports the height as positive, in both headers and in the attributes.
TEST(BmpReader, TopDownRowsComeOutBottomRowFirst)
{
    const struct {
        const char *name;
        uint16_t bitCount;
        uint32_t compression;
        uint32_t stride;
    } cases[] = {{"24-bit", 24, 0, 8}, {"32-bit bit fields", 32, 3, 8}, {"8-bit", 8, 0, 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BmpFile f;
        f.width = 2;
        // Stored as 0xFFFFFFFD, which the reader has to take as a signed -3.
        f.height = (uint32_t)-3;
        f.bitCount = c.bitCount;
        f.compression = c.compression;
        f.xResolution = 7;
        f.yResolution = 7;
        // An 8-bit picture needs its 256 entries of 4 bytes; for the others 12 bytes are enough,
        // the room the three bit-field masks take.
        f.table = std::vector<uint8_t>(c.bitCount == 8 ? 1024 : 12, 0);
        const std::vector<uint8_t> top = Pattern(c.stride, 10);
        const std::vector<uint8_t> middle = Pattern(c.stride, 50);
        const std::vector<uint8_t> bottom = Pattern(c.stride, 90);
        f.pixels = top;
        f.pixels.insert(f.pixels.end(), middle.begin(), middle.end());
        f.pixels.insert(f.pixels.end(), bottom.begin(), bottom.end());
        ReaderOutput out;
        ASSERT_EQ(Read(ReadBmpFile, WriteTempFile("topdown.bmp", f.Bytes()), out), 1);
        EXPECT_EQ(out.header.cy, 3u);
        EXPECT_EQ(((BITMAPINFOHEADER2 *)out.info)->cy, 3u);
        EXPECT_EQ(out.attrs.height, 3u);
        std::vector<uint8_t> expected = bottom;
        expected.insert(expected.end(), middle.begin(), middle.end());
        expected.insert(expected.end(), top.begin(), top.end());
        EXPECT_EQ(Bits(out, 3 * c.stride), expected);
    }
}

// The rows are 4 bytes long and the file holds 7 bytes: the whole top row and 3 bytes of the
// middle one. Turned round, the missing bottom row comes first as zeros, then 4, 5, 6 with one
// zero, then the top row. The rows that were read must not slide into the gap.
TEST(BmpReader, TopDownShortFileKeepsMissingRowsAtTheBottom)
{
    BmpFile f;
    f.width = 1;
    f.height = (uint32_t)-3;
    f.table = {0, 0, 0, 0};
    f.pixels = {1, 2, 3, 0, 4, 5, 6}; // the top row and most of the next
    ReaderOutput out;
    ASSERT_EQ(Read(ReadBmpFile, WriteTempFile("topdown_short.bmp", f.Bytes()), out), 1);
    EXPECT_EQ(Bits(out, 12), (std::vector<uint8_t>{0, 0, 0, 0, 4, 5, 6, 0, 1, 2, 3, 0}));
}

// Rows are read straight into their places, top-down ones in batches of
// 1024 rows a call, and pictures of 8 MB and more by several readers at once;
// whatever the file does not hold stays zero.
TEST(BmpReader, RowsLandInPlaceAndWhatTheFileLacksIsZero)
{
    const uint32_t narrow = 3;   // 12-byte rows, 3 of them padding
    const uint32_t wide = 1999;  // 6000-byte rows: 1400 of them make 8 MB
    // The counts sit on and around the reader's limits. 1401 wide rows are 8,406,000 bytes, just
    // past 8 MB. With 3001 rows shared by four readers each has about 750, so a file ending after
    // 1000 rows stops inside the second share, one ending after 1700 inside the third, and one of
    // 750 leaves the last three readers with nothing.
    const struct {
        const char *name;
        uint32_t width;
        uint32_t rows;
        bool topDown;
        size_t heldRows;
        size_t heldBytes; // of the row after them
    } cases[] = {
        {"bottom-up, whole", narrow, 2050, false, 2050, 0},
        {"bottom-up, ends inside a row", narrow, 2050, false, 1500, 5},
        {"bottom-up, no pixels at all", narrow, 40, false, 0, 0},
        {"top-down, one row", narrow, 1, true, 1, 0},
        {"top-down, exactly one batch", narrow, 1024, true, 1024, 0},
        {"top-down, one row past a batch", narrow, 1025, true, 1025, 0},
        {"top-down, batches and a part", narrow, 2050, true, 2050, 0},
        {"top-down, ends at the end of a batch", narrow, 2050, true, 1024, 0},
        {"top-down, ends inside a row of the second batch", narrow, 2050, true, 1030, 7},
        {"top-down, ends inside the first row", narrow, 2050, true, 0, 5},
        {"top-down, no pixels at all", narrow, 40, true, 0, 0},
        {"bottom-up, two readers", wide, 1401, false, 1401, 0},
        {"bottom-up, four readers", wide, 3001, false, 3001, 0},
        {"bottom-up, four readers, ends inside the third", wide, 3001, false, 1700, 999},
        {"top-down, two readers", wide, 1401, true, 1401, 0},
        {"top-down, four readers", wide, 3001, true, 3001, 0},
        {"top-down, four readers, ends inside the second", wide, 3001, true, 1000, 4321},
        {"top-down, four readers, ends at the first's end", wide, 3001, true, 750, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const size_t stride = BitmapStride(24, 1, c.width);
        BmpFile f;
        f.width = (int32_t)c.width;
        f.height = c.topDown ? -(int32_t)c.rows : (int32_t)c.rows;
        f.imageSize = (uint32_t)(c.rows * stride);
        f.table = {0, 0, 0, 0};
        f.pixels = Pattern(c.heldRows * stride + c.heldBytes, 7);
        const size_t size = c.rows * stride;
        // Starts from zeros and copies in only what the file holds. In the top-down case with 1030
        // rows and 7 bytes, file row 1030 goes to place 2050 - 1 - 1030 = 1019 and only 7 of its
        // 12 bytes are copied.
        std::vector<uint8_t> expected(size, 0);
        for (size_t row = 0; row * stride < f.pixels.size(); row++) {
            const size_t place = c.topDown ? c.rows - 1 - row : row;
            const size_t length = std::min(stride, f.pixels.size() - row * stride);
            std::copy_n(f.pixels.begin() + (ptrdiff_t)(row * stride), length,
                        expected.begin() + (ptrdiff_t)(place * stride));
        }
        // The pixel block is dirtied at its exact size, since the rows missing from the file are
        // expected to be zero and not whatever the memory held.
        DirtyHeap({size});
        ReaderOutput out;
        ASSERT_EQ(Read(ReadBmpFile, WriteTempFile("rows_in_place.bmp", f.Bytes()), out), 1);
        EXPECT_EQ(out.header.cy, c.rows);
        EXPECT_TRUE(BlockSizeIs(out.bits, size));
        EXPECT_TRUE(Bits(out, size) == expected);
    }
}

// Compressed rows have no fixed length, so they cannot be put in reverse order without decoding
// them. Compression 3 is refused here at 1 bit, whereas at 32 bits the same value means bit fields
// and a top-down file is accepted; the depth has to be looked at too.
TEST(BmpReader, CompressedTopDownFilesAreRefused)
{
    const int descriptors = OpenDescriptorCount();
    const struct {
        uint16_t bitCount;
        uint32_t compression;
    } cases[] = {{8, 1}, {4, 2}, {1, 3}}; // RLE8, RLE4, 1-D Huffman
    for (const auto &c : cases) {
        SCOPED_TRACE(c.compression);
        BmpFile f;
        f.width = 4;
        f.height = (uint32_t)-4;
        f.bitCount = c.bitCount;
        f.compression = c.compression;
        f.pixels = {0, 1};
        ReaderOutput out;
        EXPECT_EQ(Read(ReadBmpFile, WriteTempFile("topdown_rle.bmp", f.Bytes()), out), 0);
        EXPECT_EQ(out.bits, nullptr);
        EXPECT_EQ(out.info, nullptr);
    }
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

// Run-length coding can make data longer than the plain rows, so the size to read must come from
// the header's image size. Stopping at the 8 bytes the rows need would lose the second row's end.
TEST(BmpReader, RunLengthDataLongerThanItsRowsIsReadWhole)
{
    // 2 x 2 at 8 bits is 8 bytes of rows; coded as runs of one it takes 14.
    BmpFile f;
    f.width = 2;
    f.height = 2;
    f.bitCount = 8;
    f.compression = 1;
    f.table.assign(256 * 4, 0);
    // Each pixel is a run of one, written as count and value. 0, 0 ends a row and 0, 1 ends the
    // picture, which gives 6 + 6 + 2 = 14 bytes.
    f.pixels = {1, 7, 1, 8, 0, 0, 1, 9, 1, 10, 0, 0, 0, 1};
    f.imageSize = (uint32_t)f.pixels.size();
    ReaderOutput out;
    ASSERT_EQ(Read(ReadBmpFile, WriteTempFile("long_rle.bmp", f.Bytes()), out), 1);
    EXPECT_EQ(out.header.cbImage, 14u);
    EXPECT_EQ(out.info->cbImage, 14u);
    EXPECT_EQ(Bits(out, 14), f.pixels);
}

// Three places where a file can stop early: in the pixels, in compressed data and in the header.
// All three are still read successfully, with zeros for what is missing.
TEST(BmpReader, ShortFilesAreZeroFilled)
{
    {
        SCOPED_TRACE("pixels cut off");
        BmpFile f;
        f.width = 4;
        f.height = 4;
        f.table = {9, 9, 9, 9};
        // 4 pixels of 3 bytes make rows of 12, so the picture needs 48 bytes and the file stops
        // after 20, inside the second row.
        f.pixels = Pattern(20);
        DirtyHeap({48});
        ReaderOutput out;
        ASSERT_EQ(Read(ReadBmpFile, WriteTempFile("short_pixels.bmp", f.Bytes()), out), 1);
        std::vector<uint8_t> expected = f.pixels;
        expected.resize(48, 0);
        EXPECT_EQ(Bits(out, 48), expected);
    }
    {
        SCOPED_TRACE("compressed data shorter than the picture");
        BmpFile f;
        f.width = 4;
        f.height = 4;
        f.bitCount = 8;
        f.compression = 1;
        f.table = std::vector<uint8_t>(1024, 3);
        // 8 bytes of codes for a picture whose plain rows take 16. The block keeps the full 16
        // bytes, and the part after the codes is zero.
        f.pixels = {4, 7, 0, 0, 4, 8, 0, 1};
        DirtyHeap({16});
        ReaderOutput out;
        ASSERT_EQ(Read(ReadBmpFile, WriteTempFile("short_rle.bmp", f.Bytes()), out), 1);
        EXPECT_EQ(out.header.ulCompression, 1u);
        std::vector<uint8_t> expected = f.pixels;
        expected.resize(16, 0);
        EXPECT_EQ(Bits(out, 16), expected);
    }
    {
        SCOPED_TRACE("file ends inside the info header");
        BmpFile f;
        f.width = 2;
        f.height = 2;
        f.xResolution = 99;
        std::vector<uint8_t> bytes = f.Bytes();
        // Keeps the 14-byte file header and 16 bytes of the info header. The resolution of 99 set
        // above lies at offset 38 and is cut off, so it must be read as 0.
        bytes.resize(30); // up to and including cBitCount
        // Points the pixels at 54, the end of a whole 40-byte header and well past the end of this
        // file, so not one pixel byte can be read.
        PutLe32(bytes, 10, 54);
        DirtyHeap({68, 16, 78});
        ReaderOutput out;
        ASSERT_EQ(Read(ReadBmpFile, WriteTempFile("short_header.bmp", bytes), out), 1);
        EXPECT_EQ(out.header.cx, 2u);
        EXPECT_EQ(out.header.cy, 2u);
        EXPECT_EQ(out.header.cBitCount, 24);
        EXPECT_EQ(out.header.cxResolution, 0u);
        EXPECT_EQ(std::vector<uint8_t>(out.Table(), out.Table() + 4), std::vector<uint8_t>(4, 0));
        EXPECT_EQ(Bits(out, 16), std::vector<uint8_t>(16, 0));
    }
}

// Files that end before the picture's size and depth hold no picture: they are
// refused rather than shown as an empty one. One byte more is read.
TEST(BmpReader, FilesEndingBeforeThePictureSizeAreRefused)
{
    // In a Windows header cBitCount occupies bytes 28 and 29 of the file, so 30 bytes are the
    // least that will do. In the 1.x form it occupies bytes 24 and 25, which makes the least 26,
    // the whole header.
    BmpFile windows;
    windows.width = 2;
    windows.height = 2;
    const std::vector<uint8_t> windowsBytes = windows.Bytes();
    BmpFile core = windows;
    core.infoSize = 12;
    const std::vector<uint8_t> coreBytes = core.Bytes();
    // Here the file is not cut short; the header itself claims only 8 bytes, which ends it before
    // the height and the depth.
    BmpFile tiny = windows;
    tiny.infoSize = 8;
    std::vector<uint8_t> tinyBytes = tiny.Bytes();
    const struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        int result;
    } cases[] = {
        {"no byte", {}, 0},
        {"only the type", {'B', 'M'}, 0},
        {"only the file header", {windowsBytes.begin(), windowsBytes.begin() + 14}, 0},
        {"a Windows header cut inside cBitCount", {windowsBytes.begin(), windowsBytes.begin() + 29}, 0},
        {"a Windows header up to cBitCount", {windowsBytes.begin(), windowsBytes.begin() + 30}, 1},
        {"a 1.x header cut inside cBitCount", {coreBytes.begin(), coreBytes.begin() + 25}, 0},
        {"a 1.x header whole", {coreBytes.begin(), coreBytes.begin() + 26}, 1},
        {"an 8-byte header", tinyBytes, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ReaderOutput out;
        EXPECT_EQ(Read(ReadBmpFile, WriteTempFile("no_picture.bmp", c.bytes), out), c.result);
        if (c.result == 1) {
            EXPECT_EQ(out.attrs.width, 2u);
            EXPECT_EQ(out.attrs.height, 2u);
        }
    }
}

// These files are tiny, but their headers ask for gigabytes. The reader has to refuse them from
// the claimed sizes, without returning a block and without leaving the file open.
TEST(BmpReader, AbsurdSizeClaimsAreRefused)
{
    // Rows of one 1-bit pixel take 4 bytes. 0x3FFFFFFF of them come to 0xFFFFFFFC bytes, which
    // still fits in 32 bits, so an overflow check alone would let them through. 2^28 + 1 of them
    // are 4 bytes more than 1 GiB. The 1.x maximum, 65536 x 65535 bytes, also fits in 32 bits and
    // has to be caught by comparison with the file.
    const struct {
        const char *name;
        uint32_t infoSize;
        uint32_t width;
        uint32_t height;
        uint16_t bitCount;
    } cases[] = {
        {"2^31 rows (top-down)", 40, 1, 0x80000000u, 1},
        {"stride x height beyond 32 bits", 40, 1, 0x7FFFFFFFu, 24},
        {"stride beyond 32 bits", 40, 0xFFFFFFFFu, 1, 32},
        {"4 GiB from a tiny file", 40, 1, 0x3FFFFFFFu, 1},
        {"just over 1 GiB past the file's end", 40, 1, (1u << 28) + 1, 1},
        {"OS/2 1.x maximum", 12, 65535, 65535, 8},
    };
    const int descriptors = OpenDescriptorCount();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BmpFile f;
        f.infoSize = c.infoSize;
        f.width = c.width;
        f.height = c.height;
        f.bitCount = c.bitCount;
        f.table = std::vector<uint8_t>(c.bitCount == 8 ? 1024 : 8, 0);
        const std::string path = WriteTempFile("absurd.bmp", f.Bytes());
        ReaderOutput out;
        EXPECT_EQ(Read(ReadBmpFile, path, out), 0);
        EXPECT_EQ(out.bits, nullptr);
        EXPECT_EQ(out.info, nullptr);
    }
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

// Compression 6 adds an alpha mask after the three; it is read as plain bit
// fields. Windows headers of 52 bytes and more keep the masks inside; the
// OS/2 2.x header of 64 bytes has other fields there and the masks after it.
TEST(BmpReader, BitFieldsHandOverTheThreeMasks)
{
    const std::array<uint32_t, 3> eight = {0x00FF0000, 0x0000FF00, 0x000000FF};
    const std::array<uint32_t, 3> rgb565 = {0xF800, 0x07E0, 0x001F};
    // cSize1 5 and an ulIdentifier.
    const std::vector<uint8_t> os2Fields = {0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0,
                                            0, 0, 0, 0, 0, 0, 0, 0, 0x78, 0x56, 0x34, 0x12};
    // At 32 bits the info block is the header and the three masks, 64 + 12 = 76 bytes. At 16 bits
    // it has room for 65536 entries of 4 bytes, and the masks take up its first 12 bytes.
    const struct {
        const char *name;
        uint32_t infoSize;
        uint16_t bitCount;
        uint32_t compression;
        size_t infoBlockSize;
        std::array<uint32_t, 3> masks;
        std::vector<uint8_t> headerTail;
    } cases[] = {
        {"40-byte header, 32 bits", 40, 32, 3, 76, eight, {}},
        {"40-byte header, 16 bits", 40, 16, 3, 64 + 4 * 65536, eight, {}},
        {"52-byte header keeps its 5-6-5 masks inside", 52, 16, 3, 64 + 4 * 65536, rgb565, {}},
        {"OS/2 2.x 64-byte header, masks after it", 64, 16, 3, 64 + 4 * 65536, rgb565, os2Fields},
        {"124-byte header keeps its masks inside", 124, 32, 3, 76, eight, {}},
        {"alpha bit fields after a 40-byte header", 40, 32, 6, 76, eight, {}},
        {"alpha bit fields at 16 bits", 40, 16, 6, 64 + 4 * 65536, eight, {}},
        {"alpha bit fields inside a 124-byte header", 124, 32, 6, 76, eight, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BmpFile f;
        f.infoSize = c.infoSize;
        f.width = 1;
        f.height = 1;
        f.bitCount = c.bitCount;
        f.compression = c.compression;
        f.masks = c.masks;
        // Set in every case, but it must not displace the colour masks or take the place of one.
        f.alphaMask = 0xFF000000;
        f.headerTail = c.headerTail;
        f.pixels = {1, 2, 3, 4};
        ReaderOutput out;
        ASSERT_EQ(Read(ReadBmpFile, WriteTempFile("bitfields.bmp", f.Bytes()), out), 1);
        // Whether the file said 3 or 6, the caller sees 3 in both headers and so has one kind of
        // bit fields to handle.
        EXPECT_EQ(out.header.ulCompression, 3u);
        EXPECT_EQ(out.info->ulCompression, 3u);
        EXPECT_TRUE(BlockSizeIs(out.info, c.infoBlockSize));
        // The masks are expected where the colour table would start, in red, green, blue order and
        // little-endian, wherever the file kept them.
        std::vector<uint8_t> masks(12);
        for (size_t i = 0; i < 3; i++)
            PutLe32(masks, 4 * i, c.masks[i]);
        EXPECT_EQ(std::vector<uint8_t>(out.Table(), out.Table() + 12), masks);
        EXPECT_EQ(Bits(out, 4), f.pixels);
    }
}

// A row's bits are rounded up to whole groups of 32: 32 one-bit pixels take 4 bytes and 33 take 8.
// Planes multiply the bits, so 4 x 2 x 3 = 24 bits also take 4 bytes. The result is 0 both for an
// empty row and for one too long for 32 bits, so callers must treat 0 as no usable length.
TEST(BitmapStride, PadsToFourBytesAndRefusesOverflow)
{
    // At 32 bits a width of 0x3FFFFFFF gives 0xFFFFFFFC, the largest length that fits, and one
    // pixel more makes 2^32 and gives 0. The last case multiplies three maximum values, whose
    // product needs nearly all of 64 bits, so a calculation in 32 bits could wrap round to a
    // plausible length.
    const struct {
        ULONG bitCount, planes, cx, stride;
    } cases[] = {
        {1, 1, 1, 4},    {1, 1, 32, 4},   {1, 1, 33, 8},   {4, 1, 9, 8},
        {8, 1, 5, 8},    {24, 1, 5, 16},  {32, 1, 3, 12},  {4, 2, 3, 4},
        {24, 1, 0, 0},   {0, 1, 10, 0},   {24, 1, 0xFFFFFFFFu, 0},
        {32, 1, 0x3FFFFFFFu, 0xFFFFFFFCu}, {32, 1, 0x40000000u, 0},
        {65535, 65535, 0xFFFFFFFFu, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BitmapStride(c.bitCount, c.planes, c.cx), c.stride)
            << c.bitCount << " x " << c.planes << " x " << c.cx;
}

} // namespace
