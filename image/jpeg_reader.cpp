// The JPEG reader: libjpeg (API 62) decodes, and each scanline is converted in
// one pass into its place in a bottom-up 24-bit blue-green-red buffer.
#include "jpeg_library_memory.h"
#include "picture_file.h"
#include "picture_readers.h"

#include "pm_memory.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace {

const size_t kInfoBlockSize = sizeof(BITMAPINFO2); // header and one colour entry
const ULONG kLinesPerRead = 16;

struct JpegErrorManager {
    struct jpeg_error_mgr pub; // first, so that cinfo->err reaches the whole record
    jmp_buf recovery;
};

// Reports the library's message on stderr and returns to the reader's
// recovery point; it never returns to the library.
void JpegErrorExit(j_common_ptr cinfo)
{
    JpegErrorManager *manager = (JpegErrorManager *)cinfo->err;
    (*cinfo->err->output_message)(cinfo);
    longjmp(manager->recovery, 1);
}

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
    (void)fseek((FILE *)cinfo->client_data, count, SEEK_CUR);
}

// The memory the library is given: what the frame the header declares needs.
long LibraryMemoryFor(j_decompress_ptr cinfo)
{
    JpegComponentSampling sampling[MAX_COMPONENTS];
    const int count = cinfo->num_components < MAX_COMPONENTS ? cinfo->num_components : MAX_COMPONENTS;
    for (int i = 0; i < count; i++) {
        sampling[i].horizontal = cinfo->comp_info[i].h_samp_factor;
        sampling[i].vertical = cinfo->comp_info[i].v_samp_factor;
    }
    return (long)JpegLibraryMemory(cinfo->image_width, cinfo->image_height, sampling, count);
}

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

