// Finding a JPEG file's frame height and restart markers without the library.
#include "jpeg_markers.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A marker segment: the marker, its length and its payload.
Bytes Segment(uint8_t code, const Bytes &payload)
{
    const size_t length = payload.size() + 2;
    return Bytes{0xFF, code, (uint8_t)(length >> 8), (uint8_t)length} + payload;
}

// A memory file of the bytes, closed with the object; -1 where it could not
// be made.
struct OpenBytes {
    int fd;
    explicit OpenBytes(const Bytes &bytes) : fd(memfd_create("jpeg-markers", 0))
    {
        if (fd >= 0 && write(fd, bytes.data(), bytes.size()) != (ssize_t)bytes.size()) {
            close(fd);
            fd = -1;
        }
    }
    ~OpenBytes()
    {
        if (fd >= 0)
            close(fd);
    }
};

const Bytes kStart = {0xFF, 0xD8};
const Bytes kApp0 = Segment(0xE0, {0xAA, 0xBB});
// 16 lines of 32 pixels, one component; the height is at offset 5.
const Bytes kFrame = Segment(0xC0, {8, 0, 16, 0, 32, 1, 1, 0x11, 0});
const Bytes kScan = Segment(0xDA, {1, 1, 0, 0, 63, 0});
const off_t kHeightInFrame = 5;

TEST(JpegMarkers, FrameHeightIsFoundWhereTheLibraryReadsIt)
{
    const off_t after = (off_t)(kStart.size() + kApp0.size());
    const struct {
        const char *name;
        Bytes header;
        off_t height; // kNoOffset: not found
    } cases[] = {
        {"a baseline frame", kStart + kApp0 + kFrame + kScan, after + kHeightInFrame},
        {"a progressive frame", kStart + kApp0 + Segment(0xC2, {8, 0, 16, 0, 32, 1, 1, 0x11, 0}) + kScan,
         after + kHeightInFrame},
        {"fill bytes before a marker", kStart + kApp0 + Bytes{0xFF, 0xFF} + kFrame + kScan, after + 2 + kHeightInFrame},
        {"a Huffman table is no frame", kStart + kApp0 + Segment(0xC4, {}) + kFrame + kScan, after + 4 + kHeightInFrame},
        {"a marker without a length", kStart + kApp0 + Bytes{0xFF, 0x01} + kFrame + kScan, after + 2 + kHeightInFrame},
        {"two frames", kStart + kApp0 + kFrame + kFrame + kScan, kNoOffset},
        {"no frame", kStart + kApp0 + kScan, kNoOffset},
        {"no start of image", Bytes{0xFF, 0xD9} + kApp0 + kFrame + kScan, kNoOffset},
        {"a segment shorter than its length field", kStart + Bytes{0xFF, 0xE0, 0, 1} + kFrame + kScan, kNoOffset},
        {"an end of image in the header", kStart + kApp0 + Bytes{0xFF, 0xD9} + kFrame + kScan, kNoOffset},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = c.header + Bytes{0x12, 0x34, 0xFF, 0xD9};
        OpenBytes bytes(file);
        ASSERT_GE(bytes.fd, 0);
        EXPECT_EQ(FindFrameHeight(bytes.fd, (off_t)c.header.size()), c.height);
    }
    OpenBytes bytes(kStart + kApp0 + kFrame + kScan + Bytes{0x12, 0x34, 0xFF, 0xD9});
    EXPECT_EQ(FindFrameHeight(bytes.fd, (off_t)(kStart.size() + kApp0.size() + kFrame.size() + kScan.size()) - 1),
              kNoOffset)
        << "the scan header does not end where the data starts";
}

