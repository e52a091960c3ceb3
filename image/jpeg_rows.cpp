#include "jpeg_rows.h"

#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace {

// As many as a strip of lines turned into columns holds.
const ULONG kLinesPerRead = kTurnedStripLines;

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
