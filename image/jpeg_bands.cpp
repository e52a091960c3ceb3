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
#include "block_faulting.h"
#include "jpeg_library_memory.h"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numeric>

#include <jpeglib.h>
#include <jerror.h>
#include <jpegint.h>

namespace {

// As many as a strip of lines turned into columns holds.
const ULONG kLinesPerRead = kTurnedStripLines;
// A band for every so many pixels at most: each band's decompressor costs
// its thread, its set-up and its row above, which in smaller bands outweigh
// what the band saves.
const uint64_t kPixelsPerBand = 500000;
// Each band's own rows outweigh the row above them that it decodes again.
const ULONG kLeastBandRows = 4;
const int kMostBands = 32;
// What a band's source reads from the file at a time. The library's faster
// entropy decoder runs only while a few kilobytes are buffered, so the more
// a read brings, the more of the data it decodes; the smaller buffer is for
// when the larger cannot be had.
const size_t kSourceBufferSize = (size_t)256 << 10;
const size_t kSmallSourceBufferSize = (size_t)16 << 10;
// Where bands skip to their start, no band smaller than this share of the
// first.
const double kLeastBandShare = 0.02;
const off_t kNone = -1;

BYTE ScaleByInk(unsigned value, unsigned key)
{
    return (BYTE)((value * key + 127) / 255);
}

// Converts one decoded line into a buffer row of blue, green, red pixels
// followed by zero padding up to the stride.
void ConvertLine(BYTE *row, const JSAMPLE *samples, ULONG width, int components,
                 bool invertedCmyk, ULONG stride)
{
    BYTE *out = row;
    if (components == 3) {
        for (ULONG i = 0; i < width; i++, samples += 3) {
            *out++ = samples[2];
            *out++ = samples[1];
            *out++ = samples[0];
        }
    } else if (components == 1) {
        for (ULONG i = 0; i < width; i++) {
            *out++ = samples[i];
            *out++ = samples[i];
            *out++ = samples[i];
        }
    } else {
        // CMYK. Adobe's files store every channel inverted (255 = no ink),
        // which is the form the conversion wants; plain CMYK is turned into it.
        const unsigned flip = invertedCmyk ? 0 : 255;
        for (ULONG i = 0; i < width; i++, samples += 4) {
            const unsigned c = samples[0] ^ flip;
            const unsigned m = samples[1] ^ flip;
            const unsigned y = samples[2] ^ flip;
            const unsigned k = samples[3] ^ flip;
            *out++ = ScaleByInk(y, k);
            *out++ = ScaleByInk(m, k);
            *out++ = ScaleByInk(c, k);
        }
    }
    memset(out, 0, stride - (size_t)(out - row));
}

// The scan's layout in MCUs, as the library lays it out.
struct ScanGeometry {
    ULONG iMcuLines; // lines of one iMCU row
    ULONG iMcuRows;
    uint64_t mcusPerRow; // MCUs of one whole iMCU row
    uint64_t mcus;
};

ScanGeometry GeometryOf(const struct jpeg_decompress_struct *cinfo)
{
    ScanGeometry g;
    g.iMcuLines = (ULONG)cinfo->max_v_samp_factor * DCTSIZE;
    g.iMcuRows = cinfo->total_iMCU_rows;
    if (cinfo->comps_in_scan == 1) {
        // Not interleaved: an MCU is one block, and an iMCU row holds as many
        // block rows as the component's vertical sampling.
        const jpeg_component_info *component = cinfo->cur_comp_info[0];
        g.mcusPerRow = (uint64_t)component->width_in_blocks * component->v_samp_factor;
        g.mcus = (uint64_t)component->width_in_blocks * component->height_in_blocks;
    } else {
        g.mcusPerRow = (cinfo->image_width + (uint64_t)cinfo->max_h_samp_factor * DCTSIZE - 1)
                       / ((uint64_t)cinfo->max_h_samp_factor * DCTSIZE);
        g.mcus = g.mcusPerRow * g.iMcuRows;
    }
    return g;
}

// Reads a file from an offset through a buffer, a byte at a time.
struct FileCursor {
    int fd;
    off_t offset; // of buffer[0]
    size_t held;
    size_t at;
    BYTE buffer[4096];

