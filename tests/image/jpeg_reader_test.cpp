/*
 * Runs ReadJpegFile over JPEG files made on the spot and checks the bitmap it hands back. A test
 * fills a JpegFixture or patches the bytes of a finished file, writes it to a temporary path and
 * passes that path through Read into a ReaderOutput. The pixel checks share one layout: blue,
 * green, red, rows padded to four bytes, bottom line first. Expected colours are either given by
 * hand with a tolerance for JPEG loss, or compared exactly with what djpeg or the library decodes
 * from the same file.
 */
#include "../support/bmp_file.h"
#include "jpeg_decoding.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pelmark_test;

namespace {

// A failed write is recorded with EXPECT because ASSERT macros can only be used in functions that
// return void. The path comes back all the same, so the read that follows is likely to fail too.
std::string MakeJpeg(const std::string &name, const JpegFixture &f)
{
    const std::string path = TempPath(name);
    EXPECT_TRUE(f.Write(path));
    return path;
}

// The samples are sized for these dimensions and three components, so a caller may change quality
// or progressive afterwards, but a new size or component count needs new samples.
JpegFixture ColourFixture(JDIMENSION width, JDIMENSION height)
{
    JpegFixture f;
    f.width = width;
    f.height = height;
    f.samples = Gradient(width, height, 3);
    return f;
}

// The read system calls this process has made so far, -1 when not known.
long ReadCallCount()
{
    FILE *f = fopen("/proc/self/io", "r");
    if (f == nullptr)
        return -1;
    // Stays -1 if no line matches, so a file without the counter looks the same to callers as a
    // missing file.
    long count = -1;
    char line[128];
    while (fgets(line, sizeof line, f) != nullptr)
        if (sscanf(line, "syscr: %ld", &count) == 1)
            break;
    fclose(f);
    return count;
}

TEST(JpegReader, HeaderInfoBlockAndRowPaddingByWidth)
{
    // Three bytes per pixel rounded up to a multiple of four: width 5 gives 15 bytes and a stride
    // of 16, while width 4 gives 12 and needs no padding.
    const struct {
        JDIMENSION width;
        ULONG stride;
    } cases[] = {{1, 4}, {2, 8}, {4, 12}, {5, 16}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        const std::string path = MakeJpeg("pad.jpg", ColourFixture(c.width, 3));
        // These are the sizes of the two blocks checked below, the pixel rows and the 68-byte info
        // block.
        DirtyHeap({c.stride * 3, 68});
        ReaderOutput out;
        ASSERT_EQ(Read(ReadJpegFile, path, out), 1);

        BITMAPINFOHEADER2 expected;
        // The comparison covers all 64 bytes, so each field not set below is required to be zero
        // in the reader's header.
        memset(&expected, 0, sizeof expected);
        expected.cbFix = 64;
        expected.cx = c.width;
        expected.cy = 3;
        expected.cPlanes = 1;
        expected.cBitCount = 24;
        expected.cbImage = c.stride * 3;
        EXPECT_EQ(memcmp(&out.header, &expected, 64), 0);
        EXPECT_TRUE(BlockSizeIs(out.info, 68));
        EXPECT_EQ(memcmp(out.info, &expected, 64), 0);
        EXPECT_TRUE(BlockSizeIs(out.bits, c.stride * 3));
        // Only the padding is looked at here: for width 1 that is byte 3 of each 4-byte row, for
        // width 4 there is none.
        for (ULONG row = 0; row < 3; row++)
            for (ULONG i = 3 * c.width; i < c.stride; i++)
                EXPECT_EQ(out.bits[row * c.stride + i], 0) << "row " << row << " byte " << i;

        EXPECT_EQ(out.attrs.width, c.width);
        EXPECT_EQ(out.attrs.height, 3u);
        EXPECT_EQ(out.attrs.xResolution, 0u);
        EXPECT_EQ(out.attrs.yResolution, 0u);
        EXPECT_EQ(out.attrs.planes, 1);
        EXPECT_EQ(out.attrs.bitCount, 24);
    }
}

// Two plain halves show both the row order and the byte order: a reader that kept the file's
// top-down order, or left red first, would swap the values expected here.
TEST(JpegReader, TopLineLandsInTheLastRow)
{
    JpegFixture f;
    f.width = 16;
    f.height = 16;
    f.quality = 100;
    f.samples = Uniform(16, 8, {250, 10, 10}); // red top half
    const std::vector<uint8_t> blue = Uniform(16, 8, {10, 10, 250});
    f.samples.insert(f.samples.end(), blue.begin(), blue.end());
    ReaderOutput out;
    ASSERT_EQ(Read(ReadJpegFile, MakeJpeg("halves.jpg", f), out), 1);
    // Sixteen pixels of three bytes make a 48-byte row, so the last of the 16 rows starts at byte
    // 720.
    const uint8_t *top = out.bits + 15 * 48;
    const uint8_t *bottom = out.bits;
    EXPECT_NEAR(top[0], 10, 8); // blue, green, red
    EXPECT_NEAR(top[2], 250, 8);
    EXPECT_NEAR(bottom[0], 250, 8);
    EXPECT_NEAR(bottom[2], 10, 8);
}

// No tolerance is allowed here: the reader has to come to the same sample values as djpeg, for a
// file that ends early as well.
TEST(JpegReader, PixelsMatchDjpeg)
{
    struct Case {
        const char *name;
        JpegFixture fixture;
        // Works as a flag: any other value keeps the first two thirds of the bytes, so 900 would
        // become 600.
        size_t cutTo; // 0: the whole file
    };
    std::vector<Case> cases;
    cases.push_back({"colour, subsampled chroma", ColourFixture(37, 21), 0});
    JpegFixture grey;
    grey.width = 19;
    grey.height = 11;
    grey.components = 1;
    grey.inputSpace = JCS_GRAYSCALE;
    grey.samples = Gradient(19, 11, 1);
    cases.push_back({"greyscale", grey, 0});
    JpegFixture progressive = ColourFixture(30, 17);
    progressive.progressive = true;
    cases.push_back({"progressive", progressive, 0});
    JpegFixture cut = ColourFixture(64, 64);
    // High quality enlarges the scan data compared with the headers, which helps the cut to fall
    // inside the scan.
    cut.quality = 100;
    cases.push_back({"baseline cut off in mid-scan", cut, 1});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = MakeJpeg("djpeg.jpg", c.fixture);
        if (c.cutTo != 0) {
            std::vector<uint8_t> bytes = ReadWholeFile(path);
            bytes.resize(bytes.size() * 2 / 3);
            path = WriteTempFile("djpeg_cut.jpg", bytes);
        }
        ReaderOutput out;
        // A truncated scan still counts as a picture, so the cut file must give 1 like the whole
        // ones.
        ASSERT_EQ(Read(ReadJpegFile, path, out), 1);
        ASSERT_EQ(out.attrs.width, c.fixture.width);
        ASSERT_EQ(out.attrs.height, c.fixture.height);

        const Pnm reference = Djpeg(path);
        // These have to end the test on failure, because the loop below indexes the reader's block
        // by the reference's dimensions and could otherwise run past its end.
        ASSERT_EQ(reference.channels, c.fixture.components);
        ASSERT_EQ(reference.width, c.fixture.width);
        ASSERT_EQ(reference.height, c.fixture.height);
        const ULONG stride = BitmapStride(24, 1, reference.width);
        int mismatches = 0;
        for (unsigned y = 0; y < reference.height; y++) {
            const uint8_t *row = out.bits + (size_t)(reference.height - 1 - y) * stride;
            for (unsigned x = 0; x < reference.width; x++) {
                const uint8_t *ref = &reference.samples[((size_t)y * reference.width + x)
                                                        * reference.channels];
                const uint8_t red = ref[0];
                // A grey reference has one sample per pixel, and the reader must repeat it in all
                // three bytes.
                const uint8_t green = reference.channels == 3 ? ref[1] : ref[0];
                const uint8_t blue = reference.channels == 3 ? ref[2] : ref[0];
                if (row[3 * x] != blue || row[3 * x + 1] != green || row[3 * x + 2] != red)
                    mismatches++;
            }
        }
        // Counted and reported once per case, so that a wrong decode does not print a failure for
        // every pixel.
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(JpegReader, DensityIsNotReported)
{
    JpegFixture f = ColourFixture(4, 4);
    // Unit 1 means dots per inch in JFIF, so the file does state a resolution and the zeros below
    // are not just the result of missing data.
    f.densityUnit = 1;
    f.xDensity = 72;
    f.yDensity = 144;
    ReaderOutput out;
    ASSERT_EQ(Read(ReadJpegFile, MakeJpeg("density.jpg", f), out), 1);
    EXPECT_EQ(out.attrs.xResolution, 0u);
    EXPECT_EQ(out.attrs.yResolution, 0u);
    EXPECT_EQ(out.header.cxResolution, 0u);
    EXPECT_EQ(out.header.cyResolution, 0u);
}

// The expected colour is (255 - ink) x (255 - black) / 255 per channel, with cyan acting on red,
// magenta on green and yellow on blue. For yellow 255 under black 51, red and green are 255 x 204
// / 255 = 204 and blue is 0.
TEST(JpegReader, FourComponentFilesAreShownAsRgb)
{
    // Ink amounts, 255 = full ink, and the colour they should make.
    const struct {
        const char *name;
        std::vector<uint8_t> ink; // C, M, Y, K
        std::vector<uint8_t> bgr;
    } colours[] = {
        {"cyan", {255, 0, 0, 0}, {255, 255, 0}},
        {"red", {0, 255, 255, 0}, {0, 0, 255}},
        {"half black", {0, 0, 0, 128}, {127, 127, 127}},
        {"yellow under some black", {0, 0, 255, 51}, {0, 204, 204}},
    };
    const struct {
        const char *name;
        J_COLOR_SPACE fileSpace;
        bool adobeMarker;
    } forms[] = {
        {"Adobe CMYK, stored inverted", JCS_CMYK, true},
        {"Adobe YCCK, stored inverted", JCS_YCCK, true},
        {"plain CMYK without an Adobe marker", JCS_CMYK, false},
    };
    for (const auto &form : forms) {
        for (const auto &colour : colours) {
            SCOPED_TRACE(std::string(form.name) + ", " + colour.name);
            std::vector<uint8_t> stored = colour.ink;
            // With the marker the file holds 255 minus the ink, so full cyan is stored as 0. The
            // two CMYK forms differ in nothing but this and the marker, so a reader that ignored
            // the marker would get one of them wrong.
            if (form.adobeMarker)
                for (uint8_t &s : stored)
                    s = 255 - s;
            JpegFixture f;
            f.width = 16;
            f.height = 16;
            f.components = 4;
            // The samples are handed over as CMYK in every form; for YCCK the library converts
            // them while compressing.
            f.inputSpace = JCS_CMYK;
            f.setFileSpace = true;
            f.fileSpace = form.fileSpace;
            f.adobeMarker = form.adobeMarker;
            f.quality = 100;
            f.samples = Uniform(16, 16, stored);
            ReaderOutput out;
            ASSERT_EQ(Read(ReadJpegFile, MakeJpeg("cmyk.jpg", f), out), 1);
            EXPECT_EQ(out.header.cBitCount, 24);
            // The first pixel of the first row and the last pixel of the last, 15 rows of 48 bytes
            // plus 15 pixels of 3.
            for (const size_t at : {(size_t)0, (size_t)(15 * 48 + 45)}) {
                EXPECT_NEAR(out.bits[at], colour.bgr[0], 4);
                EXPECT_NEAR(out.bits[at + 1], colour.bgr[1], 4);
                EXPECT_NEAR(out.bits[at + 2], colour.bgr[2], 4);
            }
        }
    }
}

// The library's own output samples for a file, top row first.
std::vector<uint8_t> LibrarySamples(const std::string &path, int *components)
{
    // Must outlive the decompressor, since jpeg_mem_src reads from this memory without copying it.
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    struct jpeg_decompress_struct cinfo;
    struct jpeg_error_mgr jerr;
    // Set before the decompressor is created, because creating it can already report an error. The
    // standard handler ends the program on a fatal error, so pass only files that decode.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), (unsigned long)bytes.size());
    (void)jpeg_read_header(&cinfo, TRUE);
    (void)jpeg_start_decompress(&cinfo);
    *components = cinfo.output_components;
    // The output sizes are settled by jpeg_start_decompress and must not be used before it. A
    // 64-pixel line of four components takes 256 bytes.
    const size_t line = (size_t)cinfo.output_width * cinfo.output_components;
    std::vector<uint8_t> samples(line * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        // The library advances output_scanline by the lines it delivers, so the target row is
        // worked out afresh each time and the loop needs no counter.
        JSAMPROW row = samples.data() + line * cinfo.output_scanline;
        (void)jpeg_read_scanlines(&cinfo, &row, 1);
    }
    (void)jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return samples;
}

// Each of red, green and blue is the nearest whole number to what is left of
// full intensity under its ink and the black, (255 - ink) x (255 - black) / 255,
// for every pair of amounts a gradient of ink holds.
TEST(JpegReader, FourComponentColoursAreRoundedToTheNearest)
{
    // The expected values start from the library's decoded samples, not from the gradient, because
    // compression has already changed those. That leaves only the reader's own arithmetic to
    // compare, so it can be exact.
    for (const bool adobeMarker : {true, false}) {
        SCOPED_TRACE(adobeMarker ? "Adobe CMYK, stored inverted" : "plain CMYK");
        JpegFixture f = SizedFixture(64, 64, 4);
        f.adobeMarker = adobeMarker;
        f.quality = 95;
        f.samples = Gradient(64, 64, 4);
        const std::string path = MakeJpeg("cmyk_rounded.jpg", f);
        int components = 0;
        const std::vector<uint8_t> samples = LibrarySamples(path, &components);
        ASSERT_EQ(components, 4);
        ReaderOutput out;
        ASSERT_EQ(Read(ReadJpegFile, path, out), 1);
        const ULONG stride = BitmapStride(24, 1, 64);
        int mismatches = 0;
        for (unsigned y = 0; y < 64; y++)
            for (unsigned x = 0; x < 64; x++) {
                const uint8_t *ink = &samples[((size_t)y * 64 + x) * 4];
                // What the ink leaves of full intensity: an inverted sample already is that
                // amount, a plain one has to be taken from 255.
                auto left = [&](int c) { return adobeMarker ? ink[c] : 255 - ink[c]; };
                const uint8_t *bgr = out.bits + (size_t)(63 - y) * stride + 3 * x;
                // Cyan, component 0, governs red at byte 2, hence 2 - c. With 201 and 101 left the
                // quotient is 79.6, so 80 is expected where truncation would give 79. Ties cannot
                // occur, as 255 is odd.
                for (int c = 0; c < 3; c++)
                    mismatches += bgr[2 - c] != std::lround(left(c) * left(3) / 255.0);
            }
        EXPECT_EQ(mismatches, 0);
    }
}

// Progressive files keep every component's coefficients for the whole
// picture; the library must be given room for them and for its row buffers,
// whatever the sampling.
TEST(JpegReader, ProgressivePicturesOfEachSamplingDecode)
{
    // Coefficients take two bytes each, so 1024 x 1024 needs about 6 MiB at 4:4:4, 3 MiB at 4:2:0
    // and 8 MiB for CMYK. The side of 1000 is a multiple of neither 16 nor 32, so 2 x 4 sampling
    // also meets incomplete units at the edges.
    const struct {
        const char *name;
        JDIMENSION width;
        JDIMENSION height;
        int components;
        J_COLOR_SPACE space;
        std::vector<std::pair<int, int>> sampling;
    } cases[] = {
        {"colour 4:4:4", 1024, 1024, 3, JCS_RGB, {{1, 1}, {1, 1}, {1, 1}}},
        {"colour 4:2:0", 1024, 1024, 3, JCS_RGB, {{2, 2}, {1, 1}, {1, 1}}},
        {"colour, 4 x 1 luma", 1024, 1024, 3, JCS_RGB, {{4, 1}, {1, 1}, {1, 1}}},
        {"colour, 2 x 4 luma", 1000, 1000, 3, JCS_RGB, {{2, 4}, {1, 1}, {1, 1}}},
        {"CMYK", 1024, 1024, 4, JCS_CMYK, {}},
        {"greyscale", 1024, 1024, 1, JCS_GRAYSCALE, {}},
        // Row buffers of this width outgrow the library's fixed needs.
        {"colour, very wide", 65000, 64, 3, JCS_RGB, {{1, 1}, {1, 1}, {1, 1}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        JpegFixture f;
        f.width = c.width;
        f.height = c.height;
        f.components = c.components;
        f.inputSpace = c.space;
        f.sampling = c.sampling;
        f.progressive = true;
        f.quality = 75;
        f.samples = Gradient(c.width, c.height, c.components);
        const std::string path = MakeJpeg("progressive.jpg", f);
        ReaderOutput out;
        testing::internal::CaptureStderr();
        // Kept in a variable and checked after the capture has ended, since a failed ASSERT in
        // between would leave standard error captured, and only one capture may be active at a
        // time.
        const int result = Read(ReadJpegFile, path, out);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_EQ(result, 1);
        EXPECT_EQ(out.attrs.width, c.width);
        EXPECT_EQ(out.attrs.height, c.height);
    }
}

// A marker segment of any length is passed over without changing the picture,
// and one that claims to run past the end of the file, an Exif block too,
// costs a few reads and ends the file as the library does.
TEST(JpegReader, MarkerSegmentsAreSkipped)
{
    const std::string plainPath = MakeJpeg("plain.jpg", ColourFixture(40, 30));
    const std::vector<uint8_t> plain = ReadWholeFile(plainPath);
    ReaderOutput reference;
    ASSERT_EQ(Read(ReadJpegFile, plainPath, reference), 1);
    const size_t size = reference.header.cbImage;

    // An application segment of this many data bytes, just after the start
    // marker; an APP1 segment is an Exif block.
    auto withSegment = [&](size_t dataBytes, uint8_t code = 0xE9) {
        std::vector<uint8_t> bytes(plain.begin(), plain.begin() + 2);
        // The length field counts its own two bytes, so 65000 data bytes are written as 65002, or
        // 0xFD 0xEA. It has 16 bits, which limits dataBytes to 65533.
        const size_t length = dataBytes + 2;
        bytes.insert(bytes.end(), {0xFF, code, uint8_t(length >> 8), uint8_t(length)});
        const char exif[] = "Exif\0";
        // sizeof counts the literal's closing zero, so the Exif identifier comes to six bytes. The
        // filler runs through all byte values and first gives 0xFF at index 73, so the longer
        // segments hold bytes that look like markers to a reader that scans instead of using the
        // length.
        for (size_t i = 0; i < dataBytes; i++)
            bytes.push_back(code == 0xE1 && i < sizeof exif ? uint8_t(exif[i]) : uint8_t(i * 7));
        bytes.insert(bytes.end(), plain.begin() + 2, plain.end());
        return bytes;
    };
    for (size_t dataBytes : {10, 5000, 65000}) {
        SCOPED_TRACE(dataBytes);
        ReaderOutput out;
        ASSERT_EQ(Read(ReadJpegFile, WriteTempFile("segment.jpg", withSegment(dataBytes)), out), 1);
        // Checked first because the comparison reads this many bytes from both blocks.
        ASSERT_EQ(out.header.cbImage, size);
        EXPECT_EQ(memcmp(out.bits, reference.bits, size), 0);
    }

    // Only the cut files need the counter; the whole segments have been checked by now.
    if (ReadCallCount() < 0)
        GTEST_SKIP() << "no /proc/self/io";
    for (const uint8_t code : {0xE9, 0xE1}) {
        // Cut after an even and an odd number of the segment's bytes.
        for (const size_t cutAt : {40, 41}) {
            SCOPED_TRACE(testing::Message() << "segment " << std::hex << (int)code << std::dec << " cut at " << cutAt);
            std::vector<uint8_t> cut = withSegment(65000, code);
            // Two bytes of start marker and four of segment header come first, so 34 or 35 of the
            // promised 65000 data bytes remain.
            cut.resize(cutAt);
            const std::string cutPath = WriteTempFile("segment_cut.jpg", cut);
            const long readsBefore = ReadCallCount();
            ReaderOutput out;
            testing::internal::CaptureStderr();
            EXPECT_EQ(Read(ReadJpegFile, cutPath, out), 0);
            EXPECT_EQ(testing::internal::GetCapturedStderr(),
                      "Premature end of JPEG file\nJPEG datastream contains no image\n");
            // Reading the counter costs read calls too, and the limit leaves room for them. Trying
            // again for each missing byte, or each pair, would take tens of thousands.
            EXPECT_LT(ReadCallCount() - readsBefore, 100);
        }
    }
}

TEST(JpegReader, UnreadableFilesGiveNothing)
{
    const std::string good = MakeJpeg("good.jpg", ColourFixture(8, 8));
    const std::vector<uint8_t> goodBytes = ReadWholeFile(good);
    const size_t sof = FindFrameHeader(goodBytes);
    ASSERT_NE(sof, std::string::npos);

    std::vector<uint8_t> lossless = goodBytes;
    // Offsets count from the 0xFF of the frame marker: the code is at 1, the sample precision at
    // 4, the height at 5 and 6 and the width at 7 and 8, high byte first.
    lossless[sof + 1] = 0xC3;
    std::vector<uint8_t> twelveBit = goodBytes;
    twelveBit[sof + 4] = 12;
    std::vector<uint8_t> huge = goodBytes; // 65500 x 65500: stride x height beyond 32 bits
    // 0xFFDC is 65500, which gives a stride of 196500 and a product of 12,870,750,000 bytes, about
    // three times what 32 bits hold.
    huge[sof + 5] = huge[sof + 7] = 0xFF;
    huge[sof + 6] = huge[sof + 8] = 0xDC;
    BmpFile bmp;
    bmp.pixels = {1, 2, 3, 0};
    JpegFixture two;
    two.components = 2;
    two.inputSpace = JCS_UNKNOWN;
    two.samples = Gradient(8, 8, 2);
    const std::string twoPath = MakeJpeg("two_components.jpg", two);

    const struct {
        const char *name;
        std::string path;
        // True where the JPEG library itself rejects the file and says so on standard error; false
        // where the reader must refuse without any output.
        bool libraryMessage;
    } cases[] = {
        {"zero-length file", WriteTempFile("empty.jpg", {}), true},
        {"BMP named .jpg", WriteTempFile("bitmap.jpg", bmp.Bytes()), true},
        {"lossless (SOF3)", WriteTempFile("lossless.jpg", lossless), true},
        {"12-bit samples", WriteTempFile("twelve.jpg", twelveBit), true},
        {"two components", twoPath, false},
        {"65500 x 65500", WriteTempFile("huge.jpg", huge), false},
        {"missing file", TempPath("no/such.jpg"), false},
        {"empty path", "", false},
    };
    // Taken once the files are written and compared after all the cases, so a failing read that
    // left its file open would show as a higher count.
    const int descriptors = OpenDescriptorCount();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ReaderOutput out;
        testing::internal::CaptureStderr();
        const int result = Read(ReadJpegFile, c.path, out);
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(out.bits, nullptr);
        EXPECT_EQ(out.info, nullptr);
        EXPECT_EQ(!messages.empty(), c.libraryMessage) << messages;
        if (c.libraryMessage) {
            EXPECT_EQ(messages.back(), '\n');
        }
    }
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

} // namespace
