// The Exif orientation parser on byte arrays: both byte orders, every value,
// and the damage that leaves a picture as stored.
#include "exif_orientation.h"
#include "jpeg_fixtures.h"

#include <gtest/gtest.h>

using namespace pelmark_test;

namespace {

// The parser is told the vector's exact length, so resizing the vector is all a test needs to do
// to end the block at a chosen byte.
int OrientationOf(const std::vector<uint8_t> &segment)
{
    return ExifOrientation(segment.data(), segment.size());
}

TEST(ExifOrientation, EveryValueInEitherByteOrder)
{
    // Both byte orders matter for each value: reading 6 with its two bytes swapped gives 0x0600,
    // which lies outside 1 to 8.
    for (bool bigEndian : {false, true})
        for (uint16_t value = 1; value <= 8; value++) {
            SCOPED_TRACE(testing::Message() << (bigEndian ? "MM " : "II ") << value);
            EXPECT_EQ(OrientationOf(OrientationSegment(value, bigEndian)), value);
            // The tag alone, and the directory further on in the block.
            const ExifEntry tag = {kExifOrientationTag, kExifShort, 1, value};
            EXPECT_EQ(OrientationOf(ExifSegment(bigEndian, {tag})), value);
            EXPECT_EQ(OrientationOf(ExifSegment(bigEndian, {tag}, 40)), value);
        }
}

TEST(ExifOrientation, DamagedOrMissingTagsGiveNone)
{
    const std::vector<uint8_t> good = OrientationSegment(6, false);
    const std::vector<uint8_t> goodBig = OrientationSegment(6, true);
    // The undamaged blocks have to read as 6 first. Otherwise a parser that found nothing anywhere
    // would pass the whole table below.
    ASSERT_EQ(OrientationOf(good), 6);
    ASSERT_EQ(OrientationOf(goodBig), 6);
    // Works on a copy, so good stays whole for the next row and calls can be nested to change
    // several bytes.
    auto changed = [](std::vector<uint8_t> b, size_t at, uint8_t value) {
        b[at] = value;
        return b;
    };
    auto cut = [](std::vector<uint8_t> b, size_t size) {
        b.resize(size);
        return b;
    };
    // In little-endian order a LONG of 6 starts with the same two bytes as a SHORT of 6, so the
    // value does not give a wrong type away; the parser has to look at type and count.
    auto tagOnly = [](uint16_t type, uint32_t count, uint32_t value) {
        return ExifSegment(false, {{kExifOrientationTag, type, count, value}});
    };
    // The directory: 2 bytes of count at 14, then the entries of 12 bytes;
    // the orientation is the second entry, its value at 14 + 2 + 12 + 8.
    const size_t value = 14 + 2 + 12 + 8;
    // Byte positions in good: identifier 0 to 5, byte order mark 6 and 7, the number 42 at 8,
    // directory offset 10 to 13. That offset counts from byte 6, so 8 leads to byte 14, while 4
    // points back into the header. Offset 2^32 - 1 wraps to 1 if 2 is added in 32 bits.
    const struct {
        const char *name;
        std::vector<uint8_t> segment;
    } cases[] = {
        {"value 0", OrientationSegment(0, false)},
        {"value 9", OrientationSegment(9, true)},
        {"value 0x0106", changed(good, value + 1, 1)},
        {"no orientation tag", ExifSegment(false, {{0x010F, 2, 4, 0x006C6550}})},
        {"no entries", ExifSegment(true, {})},
        {"a LONG instead of a SHORT", tagOnly(4, 1, 6)},
        {"two SHORTs", tagOnly(kExifShort, 2, 6)},
        {"no identifier", cut(good, 0)},
        {"identifier Exif without its zero bytes", changed(good, 5, 'x')},
        {"an XMP block", std::vector<uint8_t>(std::begin("http://ns.adobe.com/xap/1.0/"),
                                              std::end("http://ns.adobe.com/xap/1.0/"))},
        {"byte order IM", changed(good, 7, 'M')},
        {"byte order mark neither", changed(changed(good, 6, 'X'), 7, 'X')},
        {"not 42", changed(good, 8, 43)},
        {"the TIFF header cut short", cut(good, 6 + 7)},
        {"directory inside the TIFF header", changed(good, 10, 4)},
        {"directory past the block", changed(good, 10, 200)},
        {"directory offset 2^32 - 1",
         changed(changed(changed(changed(good, 10, 0xFF), 11, 0xFF), 12, 0xFF), 13, 0xFF)},
        {"directory's count cut off", cut(good, 15)},
        {"directory cut in the orientation entry", cut(good, value + 1)},
        {"directory claiming an entry past the block", changed(good, 14, 4)},
        {"directory claiming 65535 entries", changed(changed(good, 14, 0xFF), 15, 0xFF)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OrientationOf(c.segment), kExifNone);
    }
    // An empty vector's data() may or may not be null, so the null pointer is passed outright
    // here.
    EXPECT_EQ(ExifOrientation(nullptr, 0), kExifNone);
}

} // namespace
