// Fonts are set up on a thread of the layer's own from WinInitialize on. Text
// measured in a child forked while that thread still runs must come out as in
// the parent, not wait for a thread the child does not have.
#include "gpi_test_support.h"
#include "headless_display.h"
#include "pm.h"
#include "pm_memory.h"
#include "painter.h"

#include <poll.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>


namespace {

// Width of "Layout" and the text height in a fresh memory presentation space.
std::pair<LONG, LONG> MeasuredText()
{
    HDC dc = DevOpenDC(kTestHab, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
    SIZEL page{0, 0};
    HPS ps = GpiCreatePS(kTestHab, dc, &page, PU_PELS | GPIF_LONG | GPIT_NORMAL | GPIA_ASSOC);
    POINTL box[TXTBOX_COUNT] = {};
    GpiQueryTextBox(ps, 6, "Layout", TXTBOX_COUNT, box);
    GpiDestroyPS(ps);
    DevCloseDC(dc);
    return {box[TXTBOX_TOPRIGHT].x - box[TXTBOX_TOPLEFT].x, box[TXTBOX_TOPLEFT].y - box[TXTBOX_BOTTOMLEFT].y};
}

TEST(TextSetupTest, AChildForkedRightAfterWinInitializeMeasuresTextAsTheParentDoes)
{
    HeadlessDisplay display(640, 480);
    HAB hab = WinInitialize(0);
    ASSERT_NE(hab, 0u);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::pair<LONG, LONG> sizes = MeasuredText();
        _exit(write(pipeEnds[1], &sizes, sizeof sizes) == sizeof sizes ? 0 : 1);
    }
    close(pipeEnds[1]);
    const std::pair<LONG, LONG> parent = MeasuredText();
    EXPECT_GT(parent.first, 0);
    EXPECT_GT(parent.second, 0);

    // A child stuck waiting never writes: give up on it after a generous while.
    pollfd readable{pipeEnds[0], POLLIN, 0};
    std::pair<LONG, LONG> fromChild{-1, -1};
    if (poll(&readable, 1, 10000) == 1)
        EXPECT_EQ(read(pipeEnds[0], &fromChild, sizeof fromChild), ssize_t(sizeof fromChild));
    else
        kill(child, SIGKILL);
    close(pipeEnds[0]);
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_EQ(fromChild, parent);
    WinTerminate(hab);
}

// Where the address space is limited, the fonts are set up before a
// picture's block takes its share of it: font configuration does not survive
// running out of it, as it might while a picture loads.
TEST(TextSetupTest, UnderAnAddressSpaceLimitAPictureBlockWaitsForTheFonts)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address space limit";
#else
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit;
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = rlim_t(64) << 30;
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(2);
        HeadlessDisplay display(640, 480);
        HAB hab = WinInitialize(0);
        // The setup runs once a process: an earlier test may have done it.
        if (!TextSetupRunning())
            _exit(3);
        void *block = PmAllocateBlock(size_t(1) << 20);
        const bool stillRunning = TextSetupRunning();
        PmFreeBlock(block);
        WinTerminate(hab);
        _exit(stillRunning ? 1 : 0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "the fonts were set up before, in this process";
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

}  // namespace
