// End to end: the viewer is started on a picture file and what the client shows
// on the screen is compared, pixel for pixel, with what the file holds.
#include "../image/jpeg_fixtures.h"
#include "../support/bmp_file.h"
#include "viewer_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace viewer_test;
using pelmark_test::BmpFile;
using pelmark_test::PackRows;

// The colour of bitmap pixels that no bits were set for.
const uint32_t kUnset = 0x808080;

// Bottom row first, 0x00RRGGBB.
struct Picture {
    LONG width = 0;
    LONG height = 0;
    // The pixel (x, y) is at y * width + x, with y counted from the bottom as on the screen.
    std::vector<uint32_t> pixels;
};

// A hash without state: the same arguments give the same value, so the file's contents and the
// expected picture can be worked out separately and still agree. The products wrap modulo 2^32, as
// unsigned arithmetic does.
uint32_t Mix(uint32_t x, uint32_t y, uint32_t salt)
{
    uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ salt * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

bool WriteFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    // Binary mode keeps bytes that look like line ends unchanged. If the file cannot be opened,
    // the write does nothing and the stream stays failed, so the result is false.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), (std::streamsize)bytes.size());
    return (bool)out;
}

// Runs the viewer on the file and returns the client's pixels, sized as the
// document's display size. Sets the screen aside as a PNG when
// PELMARK_SCREEN_DIR names a folder.
Picture ShowPicture(HeadlessDisplay &display, const std::string &path, const std::string &name)
{
    // Filled inside the callback, while the viewer is up. If the callback never ran, the picture
    // would stay 0 by 0 and SamePicture would report the size.
    Picture shown;
    RunViewer(display, {path}, [&]() {
        shown.width = viewerApp.document.displayWidth;
        shown.height = viewerApp.document.displayHeight;
        // The frame is checked here as well, so each test that shows a picture also tests that the
        // window fits it.
        EXPECT_RECT_EQ(ExpectedFrameRect(shown.width, shown.height),
                       display.WindowRect(viewerApp.frameWindow));
        // Rows are read upwards from y = 0, which gives the bottom-first order of Picture without
        // a flip.
        for (LONG y = 0; y < shown.height; ++y)
            for (LONG x = 0; x < shown.width; ++x)
                shown.pixels.push_back(display.ScreenPixel(x, y));
        if (const char *folder = getenv("PELMARK_SCREEN_DIR"))
            display.SavePng(std::string(folder) + "/" + name + ".png");
    });
    return shown;
}

std::string Hex(uint32_t colour)
{
    // Eight hex digits and the terminator are the longest result, so 16 bytes are enough.
    char text[16];
    snprintf(text, sizeof text, "%06x", colour);
    return text;
}

::testing::AssertionResult SamePicture(const Picture &expected, const Picture &shown)
{
    // The sizes must agree before the pixels are compared, because the loop uses the expected
    // picture's indexes on both vectors.
    if (expected.width != shown.width || expected.height != shown.height)
        return ::testing::AssertionFailure()
               << "shown " << shown.width << " x " << shown.height << ", expected "
               << expected.width << " x " << expected.height;
    std::ostringstream first;
    size_t wrong = 0;
    for (size_t i = 0; i < expected.pixels.size(); ++i) {
        if (expected.pixels[i] == shown.pixels[i])
            continue;
        // Each difference is counted but the first six are described, which keeps the message
        // short for a picture that is wrong all over. With a width of 37, index 40 is reported as
        // (3, 1), counted from the bottom.
        if (++wrong <= 6)
            first << " (" << (LONG)i % expected.width << ", " << (LONG)i / expected.width
                  << "): " << Hex(shown.pixels[i]) << " instead of " << Hex(expected.pixels[i])
                  << ";";
    }
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " of " << expected.pixels.size()
                                         << " pixels differ:" << first.str();
}

// --- JPEG: the viewer shows what djpeg decodes -----------------------------

