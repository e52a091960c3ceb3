// Banded decoding. Each band's decompressor reads the same file through a
// source of its own and starts one iMCU row above its band, so that the
// upsampling of its first line has the rows it would have in one pass; that
// row is decoded again and dropped. Where restart markers fall at the start
// of an iMCU row, a decompressor is fed the header (with the frame's height
// cut to what lies below) and then the data from that marker on, its restart
// numbers counted from 0; elsewhere it skips lines, which still decodes every
// entropy-coded block above. The last band reads on to the end of the file,
// as one decompressor would. A band that meets any warning or error gives
// the bands up, and the caller's one decompressor decodes instead.
#include "jpeg_bands.h"
#include "jpeg_band_source.h"
#include "jpeg_decompressor.h"
#include "jpeg_markers.h"
#include "jpeg_rows.h"

#include "pm_work_shares.h"

#include <pthread.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <latch>
#include <new>

#include <jpegint.h>

namespace {

// What every band shares.
struct BandPicture {
    int fd;
    off_t dataStart;
    off_t pieceEnd;
    off_t heightAt;
    off_t dataEnd;
    J_COLOR_SPACE colorSpace;
    int fileComponents;
    JpegRowTarget target;
    std::atomic<bool> failed;
    // The bands decode once every one has made its thread and its
    // decompressor: making a thread and the library's larger allocations
    // wait for the address space's lock, which bands already faulting in
    // pages would keep from them.
    std::latch ready;

    explicit BandPicture(int bands) : failed(false), ready(bands) {}
};

struct BandJob {
    BandPicture *picture;
    JpegBandLines lines;
    JpegBandReads reads;
    bool arrived;
    bool decoded;
    JpegBandSource source;
    BYTE *strip; // null where lines stay rows

    BandJob() : arrived(false), decoded(false), strip(NULL) { source.buffer = NULL; }
    ~BandJob()
    {
        free(source.buffer);
        free(strip);
    }
    BandJob(const BandJob &) = delete;
    BandJob &operator=(const BandJob &) = delete;
};

struct BandJobs {
    BandJob *job[kMostJpegBands] = {};