    int Next()
    {
        if (at == held) {
            offset += (off_t)held;
            const ssize_t got = pread(fd, buffer, sizeof buffer, offset);
            held = got > 0 ? (size_t)got : 0;
            at = 0;
            if (held == 0)
                return -1;
        }
        return buffer[at++];
    }
    off_t Position() const { return offset + (off_t)at; }
    void Skip(off_t count)
    {
        const off_t to = Position() + count;
        offset = to;
        held = at = 0;
    }
};

BYTE *NewReadBuffer(size_t *size)
{
    BYTE *buffer = (BYTE *)malloc(kSourceBufferSize);
    *size = kSourceBufferSize;
    if (buffer == NULL) {
        buffer = (BYTE *)malloc(kSmallSourceBufferSize);
        *size = kSmallSourceBufferSize;
    }
    return buffer;
}

bool IsFrameMarker(int code)
{
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// The file offset of the frame header's height field, found by walking the
// header's marker segments as the library does; kNone unless the walk ends
// with the scan header just before dataStart.
off_t FindFrameHeight(int fd, off_t dataStart)
{
    FileCursor *cursor = new (std::nothrow) FileCursor;
    if (cursor == NULL)
        return kNone;
    cursor->fd = fd;
    cursor->offset = 0;
    cursor->held = cursor->at = 0;
    off_t height = kNone;
    off_t result = kNone;
    if (cursor->Next() == 0xFF && cursor->Next() == 0xD8) {
        for (;;) {
            int code;
            do
                code = cursor->Next();
            while (code >= 0 && code != 0xFF);
            do
                code = cursor->Next();
            while (code == 0xFF);
            if (code < 0 || code == 0xD8 || code == 0xD9 || code == 0)
                break;
            if (code == 0x01 || (code >= 0xD0 && code <= 0xD7))
                continue;
            const int high = cursor->Next();
            const int low = cursor->Next();
            if (low < 0 || high < 0 || (high << 8 | low) < 2)
                break;
            const off_t length = (off_t)(high << 8 | low) - 2;
            if (IsFrameMarker(code)) {
                if (height != kNone)
                    break;
                height = cursor->Position() + 1;
            }
            if (code == 0xDA) {
                if (cursor->Position() + length == dataStart)
                    result = height;
                break;
            }
            cursor->Skip(length);
        }
    }
    delete cursor;
    return result;
}

// Walks the entropy-coded data from dataStart to the marker that ends it.
// For each of the wanted segments (in rising order, never 0) gives the file
// offset just after the restart marker that opens it, and gives where the
// data ends. False unless the first expected markers are all there, numbered
// as the library expects.
bool FindRestarts(int fd, off_t dataStart, uint64_t expected, const uint64_t *wanted, int count,
                  off_t *resumeAt, off_t *dataEnd)
{
    size_t size;
    BYTE *buffer = NewReadBuffer(&size);
    if (buffer == NULL)
        return false;
    uint64_t found = 0;
    int next = 0;
    bool afterFF = false;
    bool ended = false;
    bool wellFormed = true;
    off_t offset = dataStart;
    while (!ended && wellFormed) {
        const ssize_t got = pread(fd, buffer, size, offset);
        if (got <= 0)
            break;
        const BYTE *p = buffer;
        const BYTE *const end = buffer + got;
        while (p < end) {
            if (!afterFF) {
                p = (const BYTE *)memchr(p, 0xFF, (size_t)(end - p));
                if (p == NULL)
                    break;
                p++;
                afterFF = true;
                continue;
            }
            const BYTE code = *p++;
            if (code == 0xFF)
                continue;
            afterFF = false;
            if (code == 0)
                continue;
            if (code < 0xD0 || code > 0xD7) {
                *dataEnd = offset + (p - buffer) - 1;
                ended = true;
                break;
            }
            if (found < expected && code - 0xD0 != (int)(found & 7)) {
                wellFormed = false;
                break;
            }
            found++;
            while (next < count && wanted[next] == found)
                resumeAt[next++] = offset + (p - buffer);
        }
        offset += got;
    }
    free(buffer);
    return ended && wellFormed && found >= expected && next == count;
}

// What the one decompressor's source, the library's stdio source, reads at a
// time. The library's entropy decoder takes its faster path, which passes
// over a bad Huffman code without a warning, only while enough bytes are
// buffered; a band's decoder hands its data to the library in the same
// pieces as the one decompressor does, so that each makes the same choices
// and gives the same warnings.
const off_t kOneDecompressorRead = 4096;

// Where the one decompressor's piece that holds offset ends: after its
// header, its pieces end at firstEnd and every read size beyond.
off_t OneDecompressorPieceEnd(off_t firstEnd, off_t offset)
{
    if (offset < firstEnd)
        return firstEnd;
    return firstEnd + ((offset - firstEnd) / kOneDecompressorRead + 1) * kOneDecompressorRead;
}

// Where a band decoder's source takes its bytes: the file's header up to
// headerEnd, then the file from resumeAt on.
struct BandSource {
    struct jpeg_source_mgr pub; // first, so that cinfo->src reaches the whole record
    int fd;
    off_t position; // of the next byte the file gives
    off_t headerEnd;
    off_t resumeAt;
    off_t pieceEnd; // where the one decompressor's first piece after its header ends
    bool resumed;
    bool started;
    off_t heightAt; // kNone, or where the frame's height is rewritten
    UINT16 height;
    off_t renumberEnd; // restart markers before this offset are renumbered
    int renumberBy;
    bool afterFF;
    JOCTET *buffer;
    size_t bufferSize;
    off_t heldAt; // the file offset of buffer[0]
    size_t held, handed; // bytes read into the buffer, and handed to the library
};

void RewriteBytes(BandSource *source, size_t count)
{
    const off_t from = source->position;
    const off_t to = from + (off_t)count;
    for (int i = 0; i < 2 && source->heightAt != kNone; i++) {
        const off_t at = source->heightAt + i;
        if (at >= from && at < to)
            source->buffer[at - from] = (JOCTET)(i == 0 ? source->height >> 8 : source->height & 0xFF);
    }
    if (source->renumberBy == 0 || !source->resumed || from >= source->renumberEnd)
        return;
    JOCTET *p = source->buffer;
    JOCTET *const end = source->buffer + (to < source->renumberEnd ? count : (size_t)(source->renumberEnd - from));
    while (p < end) {
        if (!source->afterFF) {
            p = (JOCTET *)memchr(p, 0xFF, (size_t)(end - p));
            if (p == NULL)
                break;
            p++;
            source->afterFF = true;
            continue;
        }
        const JOCTET code = *p++;
        if (code == 0xFF)
            continue;
        source->afterFF = false;
        if (code >= 0xD0 && code <= 0xD7)
            p[-1] = (JOCTET)(0xD0 + ((code - 0xD0 - source->renumberBy) & 7));
    }
}

void InitBandSource(j_decompress_ptr) {}

void TermBandSource(j_decompress_ptr) {}

boolean FillBandSource(j_decompress_ptr cinfo)
{
    BandSource *source = (BandSource *)cinfo->src;
    if (source->handed == source->held) {
        if (!source->resumed && source->position >= source->headerEnd) {
            source->position = source->resumeAt + (source->position - source->headerEnd);
            source->resumed = true;
        }
        size_t want = source->bufferSize;
        if (!source->resumed && (off_t)want > source->headerEnd - source->position)
            want = (size_t)(source->headerEnd - source->position);
        const ssize_t got = pread(source->fd, source->buffer, want, source->position);
        if (got <= 0) {
            // As the library's own stdio source does.
            if (!source->started)
                ERREXIT(cinfo, JERR_INPUT_EMPTY);
            WARNMS(cinfo, JWRN_JPEG_EOF);
            source->buffer[0] = (JOCTET)0xFF;
            source->buffer[1] = (JOCTET)JPEG_EOI;
            source->held = source->handed = 0;
            source->pub.next_input_byte = source->buffer;
            source->pub.bytes_in_buffer = 2;
            return TRUE;
        }
        RewriteBytes(source, (size_t)got);
        source->heldAt = source->position;
        source->held = (size_t)got;
        source->handed = 0;
        source->position += (off_t)got;
        source->started = true;
    }
    size_t count = source->held - source->handed;
    if (source->resumed) {
        const off_t at = source->heldAt + (off_t)source->handed;
        const off_t end = OneDecompressorPieceEnd(source->pieceEnd, at);
        if ((off_t)count > end - at)
            count = (size_t)(end - at);
    }
    source->pub.next_input_byte = source->buffer + source->handed;
    source->pub.bytes_in_buffer = count;
    source->handed += count;
    return TRUE;
}

void SkipBandSource(j_decompress_ptr cinfo, long count)
{
    BandSource *source = (BandSource *)cinfo->src;
    if (count <= 0)
        return;
    if ((size_t)count <= source->pub.bytes_in_buffer) {
        source->pub.next_input_byte += count;
        source->pub.bytes_in_buffer -= (size_t)count;
        return;
    }
    source->position = source->heldAt + (off_t)source->handed + (count - (long)source->pub.bytes_in_buffer);
    source->held = source->handed = 0;
    source->pub.bytes_in_buffer = 0;
    source->afterFF = false;
}

// A band decoder's error manager: it prints nothing, and any error, or a
// warning once the header is read, ends the band.
struct SilentErrors {
    struct jpeg_error_mgr pub; // first, so that cinfo->err reaches the whole record
    jmp_buf recovery;
    bool warningsAllowed;
};

void SilentExit(j_common_ptr cinfo)
{
    longjmp(((SilentErrors *)cinfo->err)->recovery, 1);
}

void SilentMessage(j_common_ptr cinfo, int level)
{
    SilentErrors *errors = (SilentErrors *)cinfo->err;
    if (level >= 0)
        return;
    if (!errors->warningsAllowed)
        longjmp(errors->recovery, 1);
    errors->pub.num_warnings++;
}

void SilentOutput(j_common_ptr) {}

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
    // pages kept from them for ten milliseconds and more.
    std::atomic<int> ready;
    int threads; // that the calling thread's band waits for
    std::atomic<bool> begun;
};

// One band: its decoder's data starts at the picture line origin; it skips
// skip lines, reads and drops the lines above keepFrom and keeps the rest up
// to end.
struct BandJob {
    BandPicture *picture;
    ULONG origin;
    ULONG skip;
    ULONG keepFrom;
    ULONG end;
    uint64_t segment; // the restart interval its data starts with
    off_t resumeAt;
    bool last;
    bool opensGate; // the calling thread's band
    bool arrived;
    bool decoded;
    SilentErrors errors;
    BandSource source;
    BYTE *strip; // null where lines stay rows
};

void SetUpSource(j_decompress_ptr cinfo, BandJob *job)
{
    const BandPicture *picture = job->picture;
    BandSource *source = &job->source;
    source->pub.init_source = InitBandSource;
    source->pub.fill_input_buffer = FillBandSource;
    source->pub.skip_input_data = SkipBandSource;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.term_source = TermBandSource;
    source->pub.next_input_byte = NULL;
    source->pub.bytes_in_buffer = 0;
    source->fd = picture->fd;
    source->position = 0;
    source->heldAt = 0;
    source->held = source->handed = 0;
    source->pieceEnd = picture->pieceEnd;
    source->started = false;
    source->afterFF = false;
    if (job->segment == 0) {
        source->headerEnd = source->resumeAt = picture->dataStart;
        source->heightAt = kNone;
        source->renumberBy = 0;
    } else {
        source->headerEnd = picture->dataStart;
        source->resumeAt = job->resumeAt;
        source->heightAt = picture->heightAt;
        source->height = (UINT16)(picture->target.height - job->origin);
        source->renumberBy = (int)(job->segment & 7);
    }
    source->resumed = source->resumeAt == source->headerEnd;
    source->renumberEnd = picture->dataEnd;
    cinfo->src = &source->pub;
}

// Waits for the other bands to be ready to decode, once.
void Arrive(BandJob *job)
{
    if (job->arrived)
        return;
    job->arrived = true;
    BandPicture *picture = job->picture;
    if (job->opensGate) {
        for (int ready = picture->ready.load(); ready < picture->threads; ready = picture->ready.load())
            picture->ready.wait(ready);
        picture->begun.store(true, std::memory_order_release);
        picture->begun.notify_all();
        return;
    }
    picture->ready.fetch_add(1);
    picture->ready.notify_all();
    picture->begun.wait(false, std::memory_order_acquire);
}

bool GiveUp(j_decompress_ptr cinfo, BandJob *job)
{
    Arrive(job);
    jpeg_destroy_decompress(cinfo);
    return false;
}

// One band's library conversation, with its recovery point; the
// decompression object lives in the caller's frame.
bool DecodeBand(struct jpeg_decompress_struct *cinfo, BandJob *job)
{
    BandPicture *picture = job->picture;
    const JpegRowTarget &target = picture->target;
    if (setjmp(job->errors.recovery) != 0)
        return GiveUp(cinfo, job);
    jpeg_create_decompress(cinfo);
    SetUpSource(cinfo, job);
    // The header's warnings are the main decompressor's to print.
    job->errors.warningsAllowed = true;
    (void)jpeg_read_header(cinfo, TRUE);
    job->errors.warningsAllowed = false;
    if (cinfo->image_width != target.width || cinfo->image_height != target.height - job->origin
        || cinfo->num_components != picture->fileComponents || cinfo->progressive_mode
        || cinfo->comps_in_scan != cinfo->num_components)
        return GiveUp(cinfo, job);
    cinfo->mem->max_memory_to_use = JpegLibraryMemoryFor(cinfo);
    cinfo->out_color_space = picture->colorSpace;
    (void)jpeg_start_decompress(cinfo);
    if (cinfo->output_width != target.width || cinfo->output_height != cinfo->image_height
        || cinfo->output_components != target.components)
        return GiveUp(cinfo, job);
    JSAMPARRAY scratch = (*cinfo->mem->alloc_sarray)((j_common_ptr)cinfo, JPOOL_IMAGE,
                                                     cinfo->output_width * (JDIMENSION)target.components, 1);
    Arrive(job);
    if (picture->failed.load(std::memory_order_relaxed))
        return GiveUp(cinfo, job);
    if (job->skip > 0 && jpeg_skip_scanlines(cinfo, job->skip) != job->skip)
        return GiveUp(cinfo, job);
    if (picture->failed.load(std::memory_order_relaxed))
        return GiveUp(cinfo, job);
    if (ReadJpegLines(cinfo, target, job->origin, job->keepFrom, job->end, scratch[0], job->strip)
        != job->end)
        return GiveUp(cinfo, job);
    // Bytes the library skipped at a restart marker whose warning is still to
    // come: it comes with a later marker, which the next band reads without
    // knowing of them, so only one decompressor gives it.
    if (!job->last && cinfo->marker->discarded_bytes != 0)
        return GiveUp(cinfo, job);
    if (job->last)
        (void)jpeg_finish_decompress(cinfo);
    jpeg_destroy_decompress(cinfo);
    return true;
}

void *RunBand(void *argument)
{
    BandJob *job = (BandJob *)argument;
    struct jpeg_decompress_struct cinfo;
    memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&job->errors.pub);
    job->errors.pub.error_exit = SilentExit;
    job->errors.pub.emit_message = SilentMessage;
    job->errors.pub.output_message = SilentOutput;
    job->decoded = DecodeBand(&cinfo, job);
    if (!job->decoded)
        job->picture->failed.store(true, std::memory_order_relaxed);
    return NULL;
}

