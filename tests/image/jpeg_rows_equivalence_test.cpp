// The JPEG reader's rows against a plain decode: the library's default output
// read one line at a time, each line turned into blue, green, red (grey
// replicated) in its bottom-up row, padding zero.
#include "jpeg_fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <random>

using namespace pelmark_test;

namespace {

// Returns the expected bitmap, or an empty vector with width and height untouched if the file
// cannot be opened. The standard error handler ends the process on a fatal decoding error, so this
// is for valid files.
std::vector<uint8_t> PlainRows(const std::string &path, ULONG *width, ULONG *height)
{
    std::vector<uint8_t> rows;
    FILE *f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return rows;
    struct jpeg_decompress_struct cinfo;
    struct jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    // No decoding parameter is changed after the header is read, which is what makes this the
    // library's default output.
    jpeg_start_decompress(&cinfo);
    const ULONG w = cinfo.output_width, h = cinfo.output_height;
    const int n = cinfo.output_components;
    // Width 5 gives (15 + 3) / 4 x 4 = 16. The rows start out zeroed and the loop writes just the
    // pixels, so the padding stays zero.
    const size_t stride = ((size_t)w * 3 + 3) / 4 * 4;
    rows.assign(stride * h, 0);
    std::vector<JSAMPLE> line((size_t)w * n);
    while (cinfo.output_scanline < h) {
        // Has to be taken before the read, which advances output_scanline.
        const ULONG y = cinfo.output_scanline;
        JSAMPROW p = line.data();
        jpeg_read_scanlines(&cinfo, &p, 1);
        uint8_t *out = rows.data() + (h - 1 - y) * stride;
        for (ULONG x = 0; x < w; x++) {
            const JSAMPLE *s = line.data() + (size_t)x * n;
            // Output is either three components in red, green, blue order or a single grey one,
            // whose value goes into all three bytes.
            out[3 * x] = n == 3 ? s[2] : s[0];
            out[3 * x + 1] = n == 3 ? s[1] : s[0];
            out[3 * x + 2] = s[0];
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    fclose(f);
    *width = w;
    *height = h;
    return rows;
}

TEST(JpegRowsEquivalence, ReaderRowsMatchAPlainDecode)
{
    const struct {
        JDIMENSION width, height;
        int components;
        bool rgbFile, progressive;
    } cases[] = {
        {1, 1, 3, false, false},   {2, 3, 3, false, false},   {5, 17, 3, false, false},
        {17, 9, 3, false, true},   {63, 40, 3, false, false}, {64, 33, 3, true, false},
        {65, 31, 3, true, true},   {333, 70, 3, false, true}, {1, 5, 1, false, false},
        {7, 19, 1, false, false},  {129, 47, 1, false, true}, {250, 3, 3, false, false},
    };
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " components "
                                        << c.components << (c.rgbFile ? " rgb" : "")
                                        << (c.progressive ? " progressive" : ""));
        JpegFixture f;
        f.width = c.width;
        f.height = c.height;
        f.components = c.components;
        f.inputSpace = c.components == 3 ? JCS_RGB : JCS_GRAYSCALE;
        // Storing RGB directly leaves out the colour conversion and the chroma subsampling that
        // the other colour cases go through.
        if (c.rgbFile) {
            f.setFileSpace = true;
            f.fileSpace = JCS_RGB;
        }
        f.progressive = c.progressive;
        f.samples = Gradient(c.width, c.height, c.components);
        // Changes the low five bits at most, adding detail of up to 31 steps to the smooth
        // gradient.
        for (uint8_t &s : f.samples)
            s = (uint8_t)(s ^ (random() & 0x1F));
        const std::string path = TempPath("rows.jpg");
        ASSERT_TRUE(f.Write(path));

        // The zeros make the width check fail if PlainRows could not open the file.
        ULONG width = 0, height = 0;
        const std::vector<uint8_t> expected = PlainRows(path, &width, &height);
        ASSERT_EQ(width, c.width);
        ReaderOutput out;
        DirtyHeap({expected.size()});
        ASSERT_EQ(Read(ReadJpegFile, path, out), 1);
        // Equal sizes are required first because the comparison after it reads that many bytes
        // from both blocks, padding included.
        ASSERT_EQ(out.header.cbImage, expected.size());
        EXPECT_EQ(memcmp(out.bits, expected.data(), expected.size()), 0);
    }
}

} // namespace