// The whole library conversation, with its recovery point. The decompression
// object and the error manager live in the caller's frame, so they keep
// defined values across the jump back; the two blocks, assigned after
// setjmp, are volatile. No object here has a destructor for the jump to skip.
int DecodeJpeg(struct jpeg_decompress_struct *cinfo, JpegErrorManager *manager, FILE *stream,
               ImageAttributes *attrs, PBYTE *bits, PBITMAPINFOHEADER2 header, PBITMAPINFO2 *info)
{
    PBITMAPINFO2 volatile infoBlock = NULL;
    BYTE *volatile pixels = NULL;

    if (setjmp(manager->recovery) != 0) {
        jpeg_destroy_decompress(cinfo);
        free(infoBlock);
        PmFreeBlock(pixels);
        return 0;
    }

    jpeg_create_decompress(cinfo);
    jpeg_stdio_src(cinfo, stream);
    cinfo->client_data = stream;
    cinfo->src->skip_input_data = SkipBySeeking;
    (void)jpeg_read_header(cinfo, TRUE);
    // The size and the component count are refused before
    // jpeg_start_decompress, which for progressive and multi-scan files
    // allocates the coefficients of every component for the whole picture; a
    // header of a few bytes may claim 65500 x 65500. Those buffers are held to
    // what the declared frame needs, which for 4 components with 2-byte
    // coefficients is more than the pixels themselves.
    jpeg_calc_output_dimensions(cinfo);
    if ((uint64_t)cinfo->output_width * cinfo->output_height > kMaxPicturePixels
        || (cinfo->output_components != 1 && cinfo->output_components != 3
            && cinfo->output_components != 4)) {
        jpeg_destroy_decompress(cinfo);
        return 0;
    }
    cinfo->mem->max_memory_to_use = LibraryMemoryFor(cinfo);
    // The library writes blue, green, red itself, grey replicated, straight
    // into the rows; only CMYK goes through ConvertLine.
    const bool direct = cinfo->out_color_space == JCS_RGB || cinfo->out_color_space == JCS_GRAYSCALE;
    if (direct)
        cinfo->out_color_space = JCS_EXT_BGR;
    (void)jpeg_start_decompress(cinfo);

    const int components = cinfo->output_components;
    // Default scaling is 1/1; anything else would not match the buffer.
    if ((components != 1 && components != 3 && components != 4)
        || cinfo->output_width != cinfo->image_width
        || cinfo->output_height != cinfo->image_height) {
        jpeg_destroy_decompress(cinfo);
        return 0;
    }
    const bool invertedCmyk = components == 4 && cinfo->saw_Adobe_marker;

    JSAMPARRAY samples = direct ? NULL
                                : (*cinfo->mem->alloc_sarray)((j_common_ptr)cinfo, JPOOL_IMAGE,
                                                              cinfo->output_width * (JDIMENSION)components, 1);

    const ULONG width = cinfo->image_width;
    const ULONG height = cinfo->image_height;
    const ULONG stride = BitmapStride(24, 1, width);
    const uint64_t imageSize = (uint64_t)stride * height;
    if (stride == 0 || imageSize > 0xFFFFFFFFu) {
        jpeg_destroy_decompress(cinfo);
        return 0;
    }

    memset(header, 0, kHeader2Size);
    header->cbFix = kHeader2Size;
    header->cx = width;
    header->cy = height;
    header->cPlanes = 1;
    header->cBitCount = 24;
    header->ulCompression = BCA_UNCOMP;
    header->cbImage = (ULONG)imageSize;
    attrs->width = header->cx;
    attrs->height = header->cy;
    attrs->xResolution = 0;
    attrs->yResolution = 0;
    attrs->planes = header->cPlanes;
    attrs->bitCount = header->cBitCount;

    infoBlock = (PBITMAPINFO2)calloc(1, kInfoBlockSize);
    if (infoBlock == NULL) {
        jpeg_destroy_decompress(cinfo);
        return 0;
    }
    memcpy(infoBlock, header, kHeader2Size);

    pixels = (BYTE *)PmAllocateBlock((size_t)imageSize);
    if (pixels == NULL) {
        free(infoBlock);
        jpeg_destroy_decompress(cinfo);
        return 0;
    }

    // The library delivers the top line first; it belongs in the last row.
    ULONG row = height;
    const size_t padding = stride - (size_t)width * 3;
    while (cinfo->output_scanline < cinfo->output_height && row > 0) {
        if (!direct) {
            if (jpeg_read_scanlines(cinfo, samples, 1) != 1)
                break; // cannot happen with the stdio source, which never suspends
            row--;
            ConvertLine(pixels + (size_t)row * stride, samples[0], width, components,
                        invertedCmyk, stride);
            continue;
        }
        // Several lines a call, as many as the library has ready.
        JSAMPROW lines[kLinesPerRead];
        const ULONG count = row < kLinesPerRead ? row : kLinesPerRead;
        for (ULONG i = 0; i < count; i++)
            lines[i] = pixels + (size_t)(row - 1 - i) * stride;
        const JDIMENSION got = jpeg_read_scanlines(cinfo, lines, count);
        if (got == 0)
            break;
        for (JDIMENSION i = 0; i < got; i++)
            memset(lines[i] + (size_t)width * 3, 0, padding);
        row -= got;
    }
    // Any line not delivered stays zero rather than uninitialised.
    if (row > 0)
        memset(pixels, 0, (size_t)row * stride);

    (void)jpeg_finish_decompress(cinfo);
    jpeg_destroy_decompress(cinfo);
    *bits = pixels;
    *info = infoBlock;
    return 1;
}

} // namespace

int ReadJpegFile(ImageAttributes *attrs, const char *path, PBYTE *bits,
                 PBITMAPINFOHEADER2 header, PBITMAPINFO2 *info)
{
    attrs->width = 0;
    attrs->height = 0;
    if (path == NULL)
        return 0;
    FILE *stream = OpenPictureFile(path);
    if (stream == NULL)
        return 0;

    struct jpeg_decompress_struct cinfo;
    JpegErrorManager manager;
    memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&manager.pub);
    manager.pub.error_exit = JpegErrorExit;

    const int result = DecodeJpeg(&cinfo, &manager, stream, attrs, bits, header, info);
    fclose(stream);
    return result;
}
