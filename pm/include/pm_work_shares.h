// Work cut into shares that run side by side: share 0 on the calling thread,
// each other share on a thread of its own. A share whose thread cannot be had
// runs on the caller instead, so that every share runs, once.
#ifndef PM_PM_WORK_SHARES_H
#define PM_PM_WORK_SHARES_H

#include <pthread.h>

#include <cstddef>
#include <cstdint>

// The cores the process may run on; 1 when that cannot be told.
int UsableCoreCount();

// One worker for every perWorker units of work, at least one, and no more than
// most nor than the cores the process may run on.
int WorkerCount(uint64_t work, uint64_t perWorker, int most);

typedef void ShareFunction(void *context, int share);

// Shares from this one on run on the caller, as if their threads could not
// be had.
const int kMostShareThreads = 32;

// What StartShares leaves for FinishShares; callers only hold it.
struct ShareThread {
    const struct ShareThreads *owner;
    int share;
    bool started;
    pthread_t thread;
};
struct ShareThreads {
    int count;
    ShareFunction *function;
    void *context;
    ShareThread threads[kMostShareThreads];
};

// Starts function(context, i) for each share i from 1 to count - 1 on a
// thread of its own, with a stack of stackBytes (0: the system's default),
// and returns how many threads started. Share 0 is the caller's to do, before
// FinishShares.
int StartShares(ShareThreads *shares, int count, ShareFunction *function, void *context,
                size_t stackBytes);

// Waits for the started shares and runs the others on the caller, in order,
// leaving none: a second call does nothing.
void FinishShares(ShareThreads *shares);

// Runs function(context, i) for every i in [0, count), share 0 on the caller,
// and returns once every share has run.
void RunShares(int count, ShareFunction *function, void *context, size_t stackBytes = 0);

#endif
