#include "jpeg_file_source.h"
#include "exif_orientation.h"

#include <cstdlib>
#include <cstring>

#include <jerror.h>

namespace {

// Skips a marker's data by seeking past what is left of it instead of the
// library's way of reading it: a segment whose length points past the end of
// the file would have the library read, and take a made-up end marker from,
// the empty end of the file two bytes at a time, up to 32767 times.
void SkipBySeeking(j_decompress_ptr cinfo, long count)
{
    struct jpeg_source_mgr *source = cinfo->src;
    if (count <= 0)
        return;
    if ((size_t)count <= source->bytes_in_buffer) {
        source->next_input_byte += count;
        source->bytes_in_buffer -= (size_t)count;
        return;
    }
    count -= (long)source->bytes_in_buffer;
    source->next_input_byte += source->bytes_in_buffer;
    source->bytes_in_buffer = 0;
    // Past the end, the next read finds nothing and the library ends the
    // data as it always does.
    (void)fseek(((JpegFileSource *)cinfo->client_data)->stream, count, SEEK_CUR);
}

// The next byte of the file, or -1 where the source has none to give.
int NextByte(j_decompress_ptr cinfo)
{
    struct jpeg_source_mgr *source = cinfo->src;
    if (source->bytes_in_buffer == 0 && !(*source->fill_input_buffer)(cinfo))
        return -1;
    if (source->bytes_in_buffer == 0)
        return -1;
    source->bytes_in_buffer--;
    return *source->next_input_byte++;
}

// Refills the empty source; true where the file has ended and the source
// has made up an end marker, with its warning, as it will at every refill
// from then on.
bool RefillFindsEnd(j_decompress_ptr cinfo)
{
    const long warnings = cinfo->err->num_warnings;
    return (*cinfo->src->fill_input_buffer)(cinfo) && cinfo->err->num_warnings != warnings
           && cinfo->err->msg_code == JWRN_JPEG_EOF && cinfo->src->bytes_in_buffer == 2;
}

// Takes count bytes from a source that has just made up an end marker, as
// the refills would give them, without reading the empty end of the file two
// bytes at a time. Their warnings are counted as the library counts those
// after the first, which it does not print.
void TakeMadeUpEnd(j_decompress_ptr cinfo, BYTE *into, long count)
{
    struct jpeg_source_mgr *source = cinfo->src;
    const JOCTET *const marker = source->next_input_byte;
    long taken = 0;
    for (; count - taken > 2; taken += 2) {
        into[taken] = 0xFF;
        into[taken + 1] = JPEG_EOI;
    }
    cinfo->err->num_warnings += (count - 1) / 2;
    const long last = count - taken;
    into[taken] = 0xFF;
    if (last == 2)
        into[taken + 1] = JPEG_EOI;
    source->next_input_byte = marker + last;
    source->bytes_in_buffer = (size_t)(2 - last);
}

// Reads an APP1 marker segment. The first Exif block gives the orientation,
// if it comes before the frame header as Exif places it: the library has
// not yet set the picture's width then.
boolean ReadApp1(j_decompress_ptr cinfo)
{
    JpegFileSource *reader = (JpegFileSource *)cinfo->client_data;
    const int high = NextByte(cinfo);
    const int low = NextByte(cinfo);
    if (high < 0 || low < 0)
        return TRUE;
    const long length = (long)(high << 8 | low) - 2;
    long read = 0;
    BYTE identifier[6];
    if (!reader->exifSeen && cinfo->image_width == 0) {
        for (; read < length && read < (long)sizeof identifier; read++) {
            const int byte = NextByte(cinfo);
            if (byte < 0)
                return TRUE;
            identifier[read] = (BYTE)byte;
        }
    }
    BYTE *segment = NULL;
    if (read == (long)sizeof identifier && memcmp(identifier, "Exif\0\0", sizeof identifier) == 0) {
        reader->exifSeen = true;
        segment = (BYTE *)malloc((size_t)length);
    }
    if (segment == NULL) {
        (*cinfo->src->skip_input_data)(cinfo, length - read);
        return TRUE;
    }
    memcpy(segment, identifier, sizeof identifier);
    for (; read < length; read++) {
        if (cinfo->src->bytes_in_buffer == 0 && RefillFindsEnd(cinfo)) {
            TakeMadeUpEnd(cinfo, segment + read, length - read);
            read = length;
            break;
        }
        const int byte = NextByte(cinfo);
        if (byte < 0)
            break;
        segment[read] = (BYTE)byte;
    }
    reader->orientation = ExifOrientation(segment, (size_t)read);
    free(segment);
    return TRUE;
}

} // namespace

void AttachJpegFileSource(j_decompress_ptr cinfo, JpegFileSource *source)
{
    source->exifSeen = false;
    source->orientation = kExifNone;
    jpeg_stdio_src(cinfo, source->stream);
    cinfo->client_data = source;
    cinfo->src->skip_input_data = SkipBySeeking;
    jpeg_set_marker_processor(cinfo, JPEG_APP0 + 1, ReadApp1);
}

off_t JpegDataStart(j_decompress_ptr cinfo, FILE *stream)
{
    const off_t consumed = ftello(stream);
    if (consumed < 0 || (uint64_t)consumed < cinfo->src->bytes_in_buffer)
        return -1;
    return consumed - (off_t)cinfo->src->bytes_in_buffer;
}
