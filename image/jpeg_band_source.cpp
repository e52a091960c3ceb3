#include "jpeg_band_source.h"
#include "jpeg_markers.h"

#include <unistd.h>

#include <jerror.h>

namespace {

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

// Rewrites the frame's height and renumbers the restart markers in the
// count bytes just read from source->position.
void RewriteBytes(JpegBandSource *source, size_t count)
{
    const JpegBandReads &reads = source->reads;
    const off_t from = source->position;
    const off_t to = from + (off_t)count;
    for (int i = 0; i < 2 && reads.heightAt != kNoOffset; i++) {
        const off_t at = reads.heightAt + i;
        if (at >= from && at < to)
            source->buffer[at - from] = (JOCTET)(i == 0 ? reads.height >> 8 : reads.height & 0xFF);
    }
    if (reads.renumberBy == 0 || !source->resumed || from >= reads.renumberEnd)
        return;
    JOCTET *const end = source->buffer + (to < reads.renumberEnd ? count : (size_t)(reads.renumberEnd - from));
    WalkJpegMarkers(source->buffer, end, &source->afterFF, [&](BYTE code, BYTE *after) {
        if (IsRestartMarker(code))
            after[-1] = (JOCTET)(0xD0 + ((code - 0xD0 - reads.renumberBy) & 7));
        return true;
    });
}

void InitBandSource(j_decompress_ptr) {}

void TermBandSource(j_decompress_ptr) {}

boolean FillBandSource(j_decompress_ptr cinfo)
{
    JpegBandSource *source = (JpegBandSource *)cinfo->src;
    const JpegBandReads &reads = source->reads;
    if (source->handed == source->held) {
        if (!source->resumed && source->position >= reads.headerEnd) {
            source->position = reads.resumeAt + (source->position - reads.headerEnd);
            source->resumed = true;
        }
        size_t want = source->bufferSize;
        if (!source->resumed && (off_t)want > reads.headerEnd - source->position)
            want = (size_t)(reads.headerEnd - source->position);
        const ssize_t got = pread(reads.fd, source->buffer, want, source->position);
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
        const off_t end = OneDecompressorPieceEnd(reads.pieceEnd, at);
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
    JpegBandSource *source = (JpegBandSource *)cinfo->src;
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

} // namespace

void AttachJpegBandSource(j_decompress_ptr cinfo, JpegBandSource *source, const JpegBandReads &reads)
{
    source->pub.init_source = InitBandSource;
    source->pub.fill_input_buffer = FillBandSource;
    source->pub.skip_input_data = SkipBandSource;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.term_source = TermBandSource;
    source->pub.next_input_byte = NULL;
    source->pub.bytes_in_buffer = 0;
    source->reads = reads;
    source->position = 0;
    source->heldAt = 0;
    source->held = source->handed = 0;
    source->started = false;
    source->afterFF = false;
    source->resumed = reads.resumeAt == reads.headerEnd;
    cinfo->src = &source->pub;
}
