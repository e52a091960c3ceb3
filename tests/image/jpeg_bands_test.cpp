// The JPEG reader's bands against its one decompressor: the same rows, the
// same results and the same messages, for every coding the bands take on and
// for files they must give up on.
#include "jpeg_decoding.h"

#include <gtest/gtest.h>

#include <random>

using namespace pelmark_test;

namespace {

// Everything the reader hands back is the same.
void ExpectSame(const Decoded &one, const Decoded &banded)
{
    // An ASSERT in this helper returns from the helper alone; the caller's loop goes on to its
    // next band count.
    ASSERT_EQ(banded.result, one.result);
    EXPECT_EQ(banded.messages, one.messages);
    // A failed decode has no picture to compare. Its result and messages have already been checked
    // above.
    if (one.result != 1)
        return;
    EXPECT_EQ(memcmp(&banded.out.attrs, &one.out.attrs, sizeof one.out.attrs), 0);
    EXPECT_EQ(memcmp(&banded.out.header, &one.out.header, sizeof one.out.header), 0);
    EXPECT_EQ(memcmp(banded.out.info, one.out.info, kHeader2Size), 0);
    // The sizes must agree before the loop below, which walks both buffers with the one size.
    ASSERT_EQ(banded.out.header.cbImage, one.out.header.cbImage);
    const uint8_t *a = one.out.bits, *b = banded.out.bits;
    const size_t size = one.out.header.cbImage;
    // Looks for the first differing byte instead of calling memcmp, so a failure can name its row.
    // The row is counted in steps of cx * 3 bytes: with cx 100, byte 650 is in row 2.
    size_t first = 0;
    while (first < size && a[first] == b[first])
        first++;
    EXPECT_EQ(first, size) << "first difference in row " << first / one.out.header.cx / 3;
}

// Flips some of the low six bits of each sample, which moves it by 63 at most and leaves its top
// two bits as the gradient had them. The noise makes neighbouring blocks differ, so rows taken
// from the wrong place show up. The seed comes from the size alone, so a picture is the same on
// every run.
std::vector<uint8_t> NoisyGradient(JDIMENSION width, JDIMENSION height, int components)
{
    std::vector<uint8_t> samples = Gradient(width, height, components);
    std::mt19937 random(width * 31 + height);
    for (uint8_t &s : samples)
        s = (uint8_t)(s ^ (random() & 0x3F));
    return samples;
}

// One picture to encode and what to expect of it. restartInterval counts MCUs and restartRows
// counts MCU rows; the cases set one of them at most, and both at 0 means no restart markers. Rows
// that leave out the last three fields get a Huffman-coded baseline file with the Adobe marker
// setting on.
struct BandCase {
    const char *name;
    JDIMENSION width, height;
    int components;
    J_COLOR_SPACE fileSpace; // JCS_UNKNOWN: the library's default
    std::vector<std::pair<int, int>> sampling;
    unsigned restartInterval;
    int restartRows;
    bool inBands; // false: one decompressor is the only way
    bool arithmetic = false;
    bool progressive = false;
    bool adobeMarker = true;
};

// The file's colour space is set only when the case names one, so JCS_UNKNOWN itself never reaches
// the encoder. The samples are made from the same width, height and component count as the
// fixture, and have to stay in step with them.
JpegFixture FixtureFor(const BandCase &c)
{
    JpegFixture f = SizedFixture(c.width, c.height, c.components);
    if (c.fileSpace != JCS_UNKNOWN) {
        f.setFileSpace = true;
        f.fileSpace = c.fileSpace;
    }
    f.sampling = c.sampling;
    f.restartInterval = c.restartInterval;
    f.restartRows = c.restartRows;
    f.arithmetic = c.arithmetic;
    f.progressive = c.progressive;
    f.adobeMarker = c.adobeMarker;
    f.samples = NoisyGradient(c.width, c.height, c.components);
    return f;
}

// Sampling factors for each component, horizontal then vertical. The largest pair sets the MCU's
// size in blocks of 8 pixels: {2, 2} gives 16 x 16 pixels, {4, 1} gives 32 x 8.
const std::vector<std::pair<int, int>> k444 = {{1, 1}, {1, 1}, {1, 1}};
const std::vector<std::pair<int, int>> k420 = {{2, 2}, {1, 1}, {1, 1}};
const std::vector<std::pair<int, int>> k422 = {{2, 1}, {1, 1}, {1, 1}};
const std::vector<std::pair<int, int>> k440 = {{1, 2}, {1, 1}, {1, 1}};
const std::vector<std::pair<int, int>> k411 = {{4, 1}, {1, 1}, {1, 1}};

TEST(JpegBands, BandsGiveTheRowsOfOneDecompressor)
{
    // A band can start at a restart marker only where the marker falls at the start of an iMCU
    // row. 203 x 150 in 4:2:0 has 13 MCUs in each of 10 rows, so with a restart every 5 MCUs that
    // happens at row 5, after 65 MCUs; with one every 3 rows it happens at rows 3, 6 and 9. The
    // intervals that do not divide a row cover bands whose nearest usable marker lies well above
    // their own lines.
    const BandCase cases[] = {
        {"4:4:4", 97, 61, 3, JCS_UNKNOWN, k444, 0, 0, true},
        {"4:2:0", 203, 150, 3, JCS_UNKNOWN, k420, 0, 0, true},
        {"4:2:0, a restart every MCU row", 203, 150, 3, JCS_UNKNOWN, k420, 0, 1, true},
        {"4:2:0, a restart every 5 MCUs", 203, 150, 3, JCS_UNKNOWN, k420, 5, 0, true},
        {"4:2:0, a restart every MCU", 203, 150, 3, JCS_UNKNOWN, k420, 1, 0, true},
        {"4:2:0, restarts every 3 MCU rows", 203, 150, 3, JCS_UNKNOWN, k420, 0, 3, true},
        {"4:2:0, a restart interval longer than the picture", 203, 150, 3, JCS_UNKNOWN, k420, 9000, 0, true},
        {"4:2:2, restarts every 2 MCU rows", 130, 77, 3, JCS_UNKNOWN, k422, 0, 2, true},
        {"4:4:0, a restart every 3 MCUs", 77, 130, 3, JCS_UNKNOWN, k440, 3, 0, true},
        {"4:1:1, a restart every MCU row", 150, 50, 3, JCS_UNKNOWN, k411, 0, 1, true},
        {"3 x 2 luma, a restart every 7 MCUs", 101, 90, 3, JCS_UNKNOWN, {{3, 2}, {1, 1}, {1, 1}}, 7, 0, true},
        {"chroma finer than luma", 70, 90, 3, JCS_UNKNOWN, {{1, 1}, {2, 2}, {1, 1}}, 0, 1, true},
        {"4 x 2 luma, ten blocks an MCU", 150, 70, 3, JCS_UNKNOWN, {{4, 2}, {1, 1}, {1, 1}}, 2, 0, true},
        {"1 pixel wide", 1, 200, 3, JCS_UNKNOWN, k420, 0, 1, true},
        {"RGB stored as is", 64, 64, 3, JCS_RGB, k444, 4, 0, true},
        {"grey", 100, 100, 1, JCS_UNKNOWN, {}, 0, 0, true},
        {"grey, a restart every MCU row", 100, 100, 1, JCS_UNKNOWN, {}, 0, 1, true},
        {"grey in 2 x 2 blocks, a restart every 3 blocks", 100, 100, 1, JCS_UNKNOWN, {{2, 2}}, 3, 0, true},
        {"Adobe CMYK, a restart every MCU row", 60, 70, 4, JCS_CMYK, {}, 0, 1, true},
        {"Adobe YCCK", 60, 70, 4, JCS_YCCK, {}, 0, 0, true},
        {"Adobe YCCK 4:2:0, a restart every 2 MCUs", 60, 70, 4, JCS_YCCK, {{2, 2}, {1, 1}, {1, 1}, {2, 2}}, 2, 0, true},
        {"plain CMYK", 60, 70, 4, JCS_CMYK, {}, 3, 0, true, false, false, false},
        {"one iMCU row", 300, 16, 3, JCS_UNKNOWN, k420, 0, 1, false},
        {"arithmetic coding", 120, 90, 3, JCS_UNKNOWN, k420, 0, 1, false, true},
        {"progressive", 120, 90, 3, JCS_UNKNOWN, k420, 0, 0, false, false, true},
    };
    for (const BandCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TempPath("bands.jpg");
        ASSERT_TRUE(FixtureFor(c).Write(path));
        Decoded one;
        // The reference decode, with one band asked for. It must succeed without a message, so any
        // difference found below comes from the bands and not from a bad fixture.
        DecodeWith(path, 1, one);
        ASSERT_EQ(one.result, 1);
        ASSERT_EQ(one.bandsUsed, 1);
        EXPECT_EQ(one.messages, "");
        // 16 is more than several of these pictures have iMCU rows; 203 x 150 in 4:2:0 has 10. The
        // reader then has to make do with fewer bands.
        for (int bands : {2, 3, 5, 16}) {
            SCOPED_TRACE(testing::Message() << bands << " bands");
            Decoded banded;
            DecodeWith(path, bands, banded);
            ExpectSame(one, banded);
            // Without this check a reader that always fell back to one decompressor would pass
            // every comparison. The exact number is not asked for, since the picture's height can
            // hold it below the number requested.
            if (c.inBands) {
                EXPECT_GT(banded.bandsUsed, 1);
            } else {
                EXPECT_EQ(banded.bandsUsed, 1);
            }
        }
    }
}

// Offsets of the restart markers' second bytes in the entropy-coded data.
std::vector<size_t> RestartMarkers(const std::vector<uint8_t> &bytes)
{
    // Coded data stores a 0xFF byte as 0xFF 0x00, so 0xFF followed by 0xD0 to 0xD7 there is a
    // marker. The search starts after the two bytes of the start marker, and the test i + 1 < size
    // also holds for an empty file.
    std::vector<size_t> at;
    for (size_t i = 2; i + 1 < bytes.size(); i++)
        if (bytes[i] == 0xFF && bytes[i + 1] >= 0xD0 && bytes[i + 1] <= 0xD7)
            at.push_back(i + 1);
    return at;
}

// What bands cannot vouch for is left to one decompressor, which prints what
// it always has; damage that the library does not notice comes out the same
// either way.
TEST(JpegBands, DamagedFilesGiveWhatOneDecompressorGives)
{
    // Two files of the same picture, one without restart markers and one with a marker after each
    // iMCU row but the last. Ten rows give nine markers.
    BandCase plain = {"", 203, 150, 3, JCS_UNKNOWN, k420, 0, 0, true};
    BandCase restarts = plain;
    restarts.restartRows = 1;
    const std::string plainPath = TempPath("plain.jpg");
    const std::string restartPath = TempPath("restarts.jpg");
    ASSERT_TRUE(FixtureFor(plain).Write(plainPath));
    ASSERT_TRUE(FixtureFor(restarts).Write(restartPath));
    const std::vector<uint8_t> plainBytes = ReadWholeFile(plainPath);
    const std::vector<uint8_t> restartBytes = ReadWholeFile(restartPath);
    const std::vector<size_t> markers = RestartMarkers(restartBytes);
    ASSERT_GT(markers.size(), 5u);
    // The fifth of nine markers, far from both ends, so that bands lie before and after the
    // damage. The offset is that of the marker's second byte, which holds its number.
    const size_t middle = markers[markers.size() / 2];

    auto cut = [](std::vector<uint8_t> bytes, size_t size) {
        bytes.resize(size);
        return bytes;
    };
    auto changed = [](std::vector<uint8_t> bytes, size_t at, uint8_t value) {
        bytes[at] = value;
        return bytes;
    };
    // An offset equal to the size appends, which is how the bytes after the end marker are added.
    auto inserted = [](std::vector<uint8_t> bytes, size_t at, std::vector<uint8_t> more) {
        bytes.insert(bytes.begin() + (long)at, more.begin(), more.end());
        return bytes;
    };
    // Where the two-byte end marker starts. Cutting here drops just that marker; inserting here
    // puts bytes between the coded data and the marker.
    const size_t plainEnd = plainBytes.size() - 2, restartEnd = restartBytes.size() - 2;
    // Marker numbers run from 0xD0 to 0xD7 and start over, so the fifth is 0xD4, and the
    // misnumbered case makes it 0xD7: (0xD4 + 3) & 7 is 7. Changing it to 0x00 leaves 0xFF 0x00,
    // an ordinary data byte. The second scan header's length of 12 counts itself (2), the
    // component count (1), three components of 2 bytes and 3 closing bytes. A false warns makes no
    // claim that the decode is silent.
    const struct {
        const char *name;
        std::vector<uint8_t> bytes;
        bool warns; // one decompressor prints a message
    } cases[] = {
        {"cut in half", cut(plainBytes, plainBytes.size() / 2), true},
        {"cut just before the end marker", cut(plainBytes, plainEnd), true},
        {"cut in half, with restarts", cut(restartBytes, restartBytes.size() / 2), true},
        {"cut just after a restart marker", cut(restartBytes, middle + 1), true},
        {"a restart marker misnumbered", changed(restartBytes, middle, 0xD0 + ((restartBytes[middle] + 3) & 7)), true},
        {"a restart marker turned into data", changed(restartBytes, middle, 0x00), true},
        {"a restart marker too many", inserted(restartBytes, middle + 1, {0xFF, 0xD0}), true},
        {"bytes before the end marker", inserted(plainBytes, plainEnd, {1, 2, 3}), false},
        {"bytes before the end marker, with restarts", inserted(restartBytes, restartEnd, {1, 2, 3}), false},
        {"a second scan header", inserted(plainBytes, plainEnd, {0xFF, 0xDA, 0, 12, 3, 1, 0, 2, 0x11, 3, 0x11, 0, 63, 0}), true},
        {"bytes after the end marker", inserted(plainBytes, plainBytes.size(), {9, 9, 9}), false},
        {"a data byte changed", changed(plainBytes, plainBytes.size() * 2 / 3, 0x5A), false},
        {"a data byte changed, with restarts", changed(restartBytes, middle + 40, 0x5A), false},
        // A bad Huffman code where a decoder with more bytes buffered than the
        // one decompressor takes the faster path, which passes it over silently.
        {"a bad Huffman code near a read's end", ReadWholeFile(PELMARK_TEST_CASES_DIR "/bands-lose-a-warning.jpg"), true},
        // Bytes skipped at one restart marker are told of at a later one,
        // which a later band reaches without them.
        {"extraneous bytes told of a marker later",
         ReadWholeFile(PELMARK_TEST_CASES_DIR "/bands-extraneous-bytes-before-a-marker.jpg"), true},
        {"one extraneous byte told of a marker later",
         ReadWholeFile(PELMARK_TEST_CASES_DIR "/bands-extraneous-byte-before-a-marker.jpg"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteTempFile("damaged.jpg", c.bytes);
        Decoded one;
        DecodeWith(path, 1, one);
        // Makes sure the damage is still noticed; if it were not, the case would no longer test
        // how bands give way to one decompressor.
        if (c.warns) {
            EXPECT_NE(one.messages, "");
        }
        // Nine bands over ten iMCU rows leave all but one band a single row of its own, so nearly
        // every row boundary is also a band boundary.
        for (int bands : {2, 3, 4, 8, 9}) {
            SCOPED_TRACE(testing::Message() << bands << " bands");
            Decoded banded;
            DecodeWith(path, bands, banded);
            ExpectSame(one, banded);
            // Goes by the messages that came, not by c.warns, so an unexpected warning is held to
            // the same rule. Silent damage may be decoded either way, as long as the rows agree.
            if (!one.messages.empty()) {
                EXPECT_EQ(banded.bandsUsed, 1);
            }
        }
    }
}

// The reader's own choice gives what one decompressor gives, and small and
// progressive pictures are decoded whole; how many bands a picture takes on
// how many cores is the band plan's (jpeg_band_plan_test.cpp). Blocks this
// large have other threads fault their pages in, whichever way they are
// decoded.
TEST(JpegBands, TheReadersOwnChoiceGivesWhatOneDecompressorGives)
{
    // 800 x 600 is 480000 pixels, short of the 500000 the band plan wants for each band. For the
    // large baseline picture the number of bands depends on the machine's cores, so whole is false
    // there and the count goes unchecked.
    const struct {
        JDIMENSION width, height;
        bool progressive;
        bool whole;
    } cases[] = {
        {800, 600, false, true},
        {2000, 1500, false, false},
        {2000, 1500, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height
                                        << (c.progressive ? " progressive" : ""));
        JpegFixture f;
        f.width = c.width;
        f.height = c.height;
        f.progressive = c.progressive;
        f.samples = Gradient(c.width, c.height, 3);
        const std::string path = TempPath("large.jpg");
        ASSERT_TRUE(f.Write(path));
        Decoded chosen;
        // A count of 0 leaves the number of bands to the reader; 1 below forces the single
        // decompressor.
        DecodeWith(path, 0, chosen);
        ASSERT_EQ(chosen.result, 1);
        EXPECT_EQ(chosen.messages, "");
        if (c.whole) {
            EXPECT_EQ(chosen.bandsUsed, 1);
        }
        Decoded one;
        DecodeWith(path, 1, one);
        // The single decompressor's output goes first because ExpectSame takes its first argument
        // as the reference, for the buffer size and for the row it reports.
        ExpectSame(one, chosen);
    }
}

} // namespace