    ~BandJobs()
    {
        for (BandJob *one : job)
            delete one;
    }
};

// Waits, once, for every band to be ready to decode.
void Arrive(BandJob *job)
{
    if (job->arrived)
        return;
    job->arrived = true;
    job->picture->ready.arrive_and_wait();
}

bool GiveUp(BandJob *job)
{
    Arrive(job);
    return false;
}

// One band's library conversation, with its recovery point.
bool DecodeBand(JpegDecompressor *decompressor, BandJob *job)
{
    struct jpeg_decompress_struct *const cinfo = &decompressor->cinfo;
    BandPicture *const picture = job->picture;
    const JpegRowTarget &target = picture->target;
    const JpegBandLines &lines = job->lines;
    if (setjmp(decompressor->errors.recovery) != 0)
        return GiveUp(job);
    jpeg_create_decompress(cinfo);
    AttachJpegBandSource(cinfo, &job->source, job->reads);
    // The header's warnings are the main decompressor's to print.
    decompressor->errors.warningsAllowed = true;
    (void)jpeg_read_header(cinfo, TRUE);
    decompressor->errors.warningsAllowed = false;
    if (cinfo->image_width != target.width || cinfo->image_height != target.height - lines.origin
        || cinfo->num_components != picture->fileComponents || cinfo->progressive_mode
        || cinfo->comps_in_scan != cinfo->num_components)
        return GiveUp(job);
    cinfo->mem->max_memory_to_use = JpegLibraryMemoryFor(cinfo);
    cinfo->out_color_space = picture->colorSpace;
    (void)jpeg_start_decompress(cinfo);
    if (cinfo->output_width != target.width || cinfo->output_height != cinfo->image_height
        || cinfo->output_components != target.components)
        return GiveUp(job);
    JSAMPARRAY scratch = (*cinfo->mem->alloc_sarray)((j_common_ptr)cinfo, JPOOL_IMAGE,
                                                     cinfo->output_width * (JDIMENSION)target.components, 1);
    Arrive(job);
    if (picture->failed.load(std::memory_order_relaxed))
        return GiveUp(job);
    if (lines.skip > 0 && jpeg_skip_scanlines(cinfo, lines.skip) != lines.skip)
        return GiveUp(job);
    if (picture->failed.load(std::memory_order_relaxed))
        return GiveUp(job);
    if (ReadJpegLines(cinfo, target, lines.origin, lines.keepFrom, lines.end, scratch[0], job->strip)
        != lines.end)
        return GiveUp(job);
    // Bytes the library skipped at a restart marker whose warning is still to
    // come: it comes with a later marker, which the next band reads without
    // knowing of them, so only one decompressor gives it.
    if (!lines.last && cinfo->marker->discarded_bytes != 0)
        return GiveUp(job);
    if (lines.last)
        (void)jpeg_finish_decompress(cinfo);
    return true;
}

void *RunBand(void *argument)
{
    BandJob *job = (BandJob *)argument;
    {
        JpegDecompressor decompressor(kJpegMessagesSilent);
        job->decoded = DecodeBand(&decompressor, job);
    }
    if (!job->decoded)
        job->picture->failed.store(true, std::memory_order_relaxed);
    return NULL;
}

struct BandShares {
    BandPicture *picture;
    BandJob *const *jobs;
    pthread_t caller;
};

void RunBandShare(void *context, int band)
{
    const BandShares *shares = (const BandShares *)context;
    BandJob *job = shares->jobs[band];
    // A band whose thread could not be had runs on the calling thread after
    // the first; the others did not wait for it.
    if (band != 0 && pthread_equal(pthread_self(), shares->caller))
        job->arrived = true;
    RunBand(job);
}

// The library decodes from its own memory pool and needs little stack: a
// thread's default stack of megabytes only costs its start.
const size_t kBandStack = size_t(256) << 10;

// Runs every band, the first on the calling thread and the others on threads
// of their own.
void RunBands(BandPicture *picture, BandJob *const *jobs, int count)
{
    BandShares context = {picture, jobs, pthread_self()};
    ShareThreads shares;
    const int started = StartShares(&shares, count, RunBandShare, &context, kBandStack);
    picture->ready.count_down(count - 1 - started);
    RunBandShare(&context, 0);
    FinishShares(&shares);
}

// Which bytes of the file each band reads: every band starts with the
// header; one whose data starts at a restart marker then reads from there,
// with the frame's height and the restart numbers made those of the rows
// below.
void SetReads(const BandPicture *picture, BandJob *job, off_t resumeAt)
{
    JpegBandReads *reads = &job->reads;
    const bool resumes = job->lines.segment != 0;
    reads->fd = picture->fd;
    reads->headerEnd = picture->dataStart;
    reads->resumeAt = resumes ? resumeAt : picture->dataStart;
    reads->pieceEnd = picture->pieceEnd;
    reads->heightAt = resumes ? picture->heightAt : kNoOffset;
    reads->height = resumes ? (UINT16)(picture->target.height - job->lines.origin) : 0;
    reads->renumberBy = resumes ? (int)(job->lines.segment & 7) : 0;
    reads->renumberEnd = picture->dataEnd;
}

// Lays the bands out over the iMCU rows and finds where each one's data
// starts. False when the restart markers are not what the header promises.
bool PlanBands(const JpegScanLayout &layout, uint64_t fileBytes, BandPicture *picture, BandJob *const *jobs,
               int count)
{
    JpegBandLines lines[kMostJpegBands];
    PlanJpegBands(layout, fileBytes, count, lines);
    picture->heightAt = kNoOffset;
    picture->dataEnd = picture->dataStart;
    if (JpegBandsResume(lines, count)) {
        picture->heightAt = FindFrameHeight(picture->fd, picture->dataStart);
        if (picture->heightAt == kNoOffset)
            StartJpegBandsAtTop(lines, count);
    }
    uint64_t wanted[kMostJpegBands];
    off_t found[kMostJpegBands];
    int resuming = 0;
    for (int b = 0; b < count; b++)
        if (lines[b].segment != 0)
            wanted[resuming++] = lines[b].segment;
    if (resuming > 0
        && !FindRestarts(picture->fd, picture->dataStart, JpegRestartsExpected(layout), wanted, resuming,
                         found, &picture->dataEnd))
        return false;
    for (int b = 0, r = 0; b < count; b++) {
        jobs[b]->picture = picture;
        jobs[b]->lines = lines[b];
        SetReads(picture, jobs[b], lines[b].segment != 0 ? found[r++] : kNoOffset);
    }
    return true;
}

// A job for each band, with its buffers; false when memory runs out. A band
// reads no more at a time than the file holds.
bool MakeJobs(BandJobs *jobs, int count, uint64_t fileBytes, size_t stripBytes)
{
    for (int b = 0; b < count; b++) {
        BandJob *job = new (std::nothrow) BandJob;
        jobs->job[b] = job;
        if (job == NULL)
            return false;
        job->source.buffer = NewJpegReadBuffer(fileBytes, &job->source.bufferSize);
        job->strip = stripBytes == 0 ? NULL : (BYTE *)malloc(stripBytes);
        if (job->source.buffer == NULL || (stripBytes != 0 && job->strip == NULL))
            return false;
    }
    return true;
}

} // namespace

