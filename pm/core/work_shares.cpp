#include "pm_work_shares.h"

#include <sched.h>

int UsableCoreCount()
{
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) != 0)
        return 1;
    return CPU_COUNT(&cores);
}

int WorkerCount(uint64_t work, uint64_t perWorker, int most)
{
    const uint64_t cores = (uint64_t)UsableCoreCount();
    uint64_t count = perWorker == 0 ? work : work / perWorker;
    if (count > cores)
        count = cores;
    if (most < 1 || count > (uint64_t)most)
        count = most < 1 ? 1 : (uint64_t)most;
    return count < 1 ? 1 : (int)count;
}

namespace {

void *RunShareThread(void *argument)
{
    const ShareThread *thread = (const ShareThread *)argument;
    thread->owner->function(thread->owner->context, thread->share);
    return NULL;
}

} // namespace

int StartShares(ShareThreads *shares, int count, ShareFunction *function, void *context,
                size_t stackBytes)
{
    shares->count = count;
    shares->function = function;
    shares->context = context;
    const int threads = count < kMostShareThreads ? count : kMostShareThreads;
    pthread_attr_t sized;
    const bool small = threads > 1 && stackBytes != 0 && pthread_attr_init(&sized) == 0;
    const bool stackSet = small && pthread_attr_setstacksize(&sized, stackBytes) == 0;
    int started = 0;
    for (int i = 1; i < threads; i++) {
        ShareThread &thread = shares->threads[i];
        thread.owner = shares;
        thread.share = i;
        thread.started = pthread_create(&thread.thread, stackSet ? &sized : NULL, RunShareThread, &thread) == 0;
        started += thread.started ? 1 : 0;
    }
    if (small)
        pthread_attr_destroy(&sized);
    return started;
}

void FinishShares(ShareThreads *shares)
{
    const int count = shares->count;
    shares->count = 0;
    for (int i = 1; i < count; i++) {
        if (i < kMostShareThreads && shares->threads[i].started)
            (void)pthread_join(shares->threads[i].thread, NULL);
        else
            shares->function(shares->context, i);
    }
}

void RunShares(int count, ShareFunction *function, void *context, size_t stackBytes)
{
    ShareThreads shares;
    (void)StartShares(&shares, count, function, context, stackBytes);
    if (count > 0)
        function(context, 0);
    FinishShares(&shares);
}
