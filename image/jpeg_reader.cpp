// The JPEG reader: libjpeg (API 62) decodes, and each scanline is converted in
// one pass into its place in a bottom-up 24-bit blue-green-red buffer of the
// picture turned upright as its Exif orientation says. Large baseline
// pictures are decoded in bands on every core (jpeg_bands.cpp); one
// decompressor reads the header and decodes whatever the bands give up.
#include "block_faulting.h"
#include "exif_orientation.h"
#include "jpeg_bands.h"
#include "jpeg_decompressor.h"
#include "jpeg_rows.h"
#include "picture_file.h"
#include "picture_readers.h"

#include "pm_memory.h"

#include <sys/stat.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace {

const size_t kInfoBlockSize = sizeof(BITMAPINFO2); // header and one colour entry

// What the library's callbacks reach through the decompressor's client_data.
struct ReaderSource {
    FILE *stream;
    bool exifSeen;
    int orientation;
};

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
    (void)fseek(((ReaderSource *)cinfo->client_data)->stream, count, SEEK_CUR);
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

// Reads an APP1 marker segment. The first Exif block gives the orientation,
// if it comes before the frame header as Exif places it: the library has
// not yet set the picture's width then.
boolean ReadApp1(j_decompress_ptr cinfo)
{
    ReaderSource *reader = (ReaderSource *)cinfo->client_data;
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
        const int byte = NextByte(cinfo);
        if (byte < 0)
            break;
        segment[read] = (BYTE)byte;
    }
    reader->orientation = ExifOrientation(segment, (size_t)read);
    free(segment);
    return TRUE;
}


// Where the entropy-coded data after the header begins in the file, or -1.
off_t DataStart(j_decompress_ptr cinfo, FILE *stream)
{
    const off_t consumed = ftello(stream);
    if (consumed < 0 || (uint64_t)consumed < cinfo->src->bytes_in_buffer)
        return -1;
    return consumed - (off_t)cinfo->src->bytes_in_buffer;
}

void FillHeader(PBITMAPINFOHEADER2 header, ImageAttributes *attrs, ULONG width, ULONG height,
                ULONG imageSize)
{
    memset(header, 0, kHeader2Size);
    header->cbFix = kHeader2Size;
    header->cx = width;
    header->cy = height;
    header->cPlanes = 1;
    header->cBitCount = 24;
    header->ulCompression = BCA_UNCOMP;
    header->cbImage = imageSize;
    attrs->width = header->cx;
    attrs->height = header->cy;
    attrs->xResolution = 0;
    attrs->yResolution = 0;
    attrs->planes = header->cPlanes;
    attrs->bitCount = header->cBitCount;
}

