// The JPEG reader: libjpeg (API 62) decodes, and each scanline is converted in
// one pass into its place in a bottom-up 24-bit blue-green-red buffer of the
// picture turned upright as its Exif orientation says. Large baseline
// pictures are decoded in bands on every core (jpeg_bands.cpp); one
// decompressor reads the header and decodes whatever the bands give up.
#include "block_faulting.h"
#include "exif_orientation.h"
#include "jpeg_bands.h"
#include "jpeg_decompressor.h"
#include "jpeg_file_source.h"
#include "jpeg_rows.h"
#include "picture_file.h"
#include "picture_readers.h"

#include "pm_memory.h"
#include "pm_work_shares.h"

#include <sys/stat.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace {

const size_t kInfoBlockSize = sizeof(BITMAPINFO2); // header and one colour entry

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

// Everything one reading holds, released in one place however the reading
// ends: the faulting threads are waited for before the blocks not handed
// over are freed; the decompressor goes with its member.
struct JpegReading {
    JpegFileSource source;
    PBITMAPINFO2 info;
    BYTE *pixels;
    BYTE *strip;
    JpegDecompressor decompressor;
    BlockFaulting faulting;

    explicit JpegReading(FILE *stream)
        : info(NULL), pixels(NULL), strip(NULL), decompressor(kJpegMessagesPrinted)
    {
        source.stream = stream;
        faulting.started = 0;
    }
    ~JpegReading()
    {
        FinishFaultingIn(&faulting);
        free(strip);
        free(info);
        PmFreeBlock(pixels);
        fclose(source.stream);
    }
    JpegReading(const JpegReading &) = delete;
    JpegReading &operator=(const JpegReading &) = delete;
};

// The picture as decoded, and upright, and its rows.
struct JpegPicture {
    ULONG decodedWidth;
    ULONG decodedHeight;
    int orientation;
    ULONG width;
    ULONG height;
    ULONG stride;
    uint64_t imageSize;
    bool fits; // the rows' size fits in 32 bits
    bool direct; // the library writes blue, green, red itself
};

// Reads the header and sets the decompressor up for it; false for a picture
// refused before the library allocates for it.
bool ReadHeader(JpegReading *reading, JpegPicture *picture)
{
    struct jpeg_decompress_struct *const cinfo = &reading->decompressor.cinfo;
    jpeg_create_decompress(cinfo);
    AttachJpegFileSource(cinfo, &reading->source);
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
            && cinfo->output_components != 4))
        return false;
    cinfo->mem->max_memory_to_use = JpegLibraryMemoryFor(cinfo);
    // The library writes blue, green, red itself, grey replicated, straight
    // into the rows; only CMYK is converted from the library's lines.
    picture->direct = cinfo->out_color_space == JCS_RGB || cinfo->out_color_space == JCS_GRAYSCALE;
    if (picture->direct)
        cinfo->out_color_space = JCS_EXT_BGR;

    picture->decodedWidth = cinfo->image_width;
    picture->decodedHeight = cinfo->image_height;
    picture->orientation =
        reading->source.orientation == kExifNone ? kExifTopLeft : reading->source.orientation;
    const bool swapped = OrientationSwapsSides(picture->orientation);
    picture->width = swapped ? picture->decodedHeight : picture->decodedWidth;
    picture->height = swapped ? picture->decodedWidth : picture->decodedHeight;
    picture->stride = BitmapStride(24, 1, picture->width);
    picture->imageSize = (uint64_t)picture->stride * picture->height;
    picture->fits = picture->stride != 0 && picture->imageSize <= 0xFFFFFFFFu;
    return true;
}

// Fills the header and the info block for the rows.
void DescribeRows(JpegReading *reading, const JpegPicture &picture, ImageAttributes *attrs,
                  PBITMAPINFOHEADER2 header)
{
    FillHeader(header, attrs, picture.width, picture.height, (ULONG)picture.imageSize);
    memcpy(reading->info, header, kHeader2Size);
}

// Tries the bands, with everything in place that one decompressor would
// have; if they give up, it starts from the header as if they had never
// run, and what it prints is all that is printed. Returns the number of
// bands that filled the rows, or 0.
int DecodeInBands(JpegReading *reading, const JpegPicture &picture, int bands)
{
    struct jpeg_decompress_struct *const cinfo = &reading->decompressor.cinfo;
    FILE *const stream = reading->source.stream;
    struct stat file;
    const int count = bands != 0 ? bands
                      : fstat(fileno(stream), &file) == 0
                          ? JpegBandCount(JpegScanLayoutOf(cinfo), (uint64_t)file.st_size, UsableCoreCount())
                          : 1;
    const off_t dataStart = count > 1 && picture.fits ? JpegDataStart(cinfo, stream) : -1;
    if (dataStart < 0)
        return 0;
    reading->info = (PBITMAPINFO2)calloc(1, kInfoBlockSize);
    reading->pixels = reading->info == NULL ? NULL : (BYTE *)PmAllocateBlock((size_t)picture.imageSize);
    if (reading->pixels == NULL)
        return 0;
    const JpegRowTarget target = {reading->pixels,
                                  picture.decodedWidth,
                                  picture.decodedHeight,
                                  picture.stride,
                                  picture.direct ? 3 : cinfo->output_components,
                                  picture.direct,
                                  cinfo->output_components == 4 && cinfo->saw_Adobe_marker,
                                  picture.orientation};
    return DecodeJpegBands(cinfo, fileno(stream), dataStart, ftello(stream), count, target);
}