bool Divides(const struct jpeg_decompress_struct *cinfo)
{
    return !cinfo->progressive_mode && !cinfo->arith_code && cinfo->comps_in_scan == cinfo->num_components
           && cinfo->total_iMCU_rows >= 2;
}

// Restart markers open a whole iMCU row every period rows; 0: never.
uint64_t RestartPeriod(const struct jpeg_decompress_struct *cinfo, const ScanGeometry &g)
{
    const uint64_t interval = cinfo->restart_interval;
    const uint64_t period = interval == 0 ? 0 : interval / std::gcd(interval, g.mcusPerRow);
    return period < g.iMcuRows ? period : 0;
}

// The share of a line's cost that skipping it still takes: the entropy
// decoding, which grows with the bytes a pixel takes in the file, and a
// little for every block. A line decoded costs that, the rest of the
// decoding and the faulting in of its row's fresh pages, about 4.5 ns a
// pixel for a memory file's small pages while the other bands fault theirs.
// Measured with libjpeg-turbo 2.1 on x86-64, in ns a pixel; a photo at
// quality 90 takes about 0.14 bytes a pixel, noise at 95 about 1.2.
double SkipShare(uint64_t fileBytes, const struct jpeg_decompress_struct *cinfo)
{
    const double bytesPerPixel = (double)fileBytes / ((double)cinfo->image_width * cinfo->image_height);
    return (0.66 + 6.9 * bytesPerPixel) / (2.0 + 7.6 * bytesPerPixel + 4.5);
}