// A PNM file (P5 or P6, maxval 255) as a picture.
bool ReadPnm(const std::string &path, Picture &picture)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> picture.width >> picture.height >> maxval;
    // Exactly one whitespace byte separates the header from the data. Skipping whitespace in
    // general would also swallow first pixels whose value happens to be that of a space or line
    // end.
    in.get();
    if (!in || (magic != "P5" && magic != "P6") || maxval != 255)
        return false;
    // Both kinds are needed because djpeg writes P5 for a greyscale JPEG even with -ppm.
    const size_t channels = magic == "P6" ? 3 : 1;
    std::vector<uint8_t> data((size_t)(picture.width * picture.height) * channels);
    in.read(reinterpret_cast<char *>(data.data()), (std::streamsize)data.size());
    // A file shorter than its header promises sets the fail state in read, so a truncated picture
    // is refused and not padded with zeros.
    if (!in)
        return false;
    picture.pixels.assign(data.size() / channels, 0);
    for (LONG y = 0; y < picture.height; ++y) {
        for (LONG x = 0; x < picture.width; ++x) {
            const uint8_t *p = &data[((size_t)y * (size_t)picture.width + (size_t)x) * channels];
            // A grey value is copied to the three channels by the multiplication: 0x80 * 0x010101
            // is 0x808080.
            const uint32_t colour = channels == 3
                ? (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]
                : (uint32_t)p[0] * 0x010101u;
            // PNM stores the top row first, so the rows are turned over: of 23 rows, file row 0
            // goes to row 22.
            picture.pixels[(size_t)(picture.height - 1 - y) * (size_t)picture.width + (size_t)x] =
                colour;
        }
    }
    return true;
}

// Gradients across and up, with noise on every channel.
void WriteTestPpm(const std::string &path, int width, int height)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The noise changes the low five bits of red and green, so they stay within a byte,
            // and blue is noise alone. The gradients divide by width - 1 and height - 1, so both
            // sides must be at least 2.
            const uint32_t noise = Mix((uint32_t)x, (uint32_t)y, 7);
            out.put((char)(x * 255 / (width - 1) ^ (noise & 0x1f)));
            out.put((char)(y * 255 / (height - 1) ^ (noise >> 8 & 0x1f)));
            out.put((char)(noise >> 16));
        }
}

struct JpegCase {
    const char *name;
    // Pasted unquoted into a shell command, so it may hold several options.
    const char *cjpegOptions;
};

void PrintTo(const JpegCase &c, std::ostream *out) { *out << c.name; }

class JpegDisplay : public ::testing::TestWithParam<JpegCase> {
protected:
    // Larger than the pictures shown in these tests, so that the whole client can be read from the
    // screen.
    HeadlessDisplay display{1024, 768};
};

TEST_P(JpegDisplay, ShowsWhatTheDecoderGives)
{
    const JpegCase &c = GetParam();
    // The case's name is part of the three file names, so the cases do not overwrite each other's
    // files.
    const std::string ppm = TempPath(std::string("display_") + c.name + ".ppm");
    const std::string jpg = TempPath(std::string("display_") + c.name + ".jpg");
    const std::string decoded = TempPath(std::string("display_") + c.name + "_decoded.pnm");
    // 37 and 23 are not multiples of 8, so the last JPEG blocks in both directions are partly
    // outside the picture and must be cut off.
    WriteTestPpm(ppm, 37, 23);
    const std::string encode = std::string("cjpeg ") + c.cjpegOptions + " -outfile '" + jpg +
                               "' '" + ppm + "'";
    // The expected pixels come from decoding the same JPEG and not from the PPM, so the losses of
    // encoding do not matter. The viewer must match the decoder exactly, with no tolerance.
    const std::string decode = "djpeg -ppm -outfile '" + decoded + "' '" + jpg + "'";
    if (system(encode.c_str()) != 0 || system(decode.c_str()) != 0)
        GTEST_SKIP() << "cjpeg or djpeg is not available";
    Picture expected;
    ASSERT_TRUE(ReadPnm(decoded, expected));
    ASSERT_EQ(expected.width, 37);

    EXPECT_TRUE(SamePicture(expected, ShowPicture(display, jpg, jpg.substr(jpg.rfind('/') + 1))));
    // A greyscale JPEG is held to 24 bits too, though it has one channel.
    EXPECT_EQ(viewerApp.document.colourBits, 24);
}

INSTANTIATE_TEST_SUITE_P(Kinds, JpegDisplay,
                         ::testing::Values(JpegCase{"Baseline", "-quality 85"},
                                           JpegCase{"Greyscale", "-grayscale -quality 90"},
                                           JpegCase{"Progressive", "-progressive -quality 75"},
                                           JpegCase{"FullChroma", "-sample 1x1 -quality 95"}),
                         [](const auto &info) { return std::string(info.param.name); });

// --- JPEG photos turned upright by their Exif orientation --------------------

