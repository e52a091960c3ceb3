// A file that cannot be shown: the one line the viewer prints about it, and a
// frame the user can see and close.
#include "load_failure.h"
#include "viewer_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using namespace viewer_test;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// The length comes from the string and not from a terminating null, because some of these pictures
// contain zero bytes. A failed assertion leaves only this helper; the calling test goes on.
void WriteBytes(const std::string &path, const std::string &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// A file that cannot be opened reads as empty. The character is kept in an int so that a 0xFF byte
// is not taken for EOF.
std::string ReadBytes(const std::string &path)
{
    std::string bytes;
    if (FILE *f = fopen(path.c_str(), "rb")) {
        int c;
        while ((c = fgetc(f)) != EOF)
            bytes.push_back((char)c);
        fclose(f);
    }
    return bytes;
}

// A fresh path in the test folder, with nothing there.
std::string FreshPath(const std::string &name)
{
    const std::string path = TempPath(name);
    // Earlier cases or runs may have left a folder or a FIFO under this name, which a plain remove
    // might not clear and which would make mkfifo or copy_file fail.
    std::filesystem::remove_all(path);
    return path;
}

// The file is made by a function so that it appears when its case runs, and not while the table is
// being set up before the tests.
struct FailureCase {
    const char *what;
    // Makes the file and returns the path to name.
    std::function<std::string()> make;
    const char *reason;
    // The JPEG library may say more first.
    bool lastLineOnly = false;
};

// The two long paths fail for different reasons but get the same words. One is over 1023 bytes and
// does not fit the document; the other fits, but its single name of 304 bytes is more than the 255
// that common file systems take.
const FailureCase failureCases[] = {
    {"a missing file", [] { return FreshPath("gone.bmp"); }, "not found"},
    {"a file in a missing folder", [] { return FreshPath("no_folder") + "/x.jpg"; }, "not found"},
    {"a folder named like a picture",
     [] {
         const std::string path = FreshPath("folder.jpg");
         std::filesystem::create_directories(path);
         return path;
     },
     "not a regular file"},
    {"a FIFO named like a picture",
     [] {
         const std::string path = FreshPath("pipe.bmp");
         // Nothing ever writes to this FIFO, so opening it for reading would block for good. The
         // kind of file has to be found out without such an open.
         mkfifo(path.c_str(), 0600);
         return path;
     },
     "not a regular file"},
    {"a picture named .jpeg",
     [] {
         const std::string path = FreshPath("photo.jpeg");
         // The contents are a valid BMP, so only the name can be the reason for the refusal.
         std::filesystem::copy_file(WriteBmp("photo_source.bmp", 8, 6), path);
         return path;
     },
     "not a BMP or JPEG file by its name (.bmp, .jpg)"},
    {"garbage named .jpg",
     [] {
         const std::string path = FreshPath("x.jpg");
         WriteBytes(path, "this is no picture at all\n");
         return path;
     },
     "damaged or too large", true},
    {"a BMP that claims far more rows than it holds",
     [] {
         const std::string path = FreshPath("cut.bmp");
         // The four bytes put in are 30000 in little-endian order, 0x7530. Their length is given
         // explicitly because the literal contains zeros, at which the string would otherwise end.
         std::string bytes = ReadBytes(WriteBmp("cut_source.bmp", 40, 30));
         // Width and height become 30000: far more than the file holds.
         for (size_t at : {18u, 22u})
             bytes.replace(at, 4, std::string("\x30\x75\0\0", 4));
         WriteBytes(path, bytes);
         return path;
     },
     "damaged or too large"},
    {"an empty BMP",
     [] {
         const std::string path = FreshPath("empty.bmp");
         WriteBytes(path, "");
         return path;
     },
     "damaged or too large"},
    {"a BMP of its file header alone",
     [] {
         const std::string path = FreshPath("header_only.bmp");
         // Fourteen bytes are the whole BMP file header, so nothing is left of the header that
         // would give the picture's size.
         WriteBytes(path, ReadBytes(WriteBmp("header_source.bmp", 8, 6)).substr(0, 14));
         return path;
     },
     "damaged or too large"},
    {"an empty JPEG",
     [] {
         const std::string path = FreshPath("empty.jpg");
         WriteBytes(path, "");
         return path;
     },
     "damaged or too large", true},
    {"a path longer than the viewer holds",
     [] { return TempPath(std::string(1100, 'p') + ".bmp"); },
     "path too long"},
    {"a file name longer than the system takes, in a path the viewer holds",
     [] { return TempPath(std::string(300, 'n') + ".bmp"); },
     "path too long"},
};

class LoadFailureReport : public ::testing::Test {
protected:
    // The tests call RunViewer themselves, some several times in a row on this one display,
    // because they need to capture what a run prints from its very start.
    HeadlessDisplay display{1024, 768};
};

// Every reason has its words, the last of them too; a value outside the
// table has words that say nothing wrong.
TEST(LoadFailureText, GivesEachReasonsWords)
{
    // The row with PATH_TOO_LONG + 1 tests the first value past the table. A reason added after
    // PATH_TOO_LONG needs a row of its own, and this one has to move behind it.
    const struct {
        LONG failure;
        const char *text;
    } cases[] = {
        {LOAD_FAILURE_NONE, ""},
        {LOAD_FAILURE_NOT_FOUND, "not found"},
        {LOAD_FAILURE_PERMISSION_DENIED, "permission denied"},
        {LOAD_FAILURE_NOT_REGULAR, "not a regular file"},
        {LOAD_FAILURE_NOT_BY_NAME, "not a BMP or JPEG file by its name (.bmp, .jpg)"},
        {LOAD_FAILURE_DAMAGED, "damaged or too large"},
        {LOAD_FAILURE_PATH_TOO_LONG, "path too long"},
        {LOAD_FAILURE_PATH_TOO_LONG + 1, "cannot be shown"},
        {-1, "cannot be shown"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(LoadFailureText(c.failure), c.text) << c.failure;
}

TEST_F(LoadFailureReport, AFirstFileThatCannotBeShownGetsOneLineAndAVisibleFrame)
{
    for (const FailureCase &c : failureCases) {
        SCOPED_TRACE(c.what);
        const std::string path = c.make();
        // Capture starts after the file is made and covers the whole run, so one line too many or
        // too few fails the comparison.
        CaptureStderr();
        // The checks run while the viewer is open. A file that cannot be shown is no failure of
        // the program, so the run still ends with status 0.
        const int status = RunViewer(display, {path}, [&]() {
            EXPECT_TRUE(display.IsShown(viewerApp.frameWindow));
            EXPECT_TRUE(HoldsTheWholeTitle(display.WindowRect(viewerApp.frameWindow)));
        });
        std::string errors = GetCapturedStderr();
        EXPECT_EQ(status, 0);

        // The document holds at most 1023 bytes of the name.
        const std::string line = "pelmark: " + path.substr(0, 1023) + ": " + c.reason + "\n";
        // Only the tail as long as the expected line is kept. The size is tested first because the
        // subtraction is unsigned and would wrap for shorter output.
        if (c.lastLineOnly && errors.size() > line.size())
            errors = errors.substr(errors.size() - line.size());
        EXPECT_EQ(errors, line);
    }
}

TEST_F(LoadFailureReport, AnUnreadableFileIsReportedAsSuch)
{
    const std::string path = FreshPath("locked.bmp");
    std::filesystem::copy_file(WriteBmp("locked_source.bmp", 8, 6), path);
    // Mode 0 shuts out even the file's owner, but not root, which is why the test goes two ways
    // from here.
    chmod(path.c_str(), 0);
    if (geteuid() != 0) {
        CaptureStderr();
        RunViewer(display, {path}, [] {});
        EXPECT_EQ(GetCapturedStderr(), "pelmark: " + path + ": permission denied\n");
        return;
    }
    // Root reads every file: ask as an ordinary user instead.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool denied = setuid(65534) == 0 &&
                            std::string(LoadFailureText(FileLoadFailure(path.c_str()))) == "permission denied";
        // _exit ends the child without the exit handlers and buffer flushes of the test program it
        // was copied from. The answer travels back as the exit status.
        _exit(denied ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    // A child that was killed by a signal has no exit status, so WIFEXITED is tested before the
    // status is believed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not reported as permission denied";
}

TEST_F(LoadFailureReport, PicturesThatLoadSayNothing)
{
    const std::string bmp = WriteBmp("said_nothing.bmp", 8, 6);
    // The empty argument list starts the viewer on its blank picture, which must not be reported
    // as a file that failed.
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{}, std::vector<std::string>{bmp}}) {
        CaptureStderr();
        RunViewer(display, arguments, [] {});
        EXPECT_EQ(GetCapturedStderr(), "");
    }
}

TEST_F(LoadFailureReport, AFailedDropGetsTheSameLine)
{
    const std::string bmp = WriteBmp("before_drop.bmp", 40, 30);
    const std::string missing = FreshPath("dropped_gone.bmp");
    std::string errors;
    RunViewer(display, {bmp}, [&]() {
        // Capture begins once the first picture is up and ends before the viewer closes, so errors
        // holds what the drop alone printed.
        CaptureStderr();
        display.DragOverFiles({missing}, DO_DEFAULT, 10, 10);
        display.Drop(10, 10);
        display.RunUntilIdle();
        errors = GetCapturedStderr();
        // The previous picture's size stays, as for any failed drop.
        EXPECT_RECT_EQ(ExpectedFrameRect(40, 30), display.WindowRect(viewerApp.frameWindow));
    });
    EXPECT_EQ(errors, "pelmark: " + missing + ": not found\n");
}

// A window around a picture that could not be shown is little more than its
// title bar: a file dropped anywhere on it is still taken, after a failure
// from the command line as after a failed drop.
TEST_F(LoadFailureReport, AWindowWithoutAPictureStillTakesADrop)
{
    const std::string empty = FreshPath("nothing.bmp");
    WriteBytes(empty, "");
    const std::string good = WriteBmp("after_failure.bmp", 40, 30);
    CaptureStderr();
    RunViewer(display, {empty}, [&]() {
        // The broken file is dropped first, so the good one meets a window that has failed twice,
        // once from the command line and once from a drop.
        for (const std::string &dropped : {empty, good}) {
            SCOPED_TRACE(dropped);
            // The frame is measured anew on each pass, because a drop can resize it, and the drop
            // is aimed at its middle.
            const RECTL frame = display.WindowRect(viewerApp.frameWindow);
            const LONG x = (frame.xLeft + frame.xRight) / 2, y = (frame.yBottom + frame.yTop) / 2;
            EXPECT_EQ(SHORT1FROMMR(display.DragOverFiles({dropped}, DO_DEFAULT, x, y)), DOR_DROP);
            display.Drop(x, y);
            display.RunUntilIdle();
        }
        EXPECT_EQ(viewerApp.document.displayWidth, 40);
        EXPECT_RECT_EQ(ExpectedFrameRect(40, 30), display.WindowRect(viewerApp.frameWindow));
        EXPECT_EQ(display.ScreenPixel(39, 29), PatternColour(39, 29));
    });
    // The two lines belong to the start and to the first drop; the good file adds none.
    EXPECT_EQ(GetCapturedStderr(), "pelmark: " + empty + ": damaged or too large\n"
                                   "pelmark: " + empty + ": damaged or too large\n");
}

}