// The first iMCU row of each band, and the row count after the last. Where
// bands skip to their start, each skips all that the bands above it decode,
// so the bands shrink down the picture for every band to take as long: with
// a skip share h of a row's cost, band i starts at the share (1 - q^i) / (1 -
// q^n) of the rows, q = 1 - h. Where restart markers let each band start
// near its own rows, the bands are equal.
void LayBands(ULONG rows, int count, double skipShare, bool skipping, ULONG *first)
{
    const double q = 1.0 - skipShare;
    const double all = 1.0 - pow(q, count);
    for (int b = 0; b < count; b++) {
        ULONG row = skipping && all > 0 ? (ULONG)((double)rows * (1.0 - pow(q, b)) / all)
                                        : (ULONG)((uint64_t)b * rows / (uint64_t)count);
        if (b > 0 && row <= first[b - 1])
            row = first[b - 1] + 1;
        if (row > rows - (ULONG)(count - b))
            row = rows - (ULONG)(count - b);
        first[b] = row;
    }
    first[count] = rows;
}

// Lays the bands out over the iMCU rows and finds where each one's data
// starts. False when the restart markers are not what the header promises.
bool PlanBands(const struct jpeg_decompress_struct *cinfo, BandPicture *picture, BandJob **jobs,
               int count)
{
    const ScanGeometry g = GeometryOf(cinfo);
    const uint64_t interval = cinfo->restart_interval;
    const uint64_t period = RestartPeriod(cinfo, g);
    struct stat file;
    const uint64_t fileBytes = fstat(picture->fd, &file) == 0 ? (uint64_t)file.st_size : 0;
    ULONG first[kMostBands + 1];
    LayBands(g.iMcuRows, count, SkipShare(fileBytes, cinfo), period == 0, first);
    bool jumps = false;
    for (int b = 0; b < count; b++) {
        BandJob *job = jobs[b];
        const ULONG above = first[b] == 0 ? 0 : first[b] - 1;
        const ULONG start = period == 0 ? 0 : (ULONG)(above - above % period);
        job->picture = picture;
        job->origin = start * g.iMcuLines;
        job->skip = (above - start) * g.iMcuLines;
        job->keepFrom = first[b] * g.iMcuLines;
        job->last = b == count - 1;
        job->end = job->last ? picture->target.height : first[b + 1] * g.iMcuLines;
        job->segment = period == 0 ? 0 : start * g.mcusPerRow / interval;
        job->resumeAt = kNone;
        job->opensGate = false;
        job->arrived = false;
        jumps = jumps || job->segment != 0;
    }
    picture->heightAt = kNone;
    picture->dataEnd = picture->dataStart;
    if (!jumps)
        return true;
    picture->heightAt = FindFrameHeight(picture->fd, picture->dataStart);
    if (picture->heightAt == kNone) {
        // Skipping lines reaches every band all the same.
        for (int b = 0; b < count; b++) {
            jobs[b]->skip += jobs[b]->origin;
            jobs[b]->origin = 0;
            jobs[b]->segment = 0;
        }
        return true;
    }
    uint64_t wanted[kMostBands];
    off_t resumeAt[kMostBands];
    int jumping = 0;
    for (int b = 0; b < count; b++)
        if (jobs[b]->segment != 0)
            wanted[jumping++] = jobs[b]->segment;
    const uint64_t expected = (g.mcus + interval - 1) / interval - 1;
    if (!FindRestarts(picture->fd, picture->dataStart, expected, wanted, jumping, resumeAt,
                      &picture->dataEnd))
        return false;
    for (int b = 0, j = 0; b < count; b++)
        if (jobs[b]->segment != 0)
            jobs[b]->resumeAt = resumeAt[j++];
    return true;
}

} // namespace