// The upright picture for the orientation from what the decoder gives.
Picture Upright(const Picture &stored, int orientation)
{
    const LONG w = stored.width, h = stored.height;
    // Orientations 5 to 8 exchange rows and columns, so a stored 37 by 23 picture becomes 23 by
    // 37.
    const bool swapped = orientation >= 5;
    Picture up;
    up.width = swapped ? h : w;
    up.height = swapped ? w : h;
    // Both top row first here.
    auto at = [&](LONG x, LONG yFromTop) { return stored.pixels[(size_t)((h - 1 - yFromTop) * w + x)]; };
    up.pixels.assign((size_t)(w * h), 0);
    for (LONG y = 0; y < up.height; ++y)
        for (LONG x = 0; x < up.width; ++x) {
            uint32_t c = 0;
            // x and y are the position in the upright picture, and the case finds the stored pixel
            // that belongs there. For orientation 6 the upper-left pixel is at(0, h - 1), the
            // stored lower-left one: a quarter turn clockwise.
            switch (orientation) {
            case 2: c = at(w - 1 - x, y); break;
            case 3: c = at(w - 1 - x, h - 1 - y); break;
            case 4: c = at(x, h - 1 - y); break;
            case 5: c = at(y, x); break;
            case 6: c = at(y, h - 1 - x); break;
            case 7: c = at(w - 1 - y, h - 1 - x); break;
            case 8: c = at(w - 1 - y, x); break;
            default: c = at(x, y); break;
            }
            // The loops count y from the top, so the row is turned over again for the bottom-first
            // result.
            up.pixels[(size_t)((up.height - 1 - y) * up.width + x)] = c;
        }
    return up;
}

class TurnedJpegDisplay : public ::testing::TestWithParam<int> {
protected:
    HeadlessDisplay display{1024, 768};
};

