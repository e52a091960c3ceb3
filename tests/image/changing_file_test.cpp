// A picture file that shrinks and grows while the readers read it: every read
// gives a picture with whole blocks of the size its header states, or nothing.
#include "../support/bmp_file.h"
#include "jpeg_fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

using namespace pelmark_test;

// The name ends up in both the test's name and the file's, so it must be unique and made of
// letters and digits. The contents come from a function, so they are built when the test runs.
struct ChangingCase {
    const char *name;
    ReaderFunction reader;
    std::vector<uint8_t> (*bytes)();
};

void PrintTo(const ChangingCase &c, std::ostream *os)
{
    *os << c.name;
}

std::vector<uint8_t> Bmp()
{
    BmpFile f;
    f.width = 64;
    f.height = 64;
    // 64 pixels of 3 bytes are 192, already a multiple of 4, so the rows have no padding.
    f.pixels = Pattern(64 * 3 * 64);
    return f.Bytes();
}

std::vector<uint8_t> Jpeg(bool progressive)
{
    JpegFixture f;
    f.width = 64;
    f.height = 64;
    f.progressive = progressive;
    f.samples = Gradient(64, 64, 3);
    const std::string path = TempPath(progressive ? "changing_p.jpg" : "changing_b.jpg");
    // An empty vector reports a failed write; the test asserts against it before using the bytes.
    return f.Write(path) ? ReadWholeFile(path) : std::vector<uint8_t>();
}

class ChangingFile : public ::testing::TestWithParam<ChangingCase> {};

TEST_P(ChangingFile, GivesAPictureOrNothing)
{
    const ChangingCase &c = GetParam();
    const std::vector<uint8_t> bytes = c.bytes();
    ASSERT_FALSE(bytes.empty());
    const std::string path = WriteTempFile(std::string("changing_") + c.name, bytes);
    // Opened without truncation and kept open: the writer changes this same file in place, so a
    // reader that already has it open sees its length move.
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);

    // Cut to a header's length, to half, to nothing, and written whole again.
    std::atomic<bool> done(false);
    std::thread writer([&] {
        // Growing by ftruncate fills with zeros, so going from length 0 to one byte short of the
        // whole briefly leaves a file of zeros.
        const size_t lengths[] = {bytes.size() / 2, 20, 0, bytes.size() - 1, 100};
        for (size_t round = 0; !done; round++) {
            const size_t length = lengths[round % 5];
            if (ftruncate(fd, off_t(length)) != 0
                || pwrite(fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size())
                || ftruncate(fd, off_t(length)) != 0)
                break;
        }
    });
    int pictures = 0;
    for (int i = 0; i < 300; i++) {
        ReaderOutput out;
        const int result = Read(c.reader, path, out);
        ASSERT_TRUE(result == 0 || result == 1);
        if (result == 1) {
            pictures++;
            // Computed from the returned header, since the read may have met any state of the
            // file.
            const ULONG stride = BitmapStride(out.header.cBitCount, out.header.cPlanes, out.header.cx);
            const size_t size = size_t(stride) * out.header.cy;
            EXPECT_TRUE(BlockSizeIs(out.bits, size != 0 ? size : 1)) << "read " << i;
        }
    }
    // The writer must have ended before its descriptor is closed and its captured locals go away.
    done = true;
    writer.join();
    close(fd);
    RecordProperty("pictures", pictures);
}

INSTANTIATE_TEST_SUITE_P(
    Readers, ChangingFile,
    ::testing::Values(ChangingCase{"Bmp", ReadBmpFile, Bmp},
                      ChangingCase{"BaselineJpeg", ReadJpegFile, [] { return Jpeg(false); }},
                      ChangingCase{"ProgressiveJpeg", ReadJpegFile, [] { return Jpeg(true); }}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