ULONG ReadJpegLines(struct jpeg_decompress_struct *cinfo, const JpegRowTarget &target,
                    ULONG origin, ULONG keepFrom, ULONG end, BYTE *scratch, BYTE *strip)
{
    const bool turned = OrientationSwapsSides(target.orientation);
    const bool mirrored = LinesMirrored(target);
    const size_t lineBytes = (size_t)target.width * 3;
    const size_t rowBytes = turned ? lineBytes : target.stride;
    ULONG line = origin + cinfo->output_scanline;
    while (cinfo->output_scanline < cinfo->output_height && line < end) {
        if (line < keepFrom) {
            JSAMPROW one = scratch;
            if (jpeg_read_scanlines(cinfo, &one, 1) != 1)
                break; // cannot happen with a source that never suspends
            line++;
            continue;
        }
        // Several lines a call where the library writes them itself, as many
        // as it has ready; a strip is filled whole.
        JSAMPROW lines[kLinesPerRead];
        const ULONG want = end - line < kLinesPerRead ? end - line : kLinesPerRead;
        for (ULONG i = 0; i < want; i++)
            lines[i] = turned ? strip + i * lineBytes : UprightRowOf(target, line + i);
        ULONG got = 0;
        do {
            JDIMENSION read;
            if (target.direct) {
                read = jpeg_read_scanlines(cinfo, lines + got, want - got);
            } else {
                JSAMPROW one = scratch;
                read = jpeg_read_scanlines(cinfo, &one, 1);
                if (read == 1)
                    ConvertLine(lines[got], scratch, target.width, target.components, target.invertedCmyk,
                                rowBytes);
            }
            if (read == 0)
                break;
            got += read;
        } while (turned && got < want);
        if (got == 0)
            break;
        if (turned)
            PlaceTurnedLines(target, line, got, strip);
        for (ULONG i = 0; i < got && !turned; i++) {
            if (target.direct)
                memset(lines[i] + lineBytes, 0, target.stride - lineBytes);
            if (mirrored)
                MirrorPixels(lines[i], target.width);
        }
        line += got;
    }
    return line;
}