// The window, the title's size and -r all follow the upright picture.
TEST_P(TurnedJpegDisplay, ShowsThePhotoUpright)
{
    const int orientation = GetParam();
    const std::string name = "turned_" + std::to_string(orientation);
    const std::string ppm = TempPath(name + ".ppm"), plain = TempPath(name + "_plain.jpg");
    const std::string decoded = TempPath(name + ".pnm"), tagged = TempPath(name + ".jpg");
    WriteTestPpm(ppm, 37, 23);
    if (system(("cjpeg -quality 90 -outfile '" + plain + "' '" + ppm + "'").c_str()) != 0 ||
        system(("djpeg -ppm -outfile '" + decoded + "' '" + plain + "'").c_str()) != 0)
        GTEST_SKIP() << "cjpeg or djpeg is not available";
    Picture stored;
    ASSERT_TRUE(ReadPnm(decoded, stored));
    std::ifstream in(plain, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Offset 2 is right behind the two bytes of the start-of-image marker, and 0xE1 is APP1, the
    // segment that carries Exif. The reference was decoded from the untagged file, so it holds the
    // pixels as stored. The last argument alternates between even and odd orientations.
    ASSERT_TRUE(WriteFile(tagged, pelmark_test::WithSegment(bytes, 2, 0xE1,
                                                            pelmark_test::OrientationSegment((uint16_t)orientation,
                                                                                             orientation % 2 == 0))));
    const Picture upright = Upright(stored, orientation);
    EXPECT_TRUE(SamePicture(upright, ShowPicture(display, tagged, name)));

    // A rectangle counted from the upright picture's lower-left corner.
    const LONG x = 5, y = 3, cx = 10, cy = 8;
    // The option reads -r5_3_10_8. The rectangle ends at x = 15 and y = 11, which is inside the
    // upright picture whether it is 37 by 23 or 23 by 37.
    RunViewer(display, {"-r" + std::to_string(x) + "_" + std::to_string(y) + "_" + std::to_string(cx) + "_" +
                            std::to_string(cy),
                        tagged},
              [&]() {
                  EXPECT_RECT_EQ(ExpectedFrameRect(cx, cy), display.WindowRect(viewerApp.frameWindow));
                  // Screen pixel (i, j) must be picture pixel (5 + i, 3 + j); with a width of 23,
                  // the first one is at index 3 * 23 + 5 = 74. The ASSERT ends the callback at the
                  // first difference.
                  for (LONG j = 0; j < cy; ++j)
                      for (LONG i = 0; i < cx; ++i)
                          ASSERT_EQ(display.ScreenPixel(i, j),
                                    upright.pixels[(size_t)((y + j) * upright.width + x + i)])
                              << i << ", " << j;
                  // After this load the title must give the size of the whole upright picture, not
                  // the 10 by 8 of the rectangle that the frame was sized for.
                  viewerApp.LoadPicture();
                  EXPECT_EQ(display.WindowTitle(viewerApp.frameWindow),
                            tagged + " (x=" + std::to_string(upright.width) + " , y=" +
                                std::to_string(upright.height) + ", colour bit=24)");
              });
}

// 2 and 3 keep the stored size, while 5 to 8 swap the sides, so both window shapes are covered.
INSTANTIATE_TEST_SUITE_P(Orientations, TurnedJpegDisplay, ::testing::Values(2, 3, 5, 6, 7, 8));

// --- 8-bit BMP with non-square pixels: stretched by the resampling rule ------

struct AspectCase {
    // The resolutions go into the file's header, and the shown size is what the viewer should make
    // of them. This type is separate from the AspectCase of the LoadFile tests, since both are in
    // unnamed namespaces.
    const char *name;
    uint32_t xResolution;
    uint32_t yResolution;
    LONG shownWidth;
    LONG shownHeight;
};

void PrintTo(const AspectCase &c, std::ostream *out) { *out << c.name; }

class ResampledBmpDisplay : public ::testing::TestWithParam<AspectCase> {
protected:
    HeadlessDisplay display{1024, 768};
};

// Integer bilinear interpolation of the colours, with no half-pixel offset;
// the horizontal blends are divided by the new width before the vertical
// blend is divided by the new height, each division truncating.
Picture Resample(const Picture &source, uint32_t newWidth, uint32_t newHeight)
{
    const uint32_t w = (uint32_t)source.width, h = (uint32_t)source.height;
    Picture out;
    out.width = (LONG)newWidth;
    out.height = (LONG)newHeight;
    // Takes one channel of one source pixel. The channels are blended one by one, so no carry can
    // pass from one to the next.
    auto colour = [&](uint32_t x, uint32_t y, int shift) {
        return source.pixels[y * w + x] >> shift & 0xff;
    };
    for (uint32_t y = 0; y < newHeight; ++y) {
        // Rows count from the bottom, so the sampling starts at the bottom row. If the height does
        // not change, fy is 0 and gy is newHeight, and the source row comes through unchanged.
        const uint32_t sy = y * h / newHeight;
        // The last source row has no neighbour above and is blended with itself; without this the
        // index would run past the pixels.
        const uint32_t sy1 = sy + 1 < h ? sy + 1 : sy;
        const uint32_t fy = y * h - sy * newHeight;
        const uint32_t gy = (sy + 1) * newHeight - y * h;
        for (uint32_t x = 0; x < newWidth; ++x) {
            // From 13 to 26 columns, x = 3 gives sx = 39 / 26 = 1, fx = 13 and gx = 13, which is
            // halfway between columns 1 and 2. fx and gx add up to newWidth, so a blend never
            // exceeds 255.
            const uint32_t sx = x * w / newWidth;
            const uint32_t sx1 = sx + 1 < w ? sx + 1 : sx;
            const uint32_t fx = x * w - sx * newWidth;
            const uint32_t gx = (sx + 1) * newWidth - x * w;
            uint32_t pixel = 0;
            for (int shift : {0, 8, 16}) {
                // Named for its place on the screen: row sy1 is above row sy because the rows are
                // stored bottom first. The two divisions must stay separate, since one division at
                // the end would round differently.
                const uint32_t upper =
                    (colour(sx1, sy1, shift) * fx + colour(sx, sy1, shift) * gx) / newWidth;
                const uint32_t lower =
                    (colour(sx1, sy, shift) * fx + colour(sx, sy, shift) * gx) / newWidth;
                pixel |= (upper * fy + lower * gy) / newHeight << shift;
            }
            out.pixels.push_back(pixel);
        }
    }
    return out;
}

TEST_P(ResampledBmpDisplay, ShowsTheInterpolatedPicture)
{
    const AspectCase &c = GetParam();
    const int32_t width = 13, height = 7;
    std::vector<uint32_t> palette;
    // A full palette of 256 colours, so that no random index can fall outside it. The mask clears
    // the top byte, which Picture leaves zero.
    for (uint32_t i = 0; i < 256; ++i)
        palette.push_back(Mix(i, 0, 1) & 0xFFFFFF);
    std::vector<uint8_t> indexes;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            indexes.push_back((uint8_t)Mix((uint32_t)x, (uint32_t)y, 2));

    BmpFile file;
    file.width = width;
    file.height = height;
    file.bitCount = 8;
    file.xResolution = c.xResolution;
    file.yResolution = c.yResolution;
    file.palette = palette;
    // PackRows asks for the pixels through the callback. The indexes are held bottom row first,
    // the same order as in the expected picture below.
    file.pixels = PackRows(width, height, 8, false, [&](int32_t x, int32_t y) {
        return indexes[(size_t)(y * width + x)];
    });
    const std::string path = TempPath(std::string("display_aspect_") + c.name + ".bmp");
    ASSERT_TRUE(WriteFile(path, file.Bytes()));

    Picture source;
    source.width = width;
    source.height = height;
    // The colours are looked up before resampling, because blending palette indexes would give
    // colours unrelated to their neighbours.
    for (uint8_t index : indexes)
        source.pixels.push_back(palette[index]);
    const Picture expected = Resample(source, (uint32_t)c.shownWidth, (uint32_t)c.shownHeight);
    EXPECT_TRUE(SamePicture(expected, ShowPicture(display, path, std::string("aspect_") + c.name)));
    // The depth reported is that of the file, although the interpolated picture needs more colours
    // than a palette holds.
    EXPECT_EQ(viewerApp.document.colourBits, 8);
}

// 13 * 5670 / 2835 is 26 and 7 * 5670 / 2835 is 14. The uneven ratio gives 13 * 4000 / 3000 =
// 17.3, which is cut to 17, so the blend weights differ from column to column.
INSTANTIATE_TEST_SUITE_P(Resolutions, ResampledBmpDisplay,
                         ::testing::Values(AspectCase{"TallPixels", 2835, 5670, 26, 7},
                                           AspectCase{"WidePixels", 5670, 2835, 13, 14},
                                           AspectCase{"UnevenRatio", 3000, 4000, 17, 7}),
                         [](const auto &info) { return std::string(info.param.name); });

// --- BMP variants: the colours put into the file --------------------------

const int32_t kWidth = 11;   // pads every depth but 32 bits
// The run-length tables below are written out for 11 by 5 pixels and have to be changed together
// with these two constants.
const int32_t kHeight = 5;

// Run-length data as stored, and the palette indexes it decodes to, bottom row
// first; -1 where a delta skipped the pixel, which then keeps no colour.
struct RunLengthRows {
    // A pair of count and index is a run, so 0x05, 0x01 is five pixels of index 1. A leading 0x00
    // starts an escape: 0 ends the line, 1 ends the bitmap, 2 is a delta, and from 3 on it is the
    // number of pixels that follow literally.
    std::vector<uint8_t> data;
    std::vector<std::vector<int>> indexes;
};

// Runs, absolute runs (one padded to 16 bits), a delta, ends of line and the
// end of the bitmap.
const RunLengthRows kRunLength8 = {
    {
        0x05, 0x01, 0x00, 0x04, 0x02, 0x03, 0x04, 0x05, 0x02, 0x06, 0x00, 0x00,  // row 0
        0x0B, 0x07, 0x00, 0x00,                                                  // row 1
        0x03, 0x08, 0x00, 0x02, 0x04, 0x01, 0x04, 0x09, 0x00, 0x00,  // row 2, delta to row 3
        0x00, 0x03, 0x0A, 0x0B, 0x0C, 0x00, 0x08, 0x0D, 0x00, 0x01,  // row 4, end of bitmap
    },
    {
        {1, 1, 1, 1, 1, 2, 3, 4, 5, 6, 6},
        {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7},
        {8, 8, 8, -1, -1, -1, -1, -1, -1, -1, -1},
        {-1, -1, -1, -1, -1, -1, -1, 9, 9, 9, 9},
        {10, 11, 12, 13, 13, 13, 13, 13, 13, 13, 13},
    },
};

// With 4 bits a run alternates between the two halves of its byte: 0x05, 0x12 is 1, 2, 1, 2, 1.
// The absolute run of 5 takes three bytes, the last half unused, and a padding byte. In row 2 the
// delta moves from x = 3 by 3 across and 1 up, so the next run starts at x = 6 of row 3.
const RunLengthRows kRunLength4 = {
    {
        0x05, 0x12, 0x00, 0x06, 0x34, 0x56, 0x78, 0x00, 0x00, 0x00,  // row 0
        0x0B, 0xAB, 0x00, 0x00,                                      // row 1
        0x03, 0xCC, 0x00, 0x02, 0x03, 0x01, 0x05, 0xDE, 0x00, 0x00,  // row 2, delta to row 3
        0x00, 0x05, 0xF1, 0x23, 0x40, 0x00, 0x06, 0x99, 0x00, 0x01,  // row 4, end of bitmap
    },
    {
        {1, 2, 1, 2, 1, 3, 4, 5, 6, 7, 8},
        {10, 11, 10, 11, 10, 11, 10, 11, 10, 11, 10},
        {12, 12, 12, -1, -1, -1, -1, -1, -1, -1, -1},
        {-1, -1, -1, -1, -1, -1, 13, 14, 13, 14, 13},
        {15, 1, 2, 3, 4, 9, 9, 9, 9, 9, 9},
    },
};

// A BMP file's header fields and how its rows are made. Up to 8 bits a pixel
// the rows hold random palette indexes, from 16 bits on random values whose
// bits outside the colour masks are junk.
struct BmpCase {
    const char *name;
    // The size of the info header, by which a reader tells the header's kind: 12 and 64 are the
    // OS/2 ones, 40 and the others the Windows ones.
    uint32_t infoSize;
    uint16_t bitCount;
    uint32_t compression;           // 1, 2: run lengths of 8 and 4 bits; 3, 6: bit fields
    std::array<uint32_t, 3> masks;  // red, green, blue; none: the depth's own
    // Goes into the file but not into the expected colours, so alpha must not change what is
    // shown.
    uint32_t alphaMask;
    // Stored as a negative height, with the rows in the opposite order; the expected picture stays
    // bottom row first.
    bool topDown;
    // With run lengths, the data; none codes each 8-bit pixel as a run of one, so
    // that the data is twice as long as the rows, as it often is for small or
    // noisy pictures.
    const RunLengthRows *runs;
};

void PrintTo(const BmpCase &c, std::ostream *out) { *out << c.name; }

// Used by two suites, as it stands and stretched, so a row added here is tested both ways. The
// 32-bit masks put the channels in different bytes, so a reader that assumed the usual order would
// show the wrong colours.
const BmpCase kBmpVariants[] = {
    {"OneBit",                        40,  1, 0, {},                                   0,          false, nullptr},
    {"TwoBit",                        40,  2, 0, {},                                   0,          false, nullptr},
    {"FourBit",                       40,  4, 0, {},                                   0,          false, nullptr},
    {"EightBit",                      40,  8, 0, {},                                   0,          false, nullptr},
    {"Os2CoreHeaderFourBit",          12,  4, 0, {},                                   0,          false, nullptr},
    {"Os2CoreHeaderEightBit",         12,  8, 0, {},                                   0,          false, nullptr},
    {"Os2Header64FourBit",            64,  4, 0, {},                                   0,          false, nullptr},
    {"Os2Header64EightBit",           64,  8, 0, {},                                   0,          false, nullptr},
    {"Rgb555",                        40, 16, 0, {},                                   0,          false, nullptr},
    {"TwentyFourBit",                 40, 24, 0, {},                                   0,          false, nullptr},
    {"TopDownTwentyFourBit",          40, 24, 0, {},                                   0,          true,  nullptr},
    {"ThirtyTwoBit",                  40, 32, 0, {},                                   0,          false, nullptr},
    {"RunLength8",                    40,  8, 1, {},                                   0,          false, &kRunLength8},
    {"RunLength4",                    40,  4, 2, {},                                   0,          false, &kRunLength4},
    {"NoisyRunLength8",               40,  8, 1, {},                                   0,          false, nullptr},
    {"BitFields565AfterHeader",       40, 16, 3, {0xF800, 0x07E0, 0x001F},             0,          false, nullptr},
    {"BitFields565InHeader52",        52, 16, 3, {0xF800, 0x07E0, 0x001F},             0,          false, nullptr},
    {"BitFields565AfterOs2Header64",  64, 16, 3, {0xF800, 0x07E0, 0x001F},             0,          false, nullptr},
    {"BitFields565InHeader108",      108, 16, 3, {0xF800, 0x07E0, 0x001F},             0,          false, nullptr},
    {"BitFields565InHeader124",      124, 16, 3, {0xF800, 0x07E0, 0x001F},             0,          false, nullptr},
    {"BitFields32AfterHeader",        40, 32, 3, {0x0000FF00, 0x00FF0000, 0xFF000000}, 0,          false, nullptr},
    {"BitFields32InHeader108",       108, 32, 3, {0xFF000000, 0x00FF0000, 0x0000FF00}, 0,          false, nullptr},
    {"BitFields32InHeader124",       124, 32, 3, {0x000000FF, 0x0000FF00, 0x00FF0000}, 0,          false, nullptr},
    {"AlphaBitFields32AfterHeader",   40, 32, 6, {0x00FF0000, 0x0000FF00, 0x000000FF}, 0xFF000000, false, nullptr},
    {"AlphaBitFields32InHeader56",    56, 32, 6, {0xFF000000, 0x00FF0000, 0x0000FF00}, 0x000000FF, false, nullptr},
    {"AlphaBitFields32InHeader124",  124, 32, 6, {0x0000FF00, 0x00FF0000, 0xFF000000}, 0x000000FF, false, nullptr},
};

// The file and the picture it should give, built together by MakeVariant so that both rest on the
// same random values.
struct BmpVariant {
    BmpFile file;
    Picture expected;
};

Picture PictureOf(const std::function<uint32_t(int32_t, int32_t)> &colour)
{
    Picture picture;
    picture.width = kWidth;
    picture.height = kHeight;
    // The callback is asked for the bottom row first, left to right, which is the order Picture
    // stores.
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            picture.pixels.push_back(colour(x, y));
    return picture;
}

// A channel of the given width made 8 bits wide by repeating its high bits.
uint32_t Widen(uint32_t value, int bits)
{
    // For the 5-bit value 10110, the shift gives 10110000 and the loop fills the free bits with
    // the high ones: 10110101, or 181. The largest value thus becomes 255 and zero stays 0. With 8
    // bits neither step changes anything.
    uint32_t out = value << (8 - bits);
    for (int filled = bits; filled < 8; filled += bits)
        out |= out >> filled;
    return out & 0xff;
}

// The colour a pixel value stands for with these red, green and blue masks.
uint32_t MaskedColour(uint32_t value, const std::array<uint32_t, 3> &masks)
{
    uint32_t colour = 0;
    // The masks come in the order red, green, blue, so red ends in the highest byte. Each must be
    // one unbroken group of 1 to 8 bits, because __builtin_ctz is undefined for 0. With 5-6-5
    // masks, 0x07E0 becomes 0x00FF00, and junk outside the masks is dropped.
    for (uint32_t mask : masks)
        colour = colour << 8 |
                 Widen((value & mask) >> __builtin_ctz(mask), __builtin_popcount(mask));
    return colour;
}

// Every pixel a run of one, each row closed by an end of line, the last by the
// end of the bitmap.
std::vector<uint8_t> RunsOfOne(const std::function<uint32_t(int32_t, int32_t)> &index)
{
    // Comes to 5 * (11 * 2 + 2) = 120 bytes against 60 for plain rows padded to 12 bytes, so a
    // reader must not assume that compressed data is the smaller.
    std::vector<uint8_t> data;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            data.push_back(0x01);
            data.push_back((uint8_t)index(x, y));
        }
        data.push_back(0x00);
        data.push_back(y + 1 < kHeight ? 0x00 : 0x01);
    }
    return data;
}