// Decodes the picture with the one decompressor, into the blocks the bands
// may have left.
bool DecodeWhole(JpegReading *reading, const JpegPicture &picture, ImageAttributes *attrs,
                 PBITMAPINFOHEADER2 header)
{
    struct jpeg_decompress_struct *const cinfo = &reading->decompressor.cinfo;
    // The block is had before the library starts, so that other cores fault
    // its pages in meanwhile; for a progressive file the library decodes the
    // whole file in jpeg_start_decompress. If it cannot be had now, it is
    // asked for again below, after the library has had its say.
    if (reading->pixels == NULL && picture.fits)
        reading->pixels = (BYTE *)PmAllocateBlock((size_t)picture.imageSize);
    StartFaultingIn(&reading->faulting, reading->pixels, picture.fits ? (size_t)picture.imageSize : 0);
    (void)jpeg_start_decompress(cinfo);

    const int components = cinfo->output_components;
    // Default scaling is 1/1; anything else would not match the buffer.
    if ((components != 1 && components != 3 && components != 4)
        || cinfo->output_width != cinfo->image_width
        || cinfo->output_height != cinfo->image_height)
        return false;
    const bool invertedCmyk = components == 4 && cinfo->saw_Adobe_marker;

    JSAMPARRAY samples = picture.direct ? NULL
                                        : (*cinfo->mem->alloc_sarray)((j_common_ptr)cinfo, JPOOL_IMAGE,
                                                                      cinfo->output_width * (JDIMENSION)components, 1);
    if (!picture.fits)
        return false;

    if (reading->info == NULL)
        reading->info = (PBITMAPINFO2)calloc(1, kInfoBlockSize);
    if (reading->info == NULL)
        return false;
    DescribeRows(reading, picture, attrs, header);
    if (reading->pixels == NULL)
        reading->pixels = (BYTE *)PmAllocateBlock((size_t)picture.imageSize);
    if (reading->pixels == NULL)
        return false;

    const JpegRowTarget target = {reading->pixels, picture.decodedWidth, picture.decodedHeight, picture.stride,
                                  components, picture.direct, invertedCmyk, picture.orientation};
    const size_t stripBytes = TurnedStripBytes(target);
    if (stripBytes != 0) {
        reading->strip = (BYTE *)malloc(stripBytes);
        if (reading->strip == NULL)
            return false;
    }
    const ULONG reached = ReadJpegLines(cinfo, target, 0, 0, picture.decodedHeight,
                                        samples == NULL ? NULL : samples[0], reading->strip);
    // Any line not delivered stays zero rather than uninitialised.
    ClearLines(target, reached, picture.decodedHeight);
    FinishFaultingIn(&reading->faulting);
    (void)jpeg_finish_decompress(cinfo);
    return true;
}

// The whole library conversation, with its recovery point, to which every
// step returns from the library's errors. What the steps hold lives in the
// caller's reading, which keeps its values across the jump back and
// releases them; nothing on the way has a destructor for the jump to skip.
bool DecodeJpeg(JpegReading *reading, int bands, int *bandsUsed, ImageAttributes *attrs,
                PBITMAPINFOHEADER2 header)
{
    if (bandsUsed != NULL)
        *bandsUsed = 1;
    if (setjmp(reading->decompressor.errors.recovery) != 0)
        return false;
    JpegPicture picture;
    if (!ReadHeader(reading, &picture))
        return false;
    const int used = DecodeInBands(reading, picture, bands);
    if (used > 0) {
        DescribeRows(reading, picture, attrs, header);
        if (bandsUsed != NULL)
            *bandsUsed = used;
        return true;
    }
    return DecodeWhole(reading, picture, attrs, header);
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
    JpegReading reading(stream);
    if (!DecodeJpeg(&reading, bands, bandsUsed, attrs, header))
        return 0;
    *bits = reading.pixels;
    *info = reading.info;
    reading.pixels = NULL;
    reading.info = NULL;
    return 1;
}

int ReadJpegFile(ImageAttributes *attrs, const char *path, PBYTE *bits,
                 PBITMAPINFOHEADER2 header, PBITMAPINFO2 *info)
{
    return ReadJpegFileInBands(attrs, path, bits, header, info, 0, NULL);
}