long JpegLibraryMemoryFor(const struct jpeg_decompress_struct *cinfo)
{
    JpegComponentSampling sampling[MAX_COMPONENTS];
    const int count = cinfo->num_components < MAX_COMPONENTS ? cinfo->num_components : MAX_COMPONENTS;
    for (int i = 0; i < count; i++) {
        sampling[i].horizontal = cinfo->comp_info[i].h_samp_factor;
        sampling[i].vertical = cinfo->comp_info[i].v_samp_factor;
    }
    return (long)JpegLibraryMemory(cinfo->image_width, cinfo->image_height, sampling, count);
}

int JpegBandCount(const struct jpeg_decompress_struct *cinfo, uint64_t fileBytes)
{
    const uint64_t most = (uint64_t)cinfo->image_width * cinfo->image_height / kPixelsPerBand;
    if (!Divides(cinfo) || most < 2)
        return 1;
    const int cores = UsableCoreCount();
    int count = cores < kMostBands ? cores : kMostBands;
    if (RestartPeriod(cinfo, GeometryOf(cinfo)) == 0) {
        // Past the band whose rows come to a few percent of the first's,
        // another band saves less than its overlap costs; and past half the
        // cores, bands that all decode the same data above them and fault in
        // pages of the same memory file slow each other more than they gain
        // (8 bands took 60 ms for a 24 MP photo, 13 took 70).
        const double q = 1.0 - SkipShare(fileBytes, cinfo);
        int useful = 1;
        for (double left = q; useful < (count + 1) / 2 && left > kLeastBandShare; left *= q)
            useful++;
        count = useful;
    }
    if ((uint64_t)count > most)
        count = (int)most;
    const ULONG rows = cinfo->total_iMCU_rows / kLeastBandRows;
    if ((ULONG)count > rows)
        count = rows > 1 ? (int)rows : 1;
    return count;
}

