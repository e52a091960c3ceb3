#include "pm_work_shares.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <vector>

namespace {

// Holds the calling thread to its first cores cores of those it may use
// while it lives; false where it has fewer.
class CoresHeld {
public:
    explicit CoresHeld(int cores)
    {
        held_ = sched_getaffinity(0, sizeof old_, &old_) == 0 && CPU_COUNT(&old_) >= cores;
        if (!held_)
            return;
        cpu_set_t fewer;
        CPU_ZERO(&fewer);
        for (int cpu = 0, taken = 0; taken < cores; cpu++) {
            if (CPU_ISSET(cpu, &old_)) {
                CPU_SET(cpu, &fewer);
                taken++;
            }
        }
        held_ = sched_setaffinity(0, sizeof fewer, &fewer) == 0;
    }
    ~CoresHeld()
    {
        if (held_)
            (void)sched_setaffinity(0, sizeof old_, &old_);
    }
    bool held() const { return held_; }

private:
    cpu_set_t old_;
    bool held_;
};

TEST(WorkerCount, OnePerWorkersWorthOfWorkWithinTheCoresAndTheCap)
{
    struct Case {
        int cores;
        uint64_t work, perWorker;
        int most, workers;
    } const cases[] = {
        {3, 0, 10, 8, 1},         // no work still has its worker
        {3, 9, 10, 8, 1},         // less than one worker's worth
        {3, 20, 10, 8, 2},        // whole workers' worth only
        {3, 29, 10, 8, 2},
        {3, 1000, 10, 8, 3},      // held to the cores
        {3, 1000, 10, 2, 2},      // held to the cap
        {1, 1000, 10, 8, 1},
        {3, 1000, 0, 8, 3},       // no least work: the cores
        {3, 1000, 10, 0, 1},      // a cap of none still has one worker
        {3, UINT64_MAX, 1, 8, 3}, // work past int
    };
    int unheld = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cores << " cores, " << c.work << " / " << c.perWorker
                                          << " at most " << c.most);
        CoresHeld cores(c.cores);
        if (!cores.held()) {
            unheld++;
            continue;
        }
        EXPECT_EQ(UsableCoreCount(), c.cores);
        EXPECT_EQ(WorkerCount(c.work, c.perWorker, c.most), c.workers);
    }
    if (unheld != 0)
        GTEST_SKIP() << unheld << " cases need more cores";
}

// Each share's run count and thread, written only by the share itself:
// a share left running when RunShares returns races the reads after it.
struct Ran {
    std::vector<int> times;
    std::vector<pthread_t> on;
};

void CountShare(void *context, int share)
{
    Ran &ran = *(Ran *)context;
    ran.times[share]++;
    ran.on[share] = pthread_self();
    usleep(share % 3 == 1 ? 2000 : 0); // some end after the caller's
}

// Past the address space: every thread's start fails.
const size_t kUnmappableStack = size_t(1) << 62;

TEST(RunShares, RunsEveryShareOnceAndReturnsWhenAllRan)
{
    struct Case {
        int count;
        size_t stack;
        bool threads; // whether shares but 0 may run on threads of their own
    } const cases[] = {
        {0, 0, false},
        {1, 0, false},
        {2, 0, true},
        {7, 0, true},
        {7, size_t(64) << 10, true},
        {kMostShareThreads, 0, true},
        {kMostShareThreads + 5, size_t(256) << 10, true}, // the rest run on the caller
        {7, kUnmappableStack, false},
        {kMostShareThreads + 5, kUnmappableStack, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " shares, stacks of " << c.stack);
        Ran ran{std::vector<int>(c.count + 1), std::vector<pthread_t>(c.count + 1)};
        RunShares(c.count, CountShare, &ran, c.stack);
        for (int i = 0; i < c.count; i++) {
            EXPECT_EQ(ran.times[i], 1) << "share " << i;
            const bool onCaller = pthread_equal(ran.on[i], pthread_self()) != 0;
            EXPECT_EQ(onCaller, i == 0 || i >= kMostShareThreads || !c.threads) << "share " << i;
        }
        EXPECT_EQ(ran.times[c.count], 0);
    }
}

// The caller does share 0's work between the two calls, as a reader filling a
// block does while other threads fault its pages in.
TEST(StartShares, LeavesShareZeroToTheCallerAndFinishSharesTheRest)
{
    for (size_t stack : {size_t(0), kUnmappableStack}) {
        SCOPED_TRACE(stack);
        Ran ran{std::vector<int>(6), std::vector<pthread_t>(6)};
        ShareThreads shares;
        EXPECT_EQ(StartShares(&shares, 5, CountShare, &ran, stack), stack == 0 ? 4 : 0);
        EXPECT_EQ(ran.times[0], 0);
        FinishShares(&shares);
        FinishShares(&shares);
        EXPECT_EQ(ran.times[0], 0);
        for (int i = 1; i < 5; i++)
            EXPECT_EQ(ran.times[i], 1) << "share " << i;
        EXPECT_EQ(ran.times[5], 0);
    }
}

} // namespace