BmpVariant MakeVariant(const BmpCase &c)
{
    BmpVariant v;
    v.file.infoSize = c.infoSize;
    v.file.width = kWidth;
    v.file.height = c.topDown ? -kHeight : kHeight;
    v.file.bitCount = c.bitCount;
    v.file.compression = c.compression;
    v.file.masks = c.masks;
    v.file.alphaMask = c.alphaMask;
    // These 24 bytes are what the 64-byte header has beyond the first 40.
    if (c.infoSize == 64)
        v.file.headerTail = {0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             0x78, 0x56, 0x34, 0x12};   // cSize1 5, an ulIdentifier

    // 32 bits are handled apart because shifting a 32-bit one by 32 is undefined. For 4 bits the
    // mask is 15, which is also the highest palette index.
    const uint32_t valueMask = c.bitCount == 32 ? 0xFFFFFFFFu : (1u << c.bitCount) - 1;
    // Computed afresh on each call and always the same for a position, so packing the rows and
    // building the expected picture need no shared table.
    auto value = [&](int32_t x, int32_t y) {
        return Mix((uint32_t)x, (uint32_t)y, c.bitCount) & valueMask;
    };
    if (c.bitCount > 8) {
        using Masks = std::array<uint32_t, 3>;
        // Without masks in the file, 16 bits means 5 bits a channel with the top bit unused, and
        // 24 and 32 bits mean one byte a channel with blue lowest.
        const Masks masks = v.file.HasMasks() ? c.masks
                            : c.bitCount == 16 ? Masks{0x7C00, 0x03E0, 0x001F}
                                               : Masks{0xFF0000, 0x00FF00, 0x0000FF};
        v.file.pixels = PackRows(kWidth, kHeight, c.bitCount, c.topDown, value);
        v.expected = PictureOf([&](int32_t x, int32_t y) { return MaskedColour(value(x, y), masks); });
        return v;
    }

    // One entry for each value a pixel can take, 2 to 256 of them. The palette has to be complete
    // before the expected pictures below look colours up in it.
    for (uint32_t i = 0; i <= valueMask; ++i)
        v.file.palette.push_back(Mix(i, c.bitCount + c.compression, 3) & 0xFFFFFF);
    if (c.runs != nullptr) {
        v.file.pixels = c.runs->data;
        v.expected = PictureOf([&](int32_t x, int32_t y) {
            const int index = c.runs->indexes[(size_t)y][(size_t)x];
            // A pixel skipped by a delta has no index to look up and is expected in the colour of
            // a bitmap whose bits were never set.
            return index < 0 ? kUnset : v.file.palette[(size_t)index];
        });
        return v;
    }
    // A compressed case that reaches this point has no stored data of its own, so its random
    // indexes are coded as runs of one.
    v.file.pixels = c.compression != 0 ? RunsOfOne(value)
                                       : PackRows(kWidth, kHeight, c.bitCount, c.topDown, value);
    v.expected = PictureOf([&](int32_t x, int32_t y) { return v.file.palette[value(x, y)]; });
    return v;
}