int DecodeJpegBands(const struct jpeg_decompress_struct *cinfo, int fd, off_t dataStart, off_t readEnd,
                    int bands, const JpegRowTarget &target)
{
    if (!Divides(cinfo))
        return 0;
    int count = bands < kMostBands ? bands : kMostBands;
    if ((ULONG)count > cinfo->total_iMCU_rows)
        count = (int)cinfo->total_iMCU_rows;
    if (count < 2)
        return 0;

    BandPicture picture;
    picture.fd = fd;
    picture.dataStart = dataStart;
    picture.pieceEnd = readEnd;
    picture.colorSpace = cinfo->out_color_space;
    picture.fileComponents = cinfo->num_components;
    picture.target = target;
    picture.failed.store(false);
    picture.begun.store(false);
    picture.ready.store(0);
    picture.threads = 0;

    BandJob *jobs[kMostBands] = {};
    bool planned = true;
    const size_t stripBytes = TurnedStripBytes(target);
    for (int b = 0; b < count && planned; b++) {
        jobs[b] = new (std::nothrow) BandJob;
        if (jobs[b] != NULL) {
            jobs[b]->source.buffer = NewReadBuffer(&jobs[b]->source.bufferSize);
            jobs[b]->strip = stripBytes == 0 ? NULL : (BYTE *)malloc(stripBytes);
        }
        planned = jobs[b] != NULL && jobs[b]->source.buffer != NULL
                  && (stripBytes == 0 || jobs[b]->strip != NULL);
    }
    planned = planned && PlanBands(cinfo, &picture, jobs, count);

    bool decoded = planned;
    if (planned) {
        // The first band is the calling thread's; a band whose thread cannot
        // be had is decoded there too, after the others have been started.
        pthread_t threads[kMostBands];
        bool started[kMostBands] = {};
        for (int b = 1; b < count; b++)
            started[b] = pthread_create(&threads[b], NULL, RunBand, jobs[b]) == 0;
        for (int b = 1; b < count; b++)
            picture.threads += started[b] ? 1 : 0;
        jobs[0]->opensGate = true;
        RunBand(jobs[0]);
        for (int b = 1; b < count; b++) {
            if (started[b])
                (void)pthread_join(threads[b], NULL);
            else
                RunBand(jobs[b]);
        }
        for (int b = 0; b < count; b++)
            decoded = decoded && jobs[b]->decoded;
    }
    for (int b = 0; b < count; b++) {
        if (jobs[b] != NULL) {
            free(jobs[b]->source.buffer);
            free(jobs[b]->strip);
        }
        delete jobs[b];
    }
    return decoded ? count : 0;
}
