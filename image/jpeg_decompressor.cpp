/*
 * Points the library's error manager at handlers that leave a failed call by longjmp to
 * errors.recovery, which the holder must have set by then because nothing checks it. In silent
 * mode a warning takes the same way out, unless warningsAllowed is set and it is only counted.
 * Destruction works from whatever state the struct was left in.
 */
#include "jpeg_decompressor.h"
#include "jpeg_library_memory.h"

#include <cstring>

namespace {

// Reports the library's message and returns to the recovery point; it never
// returns to the library.
void PrintAndRecover(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    longjmp(((JpegErrors *)cinfo->err)->recovery, 1);
}

void Recover(j_common_ptr cinfo)
{
    longjmp(((JpegErrors *)cinfo->err)->recovery, 1);
}

void SilentMessage(j_common_ptr cinfo, int level)
{
    JpegErrors *errors = (JpegErrors *)cinfo->err;
    // Levels of 0 and above are trace messages; the library passes -1 for a warning.
    if (level >= 0)
        return;
    if (!errors->warningsAllowed)
        longjmp(errors->recovery, 1);
    errors->pub.num_warnings++;
}

void SilentOutput(j_common_ptr) {}

} // namespace

JpegDecompressor::JpegDecompressor(JpegMessages messages)
{
    memset(&cinfo, 0, sizeof cinfo);
    // This can come before jpeg_create_decompress, which clears the struct but keeps err.
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.warningsAllowed = false;
    if (messages == kJpegMessagesPrinted) {
        errors.pub.error_exit = PrintAndRecover;
    } else {
        errors.pub.error_exit = Recover;
        errors.pub.emit_message = SilentMessage;
        errors.pub.output_message = SilentOutput;
    }
}

// Also for an object never created: the library destroys a zeroed one as
// nothing.
JpegDecompressor::~JpegDecompressor()
{
    jpeg_destroy_decompress(&cinfo);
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