class BmpVariantDisplay : public ::testing::TestWithParam<BmpCase> {
protected:
    HeadlessDisplay display{1024, 768};
};

TEST_P(BmpVariantDisplay, ShowsTheColoursOfTheFile)
{
    const BmpCase &c = GetParam();
    const BmpVariant variant = MakeVariant(c);
    const std::string path = TempPath(std::string("display_") + c.name + ".bmp");
    ASSERT_TRUE(WriteFile(path, variant.file.Bytes()));
    // The comparison is exact, so a channel widened by padding with zeros instead of repeating its
    // bits would fail here.
    EXPECT_TRUE(SamePicture(variant.expected, ShowPicture(display, path, c.name)));
}

INSTANTIATE_TEST_SUITE_P(Formats, BmpVariantDisplay, ::testing::ValuesIn(kBmpVariants),
                         [](const auto &info) { return std::string(info.param.name); });

// --- The same variants with non-square pixels: stretched as the 24-bit picture
// of their colours is -------------------------------------------------------

struct Stretch {
    // Part of the test's and the file's name, so it has to be unique and made of letters, digits
    // or underscores.
    const char *name;
    uint32_t xResolution;
    uint32_t yResolution;
};

void PrintTo(const Stretch &s, std::ostream *out) { *out << s.name; }