TEST(JpegMarkers, RestartsAreFoundInTheEntropyCodedData)
{
    const Bytes kData = {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56, 0xFF, 0xD1, 0x78, 0xFF, 0xD9};
    const off_t first = 6, second = 9; // just after each marker
    const struct {
        const char *name;
        Bytes data;
        uint64_t expected;
        std::vector<uint64_t> wanted;
        bool found;
        std::vector<off_t> resumeAt;
    } cases[] = {
        {"two restarts", kData, 2, {1, 2}, true, {first, second}},
        {"the second only", kData, 2, {2}, true, {second}},
        {"none wanted", kData, 2, {}, true, {}},
        {"fewer than promised", kData, 3, {}, false, {}},
        {"a wanted one past the last", kData, 2, {3}, false, {}},
        {"restarts past those promised are not checked", {0xFF, 0xD0, 0xFF, 0xD5, 0xFF, 0xD9}, 1, {2}, true, {4}},
        {"a restart misnumbered", {0xFF, 0xD0, 0xFF, 0xD2, 0xFF, 0xD9}, 2, {}, false, {}},
        {"fill bytes before a restart", {0x12, 0xFF, 0xFF, 0xFF, 0xD0, 0x56, 0xFF, 0xD9}, 1, {1}, true, {5}},
        {"a stuffed zero is data", {0x12, 0xFF, 0x00, 0xFF, 0xD9}, 0, {}, true, {}},
        {"a stuffed zero is no restart", {0x12, 0xFF, 0x00, 0xFF, 0xD9}, 1, {}, false, {}},
        {"no marker ends the data", {0x12, 0xFF, 0xD0, 0x34}, 1, {1}, false, {}},
        {"numbers go round after 7",
         {0xFF, 0xD0, 0xFF, 0xD1, 0xFF, 0xD2, 0xFF, 0xD3, 0xFF, 0xD4, 0xFF, 0xD5, 0xFF, 0xD6, 0xFF, 0xD7, 0xFF, 0xD0, 0xFF, 0xD9},
         9, {9}, true, {18}},
    };
    const Bytes before = {0xAA, 0xBB, 0xCC};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OpenBytes bytes(before + c.data);
        ASSERT_GE(bytes.fd, 0);
        std::vector<off_t> resumeAt(c.wanted.size(), kNoOffset);
        off_t dataEnd = kNoOffset;
        const off_t dataStart = (off_t)before.size();
        ASSERT_EQ(FindRestarts(bytes.fd, dataStart, c.expected, c.wanted.data(), (int)c.wanted.size(),
                               resumeAt.data(), &dataEnd),
                  c.found);
        if (!c.found)
            continue;
        for (off_t &at : resumeAt)
            at -= dataStart;
        EXPECT_EQ(resumeAt, c.resumeAt);
    }
}

// The data is read in pieces of some kilobytes; a marker's 0xFF may end one
// piece and its code begin the next.
TEST(JpegMarkers, ARestartMarkerMayStraddleTwoReads)
{
    const size_t pieceEnd = (size_t)256 << 10; // a whole number of pieces, large or small
    Bytes data(pieceEnd + 4, 0x12);
    data[pieceEnd - 1] = 0xFF;
    data[pieceEnd] = 0xD0;
    data[pieceEnd + 2] = 0xFF;
    data[pieceEnd + 3] = 0xD9;
    OpenBytes bytes(data);
    ASSERT_GE(bytes.fd, 0);
    const uint64_t wanted = 1;
    off_t resumeAt = kNoOffset, dataEnd = kNoOffset;
    ASSERT_TRUE(FindRestarts(bytes.fd, 0, 1, &wanted, 1, &resumeAt, &dataEnd));
    EXPECT_EQ(resumeAt, (off_t)pieceEnd + 1);
}

// A read buffer is as large as the file's data needs, so that a small file
// costs little, and never larger than a large file's pieces, which stay the
// same for any file larger than they are.
TEST(JpegMarkers, AReadBufferHoldsOneReadOfTheDataUpToTheLargePiece)
{
    const size_t large = (size_t)256 << 10;
    const struct {
        uint64_t most;
        size_t size;
    } cases[] = {
        {0, 2}, // room for a made-up end marker
        {1, 2},
        {3000, 3000},
        {large, large},
        {large + 1, large},
        {(uint64_t)1 << 40, large},
    };
    for (const auto &c : cases) {
        size_t size = 0;
        BYTE *buffer = NewJpegReadBuffer(c.most, &size);
        ASSERT_NE(buffer, nullptr) << c.most;
        EXPECT_EQ(size, c.size) << c.most;
        memset(buffer, 0, size);
        free(buffer);
    }
}

} // namespace
