// JPEG files whose Exif orientation turns or mirrors them: the reader gives
// the upright picture, djpeg's pixels of the file turned that way, through
// one decompressor and in bands; a tag it cannot trust leaves the picture as
// stored.
#include "jpeg_decoding.h"

#include <gtest/gtest.h>

using namespace pelmark_test;

namespace {

// Each orientation as steps on the stored picture: first mirrored about the
// diagonal from the top left, then left to right, then top to bottom.
struct Turn {
    uint16_t orientation;
    bool transposed, mirrored, flipped;
};
const Turn kTurns[] = {
    {1, false, false, false}, {2, false, true, false}, {3, false, true, true}, {4, false, false, true},
    {5, true, false, false},  {6, true, true, false},  {7, true, true, true},  {8, true, false, true},
};

// The rows a reader should give for djpeg's picture turned upright: bottom
// row first, blue, green, red, zero padding.
std::vector<uint8_t> UprightRows(const Pnm &stored, const Turn &turn, unsigned *width, unsigned *height)
{
    *width = turn.transposed ? stored.height : stored.width;
    *height = turn.transposed ? stored.width : stored.height;
    const size_t stride = BitmapStride(24, 1, *width);
    std::vector<uint8_t> rows(stride * *height, 0);
    for (unsigned y = 0; y < *height; y++)
        for (unsigned x = 0; x < *width; x++) {
            unsigned sx = turn.mirrored ? *width - 1 - x : x;
            unsigned sy = turn.flipped ? *height - 1 - y : y;
            if (turn.transposed)
                std::swap(sx, sy);
            const uint8_t *in = &stored.samples[((size_t)sy * stored.width + sx) * stored.channels];
            uint8_t *out = &rows[(size_t)(*height - 1 - y) * stride + 3 * x];
            out[0] = in[stored.channels == 3 ? 2 : 0];
            out[1] = in[stored.channels == 3 ? 1 : 0];
            out[2] = in[0];
        }
    return rows;
}

// The reader's picture is the expected one, header and rows.
void ExpectPicture(const Decoded &d, const std::vector<uint8_t> &rows, unsigned width, unsigned height)
{
    ASSERT_EQ(d.result, 1);
    EXPECT_EQ(d.messages, "");
    EXPECT_EQ(d.out.attrs.width, width);
    EXPECT_EQ(d.out.attrs.height, height);
    EXPECT_EQ(d.out.header.cx, width);
    EXPECT_EQ(d.out.header.cy, height);
    ASSERT_EQ(d.out.header.cbImage, rows.size());
    EXPECT_EQ(memcmp(d.out.info, &d.out.header, kHeader2Size), 0);
    size_t first = 0;
    while (first < rows.size() && d.out.bits[first] == rows[first])
        first++;
    const size_t stride = BitmapStride(24, 1, width);
    EXPECT_EQ(first, rows.size()) << "first difference in row " << first / stride << ", byte "
                                  << first % stride;
}

std::vector<uint8_t> Varied(JDIMENSION width, JDIMENSION height, int components)
{
    std::vector<uint8_t> samples = Gradient(width, height, components);
    // Neither a row nor a column repeats another, nor itself mirrored.
    for (size_t i = 0; i < samples.size(); i++)
        samples[i] = (uint8_t)(samples[i] ^ ((i * 2654435761u) >> 26));
    return samples;
}

struct PictureCase {
    const char *name;
    JDIMENSION width, height;
    int components; // 1 grey, 3 colour, 4 Adobe CMYK
    std::vector<std::pair<int, int>> sampling; // empty: the library's defaults
    int restartRows;
    bool progressive;
    bool inBands;
};

JpegFixture FixtureFor(const PictureCase &c)
{
    JpegFixture f = SizedFixture(c.width, c.height, c.components);
    f.sampling = c.sampling;
    f.restartRows = c.restartRows;
    f.progressive = c.progressive;
    f.samples = Varied(c.width, c.height, c.components);
    return f;
}

TEST(JpegOrientation, EveryOrientationGivesTheUprightPicture)
{
    const std::vector<std::pair<int, int>> k444 = {{1, 1}, {1, 1}, {1, 1}};
    const PictureCase cases[] = {
        // Sides that are no multiple of the MCU, rows of 3 x 37 and 3 x 21
        // bytes padded either way round.
        {"4:2:0, 37 x 21, in bands that skip to their start", 37, 21, 3, {}, 0, false, true},
        {"4:4:4, 97 x 61, in bands that skip to their start", 97, 61, 3, k444, 0, false, true},
        {"4:2:0, 203 x 150, in bands from restart markers", 203, 150, 3, {}, 1, false, true},
        {"4:2:0, 150 x 203, in bands that skip to their start", 150, 203, 3, {}, 0, false, true},
        {"grey, 50 x 70, in bands", 50, 70, 1, {}, 1, false, true},
        {"Adobe CMYK, 30 x 70, in bands", 30, 70, 4, {}, 1, false, true},
        {"1 pixel wide, in bands", 1, 40, 3, {}, 0, false, true},
        {"1 pixel high", 40, 1, 3, {}, 0, false, false},
        {"progressive", 30, 17, 3, {}, 0, true, false},
    };
    for (const PictureCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string storedPath = TempPath("orientation_stored.jpg");
        ASSERT_TRUE(FixtureFor(c).Write(storedPath));
        const std::vector<uint8_t> stored = ReadWholeFile(storedPath);
        Pnm reference;
        if (c.components != 4) {
            reference = Djpeg(storedPath);
            ASSERT_NE(reference.channels, 0);
        } else {
            // djpeg writes no CMYK; the reader's own conversion, unturned.
            Decoded plain;
            DecodeWith(storedPath, 1, plain);
            ASSERT_EQ(plain.result, 1);
            reference.channels = 3;
            reference.width = c.width;
            reference.height = c.height;
            const size_t stride = BitmapStride(24, 1, c.width);
            for (unsigned y = 0; y < c.height; y++)
                for (unsigned x = 0; x < c.width; x++) {
                    const uint8_t *p = plain.out.bits + (c.height - 1 - y) * stride + 3 * x;
                    reference.samples.insert(reference.samples.end(), {p[2], p[1], p[0]});
                }
        }
        for (const Turn &turn : kTurns) {
            const bool bigEndian = turn.orientation % 2 == 0;
            SCOPED_TRACE(testing::Message() << "orientation " << turn.orientation);
            const std::vector<uint8_t> tag = OrientationSegment(turn.orientation, bigEndian);
            const std::string path = WriteTempFile("orientation_turned.jpg", WithSegment(stored, 2, 0xE1, tag));
            unsigned width, height;
            const std::vector<uint8_t> rows = UprightRows(reference, turn, &width, &height);
            for (int bands : {1, 3}) {
                SCOPED_TRACE(testing::Message() << bands << " bands asked for");
                Decoded d;
                DecodeWith(path, bands, d);
                ExpectPicture(d, rows, width, height);
                EXPECT_EQ(d.bandsUsed > 1, bands > 1 && c.inBands);
            }
        }
    }
}

// The orientation is taken from the first Exif block before the frame
// header, wherever among the other segments there it is; anything else
// shows the picture as stored, and never fails the load.
TEST(JpegOrientation, UntrustedTagsShowThePictureAsStored)
{
    JpegFixture f;
    f.width = 45;
    f.height = 27;
    f.restartRows = 1;
    f.samples = Varied(f.width, f.height, 3);
    const std::string storedPath = TempPath("untrusted_stored.jpg");
    ASSERT_TRUE(f.Write(storedPath));
    const std::vector<uint8_t> stored = ReadWholeFile(storedPath);
    const Pnm reference = Djpeg(storedPath);
    ASSERT_EQ(reference.channels, 3);

    const std::vector<uint8_t> six = OrientationSegment(6, false);
    const std::vector<uint8_t> one = OrientationSegment(1, true);
    std::vector<uint8_t> notExif = six;
    notExif[4] = 'X';
    const std::vector<uint8_t> xmp(std::begin("http://ns.adobe.com/xap/1.0/"),
                                   std::end("http://ns.adobe.com/xap/1.0/"));
    std::vector<uint8_t> damaged = six;
    damaged[14] = 9; // more entries than the block holds
    const std::vector<uint8_t> tooShort = {'E', 'x', 'i'};
    auto with = [&](size_t at, uint8_t code, const std::vector<uint8_t> &data) {
        return WithSegment(stored, at, code, data);
    };
    const size_t jfif = AfterJfif(stored);
    const size_t frame = AfterFrameHeader(stored);
    const struct {
        const char *name;
        std::vector<uint8_t> bytes;
        uint16_t shown; // the orientation the picture is shown in
    } cases[] = {
        {"right after the start of image", with(2, 0xE1, six), 6},
        {"after the JFIF segment", with(jfif, 0xE1, six), 6},
        {"after an XMP block", WithSegment(with(jfif, 0xE1, six), jfif, 0xE1, xmp), 6},
        {"the first of two Exif blocks", WithSegment(with(jfif, 0xE1, six), jfif, 0xE1, one), 1},
        {"after the frame header", with(frame, 0xE1, six), 1},
        {"in an APP2 segment", with(jfif, 0xE2, six), 1},
        {"an APP1 segment that is no Exif block", with(jfif, 0xE1, notExif), 1},
        {"an APP1 segment shorter than the Exif identifier", with(jfif, 0xE1, tooShort), 1},
        {"an empty APP1 segment", with(jfif, 0xE1, {}), 1},
        {"a damaged directory", with(jfif, 0xE1, damaged), 1},
        {"orientation 0", with(jfif, 0xE1, OrientationSegment(0, false)), 1},
        {"orientation 9", with(jfif, 0xE1, OrientationSegment(9, true)), 1},
        {"orientation 65535", with(jfif, 0xE1, OrientationSegment(65535, false)), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteTempFile("untrusted_tagged.jpg", c.bytes);
        unsigned width, height;
        const std::vector<uint8_t> rows = UprightRows(reference, kTurns[c.shown - 1], &width, &height);
        for (int bands : {1, 3}) {
            SCOPED_TRACE(testing::Message() << bands << " bands asked for");
            Decoded d;
            DecodeWith(path, bands, d);
            ExpectPicture(d, rows, width, height);
        }
    }
}

// Lines the decompressor never gave (a file that ends early) are zero
// wherever the orientation puts them, and every other line stays as written.
TEST(JpegOrientation, LinesNeverReachedAreZeroWhereverTheyGo)
{
    const ULONG width = 5, height = 7; // as decoded
    for (const Turn &turn : kTurns) {
        SCOPED_TRACE(turn.orientation);
        const ULONG uprightWidth = turn.transposed ? height : width;
        const ULONG uprightHeight = turn.transposed ? width : height;
        const ULONG stride = BitmapStride(24, 1, uprightWidth);
        std::vector<BYTE> rows((size_t)stride * uprightHeight, 0xAB);
        const JpegRowTarget target = {rows.data(), width, height, stride, 3, true, false, turn.orientation};
        for (const auto &[from, to] : {std::pair<ULONG, ULONG>{0, 1}, {2, 5}, {6, 7}, {0, 7}, {4, 4}}) {
            SCOPED_TRACE(testing::Message() << "lines " << from << " to " << to);
            std::fill(rows.begin(), rows.end(), 0xAB);
            ClearLines(target, from, to);
            for (ULONG y = 0; y < uprightHeight; y++)
                for (ULONG x = 0; x < uprightWidth; x++) {
                    ULONG sx = turn.mirrored ? uprightWidth - 1 - x : x;
                    ULONG sy = turn.flipped ? uprightHeight - 1 - y : y;
                    if (turn.transposed)
                        std::swap(sx, sy);
                    const BYTE expected = sy >= from && sy < to ? 0 : 0xAB;
                    const BYTE *at = &rows[(size_t)(uprightHeight - 1 - y) * stride + 3 * x];
                    ASSERT_TRUE(at[0] == expected && at[1] == expected && at[2] == expected)
                        << "upright " << x << ", " << y << " from line " << sy;
                }
        }
    }
}

} // namespace