// The whole library conversation, with its recovery point. The decompression
// object and the error manager live in the caller's frame, so they keep
// defined values across the jump back; the blocks, assigned after setjmp,
// are volatile. No object here has a destructor for the jump to skip.
int DecodeJpeg(struct jpeg_decompress_struct *cinfo, JpegErrorManager *manager,
               BlockFaulting *faulting, ReaderSource *reader, int bands, int *bandsUsed,
               ImageAttributes *attrs, PBYTE *bits, PBITMAPINFOHEADER2 header, PBITMAPINFO2 *info)
{
    PBITMAPINFO2 volatile infoBlock = NULL;
    BYTE *volatile pixels = NULL;
    BYTE *volatile strip = NULL;
    FILE *const stream = reader->stream;
    if (bandsUsed != NULL)
        *bandsUsed = 1;

    if (setjmp(manager->recovery) != 0) {
        FinishFaultingIn(faulting);
        jpeg_destroy_decompress(cinfo);
        free(infoBlock);
        free(strip);
        PmFreeBlock(pixels);
        return 0;
    }

    jpeg_create_decompress(cinfo);
    jpeg_stdio_src(cinfo, stream);
    cinfo->client_data = reader;
    cinfo->src->skip_input_data = SkipBySeeking;
    jpeg_set_marker_processor(cinfo, JPEG_APP0 + 1, ReadApp1);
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
    cinfo->mem->max_memory_to_use = JpegLibraryMemoryFor(cinfo);
    // The library writes blue, green, red itself, grey replicated, straight
    // into the rows; only CMYK goes through ConvertLine.
    const bool direct = cinfo->out_color_space == JCS_RGB || cinfo->out_color_space == JCS_GRAYSCALE;
    if (direct)
        cinfo->out_color_space = JCS_EXT_BGR;

    // The picture as decoded, and upright.
    const ULONG decodedWidth = cinfo->image_width;
    const ULONG decodedHeight = cinfo->image_height;
    const int orientation = reader->orientation == kExifNone ? kExifTopLeft : reader->orientation;
    const bool swapped = OrientationSwapsSides(orientation);
    const ULONG width = swapped ? decodedHeight : decodedWidth;
    const ULONG height = swapped ? decodedWidth : decodedHeight;
    const ULONG stride = BitmapStride(24, 1, width);
    const uint64_t imageSize = (uint64_t)stride * height;
    const bool fits = stride != 0 && imageSize <= 0xFFFFFFFFu;

    // The bands are tried with everything in place that one decompressor
    // would have; if they give up, it starts from the header as if they had
    // never run, and what it prints is all that is printed.
    // A new name rather than assigning to the argument, which longjmp might clobber.
    struct stat file;
    const int bandCount = bands != 0 ? bands
                          : fstat(fileno(stream), &file) == 0
                              ? JpegBandCount(JpegScanLayoutOf(cinfo), (uint64_t)file.st_size, UsableCoreCount())
                              : 1;
    const off_t dataStart = bandCount > 1 && fits ? DataStart(cinfo, stream) : -1;
    if (dataStart >= 0) {
        infoBlock = (PBITMAPINFO2)calloc(1, kInfoBlockSize);
        pixels = infoBlock == NULL ? NULL : (BYTE *)PmAllocateBlock((size_t)imageSize);
        if (pixels != NULL) {
            const JpegRowTarget target = {pixels,
                                          decodedWidth,
                                          decodedHeight,
                                          stride,
                                          direct ? 3 : cinfo->output_components,
                                          direct,
                                          cinfo->output_components == 4 && cinfo->saw_Adobe_marker,
                                          orientation};
            const int used = DecodeJpegBands(cinfo, fileno(stream), dataStart, ftello(stream), bandCount,
                                             target);
            if (used > 0) {
                jpeg_destroy_decompress(cinfo);
                FillHeader(header, attrs, width, height, (ULONG)imageSize);
                memcpy(infoBlock, header, kHeader2Size);
                if (bandsUsed != NULL)
                    *bandsUsed = used;
                *bits = pixels;
                *info = infoBlock;
                return 1;
            }
        }
    }

    // The block is had before the library starts, so that other cores fault
    // its pages in meanwhile; for a progressive file the library decodes the
    // whole file in jpeg_start_decompress. If it cannot be had now, it is
    // asked for again below, after the library has had its say.
    if (pixels == NULL && fits)
        pixels = (BYTE *)PmAllocateBlock((size_t)imageSize);
    StartFaultingIn(faulting, pixels, fits ? (size_t)imageSize : 0);
    (void)jpeg_start_decompress(cinfo);

    const int components = cinfo->output_components;
    // Default scaling is 1/1; anything else would not match the buffer.
    if ((components != 1 && components != 3 && components != 4)
        || cinfo->output_width != cinfo->image_width
        || cinfo->output_height != cinfo->image_height) {
        FinishFaultingIn(faulting);
        jpeg_destroy_decompress(cinfo);
        free(infoBlock);
        PmFreeBlock(pixels);
        return 0;
    }
    const bool invertedCmyk = components == 4 && cinfo->saw_Adobe_marker;

    JSAMPARRAY samples = direct ? NULL
                                : (*cinfo->mem->alloc_sarray)((j_common_ptr)cinfo, JPOOL_IMAGE,
                                                              cinfo->output_width * (JDIMENSION)components, 1);

    if (!fits) {
        jpeg_destroy_decompress(cinfo);
        return 0;
    }

    FillHeader(header, attrs, width, height, (ULONG)imageSize);

    if (infoBlock == NULL)
        infoBlock = (PBITMAPINFO2)calloc(1, kInfoBlockSize);
    if (infoBlock == NULL) {
        FinishFaultingIn(faulting);
        PmFreeBlock(pixels);
        jpeg_destroy_decompress(cinfo);
        return 0;
    }
    memcpy(infoBlock, header, kHeader2Size);

    if (pixels == NULL)
        pixels = (BYTE *)PmAllocateBlock((size_t)imageSize);
    if (pixels == NULL) {
        free(infoBlock);
        jpeg_destroy_decompress(cinfo);
        return 0;
    }

    const JpegRowTarget target = {pixels, decodedWidth, decodedHeight, stride, components,
                                  direct, invertedCmyk, orientation};
    const size_t stripBytes = TurnedStripBytes(target);
    if (stripBytes != 0)
        strip = (BYTE *)malloc(stripBytes);
    if (stripBytes != 0 && strip == NULL) {
        FinishFaultingIn(faulting);
        free(infoBlock);
        PmFreeBlock(pixels);
        jpeg_destroy_decompress(cinfo);
        return 0;
    }
    const ULONG reached = ReadJpegLines(cinfo, target, 0, 0, decodedHeight,
                                        samples == NULL ? NULL : samples[0], strip);
    // Any line not delivered stays zero rather than uninitialised.
    ClearLines(target, reached, decodedHeight);
    free(strip);
    strip = NULL;

    FinishFaultingIn(faulting);
    (void)jpeg_finish_decompress(cinfo);
    jpeg_destroy_decompress(cinfo);
    *bits = pixels;
    *info = infoBlock;
    return 1;
}

} // namespace

int ReadJpegFileInBands(ImageAttributes *attrs, const char *path, PBYTE *bits,
                        PBITMAPINFOHEADER2 header, PBITMAPINFO2 *info, int bands, int *bandsUsed)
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
    ReaderSource reader;
    reader.stream = stream;
    reader.exifSeen = false;
    reader.orientation = kExifNone;
    BlockFaulting faulting;
    memset(&cinfo, 0, sizeof cinfo);
    faulting.started = 0;
    cinfo.err = jpeg_std_error(&manager.pub);
    manager.pub.error_exit = JpegErrorExit;

    const int result = DecodeJpeg(&cinfo, &manager, &faulting, &reader, bands, bandsUsed, attrs, bits,
                                  header, info);
    fclose(stream);
    return result;
}

int ReadJpegFile(ImageAttributes *attrs, const char *path, PBYTE *bits,
                 PBITMAPINFOHEADER2 header, PBITMAPINFO2 *info)
{
    return ReadJpegFileInBands(attrs, path, bits, header, info, 0, NULL);
}