class StretchedBmpVariantDisplay
    : public ::testing::TestWithParam<std::tuple<BmpCase, Stretch>> {
protected:
    HeadlessDisplay display{1024, 768};
};

TEST_P(StretchedBmpVariantDisplay, ShowsTheResampledColoursOfTheFile)
{
    const BmpCase &c = std::get<0>(GetParam());
    const Stretch &stretch = std::get<1>(GetParam());
    BmpVariant variant = MakeVariant(c);
    // Set after MakeVariant, which leaves the resolutions alone: the expected picture is still 11
    // by 5 and is stretched further down.
    variant.file.xResolution = stretch.xResolution;
    variant.file.yResolution = stretch.yResolution;
    const std::string name = std::string("stretched_") + c.name + "_" + stretch.name;
    const std::string path = TempPath(name + ".bmp");
    ASSERT_TRUE(WriteFile(path, variant.file.Bytes()));

    // 204 by 98 gives a height of 204 * 5 / 98 = 10, and 3000 by 4000 gives a width of 4000 * 11 /
    // 3000 = 14, both cut to whole pixels. The products are formed before the division so that the
    // fraction is lost once, at the end.
    uint32_t width = kWidth, height = kHeight;
    if (variant.file.infoSize == 12) {
        // The OS/2 1.x header has no resolutions: such files are never stretched.
    } else if (stretch.yResolution > stretch.xResolution)
        width = stretch.yResolution * width / stretch.xResolution;
    else
        height = stretch.xResolution * height / stretch.yResolution;
    // With the size unchanged, Resample returns the picture as it is, so the 12-byte header needs
    // no case of its own. Pixels skipped by a delta are blended with their neighbours as kUnset.
    EXPECT_TRUE(SamePicture(Resample(variant.expected, width, height),
                            ShowPicture(display, path, name)));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, StretchedBmpVariantDisplay,
    ::testing::Combine(::testing::ValuesIn(kBmpVariants),
                       ::testing::Values(Stretch{"FaxResolutions", 204, 98},
                                         Stretch{"TallPixels", 3000, 4000})),
    [](const auto &info) {
        // Both parts are needed: the format alone would occur once for each stretch, and test
        // names within a suite must differ.
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

}