JpegScanLayout JpegScanLayoutOf(const struct jpeg_decompress_struct *cinfo)
{
    JpegScanLayout layout;
    layout.width = cinfo->image_width;
    layout.height = cinfo->image_height;
    layout.iMcuLines = (ULONG)cinfo->max_v_samp_factor * DCTSIZE;
    layout.iMcuRows = cinfo->total_iMCU_rows;
    if (cinfo->comps_in_scan == 1) {
        // Not interleaved: an MCU is one block, and an iMCU row holds as many
        // block rows as the component's vertical sampling.
        const jpeg_component_info *component = cinfo->cur_comp_info[0];
        layout.mcusPerRow = (uint64_t)component->width_in_blocks * component->v_samp_factor;
        layout.mcus = (uint64_t)component->width_in_blocks * component->height_in_blocks;
    } else {
        layout.mcusPerRow = (cinfo->image_width + (uint64_t)cinfo->max_h_samp_factor * DCTSIZE - 1)
                            / ((uint64_t)cinfo->max_h_samp_factor * DCTSIZE);
        layout.mcus = layout.mcusPerRow * layout.iMcuRows;
    }
    layout.restartInterval = cinfo->restart_interval;
    layout.progressive = cinfo->progressive_mode;
    layout.arithmetic = cinfo->arith_code;
    layout.allComponentsInScan = cinfo->comps_in_scan == cinfo->num_components;
    return layout;
}

int DecodeJpegBands(const struct jpeg_decompress_struct *cinfo, int fd, off_t dataStart, off_t readEnd,
                    int bands, const JpegRowTarget &target)
{
    const JpegScanLayout layout = JpegScanLayoutOf(cinfo);
    const int count = JpegBandsFor(layout, bands);
    if (count == 0)
        return 0;
    BandPicture picture(count);
    picture.fd = fd;
    picture.dataStart = dataStart;
    picture.pieceEnd = readEnd;
    picture.colorSpace = cinfo->out_color_space;
    picture.fileComponents = cinfo->num_components;
    picture.target = target;
    struct stat file;
    const uint64_t fileBytes = fstat(fd, &file) == 0 ? (uint64_t)file.st_size : 0;
    BandJobs jobs;
    if (!MakeJobs(&jobs, count, fileBytes, TurnedStripBytes(target))
        || !PlanBands(layout, fileBytes, &picture, jobs.job, count))
        return 0;
    RunBands(&picture, jobs.job, count);
    for (int b = 0; b < count; b++)
        if (!jobs.job[b]->decoded)
            return 0;
    return count;
}
