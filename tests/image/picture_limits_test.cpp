// What the readers refuse: headers that claim pictures too large to hold, and
// paths that are not regular files.
#include "../support/bmp_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

// Under AddressSanitizer an allocation that cannot be had returns null, as the
// readers expect of the heap, instead of ending the program.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1";
}

namespace {

using namespace pelmark_test;

struct ChildOutcome {
    bool exited = false;
    int status = -1;
    std::string standardError;
};

size_t VirtualSize()
{
    FILE *f = fopen("/proc/self/status", "r");
    size_t kib = 0;
    char line[256];
    while (f != nullptr && fgets(line, sizeof line, f) != nullptr)
        if (sscanf(line, "VmSize: %zu kB", &kib) == 1)
            break;
    if (f != nullptr)
        fclose(f);
    return kib * 1024;
}

// Runs body in a child whose address space may grow by 256 MiB at most and
// which is stopped after 20 seconds, so that neither an allocation of
// gigabytes nor a blocking read can pass unnoticed. Its result is the exit
// status; its standard error is collected.
ChildOutcome RunConfined(const std::function<int()> &body)
{
    int pipeEnds[2];
    ChildOutcome outcome;
    if (pipe(pipeEnds) != 0)
        return outcome;
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], 2);
        close(pipeEnds[0]);
        const rlim_t limit = VirtualSize() + (rlim_t(256) << 20);
        const struct rlimit space = {limit, limit};
        setrlimit(RLIMIT_AS, &space);
        alarm(20);
        _exit(body());
    }
    close(pipeEnds[1]);
    char chunk[512];
    ssize_t n;
    while ((n = read(pipeEnds[0], chunk, sizeof chunk)) > 0)
        outcome.standardError.append(chunk, size_t(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    outcome.exited = WIFEXITED(status);
    outcome.status = outcome.exited ? WEXITSTATUS(status) : -WTERMSIG(status);
    return outcome;
}

int ReadOnce(ReaderFunction reader, const std::string &path)
{
    ReaderOutput out;
    return Read(reader, path, out);
}

// A JPEG header of the given frame marker and width x height, with one scan
// header and a few data bytes; one grey component, or four for CMYK.
std::vector<uint8_t> JpegHeader(uint8_t frameMarker, uint16_t width, uint16_t height,
                                uint8_t components = 1)
{
    std::vector<uint8_t> b = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    b.insert(b.end(), 64, 1);
    const uint8_t frame[] = {0xFF, frameMarker, 0x00, uint8_t(8 + 3 * components), 0x08,
                             uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8),
                             uint8_t(width), components};
    b.insert(b.end(), std::begin(frame), std::end(frame));
    for (uint8_t c = 1; c <= components; c++)
        b.insert(b.end(), {c, 0x11, 0x00});
    for (uint8_t tableClass : {0x00, 0x10}) {
        const uint8_t table[] = {0xFF, 0xC4, 0x00, 0x14, tableClass, 1, 0, 0, 0, 0, 0, 0,
                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        b.insert(b.end(), std::begin(table), std::end(table));
    }
    b.insert(b.end(), {0xFF, 0xDA, 0x00, uint8_t(6 + 2 * components), components});
    for (uint8_t c = 1; c <= components; c++)
        b.insert(b.end(), {c, 0x00});
    const uint8_t se = frameMarker == 0xC2 ? 0 : 63;
    b.insert(b.end(), {0x00, se, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xD9});
    return b;
}

std::vector<uint8_t> BmpHeader(uint32_t width, uint32_t height, uint16_t bitCount)
{
    BmpFile f;
    f.width = width;
    f.height = height;
    f.bitCount = bitCount;
    if (bitCount <= 8)
        f.table.assign(size_t(4) << bitCount, 0x55);
    f.pixels.assign(64, 0xAA);
    return f.Bytes();
}

struct HugeCase {
    const char *name;
    ReaderFunction reader;
    std::vector<uint8_t> bytes;
    const char *message = ""; // what the JPEG library says on refusing
};

void PrintTo(const HugeCase &c, std::ostream *os)
{
    *os << c.name;
}

class HugeClaim : public ::testing::TestWithParam<HugeCase> {};

TEST_P(HugeClaim, IsRefusedWithoutAllocatingIt)
{
    const HugeCase &c = GetParam();
    const std::string path = WriteTempFile(std::string("huge_") + c.name, c.bytes);
    const ChildOutcome outcome = RunConfined([&] { return ReadOnce(c.reader, path); });
    EXPECT_TRUE(outcome.exited) << "ended by signal " << -outcome.status;
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.standardError, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Readers, HugeClaim,
    ::testing::Values(
        HugeCase{"BaselineJpeg65500", ReadJpegFile, JpegHeader(0xC0, 65500, 65500)},
        HugeCase{"ProgressiveJpeg65500", ReadJpegFile, JpegHeader(0xC2, 65500, 65500)},
        // 2^28 + 1 pixels: the first size over the limit.
        HugeCase{"ProgressiveJpegJustOver", ReadJpegFile, JpegHeader(0xC2, 16385, 16384)},
        // Within the pixel limit: the library takes the 1.1 GB its
        // coefficients need, which here are not to be had.
        HugeCase{"ProgressiveCmyk12000", ReadJpegFile, JpegHeader(0xC2, 12000, 12000, 4),
                 "Insufficient memory (case 4)\n"},
        HugeCase{"Bmp2To31RowsTopDown", ReadBmpFile, BmpHeader(1, 0x80000000u, 1)},
        HugeCase{"Bmp2To31MinusOneRows", ReadBmpFile, BmpHeader(1, 0x7FFFFFFFu, 1)},
        // Few enough bytes for the reader's own rule, too many pixels to show.
        HugeCase{"OneBitBmp46000Square", ReadBmpFile, BmpHeader(46000, 46000, 1)}),
    [](const auto &info) { return std::string(info.param.name); });

struct NotAFileCase {
    const char *name;
    std::function<std::string()> make; // returns the path, ending in .bmp or .jpg
};

std::string Linked(const char *target, const std::string &name)
{
    const std::string path = TempPath(name);
    unlink(path.c_str());
    return symlink(target, path.c_str()) == 0 ? path : "";
}

std::string Fifo(const std::string &name)
{
    const std::string path = TempPath(name);
    unlink(path.c_str());
    return mkfifo(path.c_str(), 0600) == 0 ? path : "";
}

std::string Folder(const std::string &name)
{
    const std::string path = TempPath(name);
    mkdir(path.c_str(), 0700);
    return path;
}

void PrintTo(const NotAFileCase &c, std::ostream *os)
{
    *os << c.name;
}

class NotAFile : public ::testing::TestWithParam<NotAFileCase> {};

TEST_P(NotAFile, IsNotReadByEitherReader)
{
    const std::string path = GetParam().make();
    ASSERT_NE(path, "");
    for (ReaderFunction reader : {ReadBmpFile, ReadJpegFile}) {
        const ChildOutcome outcome = RunConfined([&] { return ReadOnce(reader, path); });
        EXPECT_TRUE(outcome.exited) << "ended by signal " << -outcome.status;
        EXPECT_EQ(outcome.status, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, NotAFile,
    ::testing::Values(NotAFileCase{"Fifo", [] { return Fifo("fifo.jpg"); }},
                      NotAFileCase{"DevZero", [] { return Linked("/dev/zero", "zero.jpg"); }},
                      NotAFileCase{"DevNull", [] { return Linked("/dev/null", "null.bmp"); }},
                      NotAFileCase{"Directory", [] { return Folder("folder.bmp"); }}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
