// JPEG files for the reader tests, written at run time through libjpeg's
// compression interface, and a reader for the PNM files that djpeg writes.
#ifndef TESTS_IMAGE_JPEG_FIXTURES_H
#define TESTS_IMAGE_JPEG_FIXTURES_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>

namespace pelmark_test {

struct JpegFixture {
    JDIMENSION width = 8;
    JDIMENSION height = 8;
    int components = 3;
    J_COLOR_SPACE inputSpace = JCS_RGB;
    J_COLOR_SPACE fileSpace = JCS_UNKNOWN; // JCS_UNKNOWN: the library's default for the input
    bool setFileSpace = false;
    bool adobeMarker = true; // only matters where the library would write one
    bool progressive = false;
    bool arithmetic = false;
    unsigned restartInterval = 0; // MCUs from one restart marker to the next; 0: none
    int restartRows = 0; // or MCU rows, where restartInterval is 0
    int quality = 90;
    UINT8 densityUnit = 0;
    UINT16 xDensity = 1;
    UINT16 yDensity = 1;
    // Horizontal and vertical sampling factors by component; empty: the
    // library's defaults.
    std::vector<std::pair<int, int>> sampling;
    std::vector<uint8_t> samples; // top row first, components interleaved

    // Writes the file; returns false when it cannot be created.
    bool Write(const std::string &path) const
    {
        FILE *f = fopen(path.c_str(), "wb");
        if (f == nullptr)
            return false;
        struct jpeg_compress_struct cinfo;
        struct jpeg_error_mgr jerr;
        cinfo.err = jpeg_std_error(&jerr);
        jpeg_create_compress(&cinfo);
        jpeg_stdio_dest(&cinfo, f);
        cinfo.image_width = width;
        cinfo.image_height = height;
        cinfo.input_components = components;
        cinfo.in_color_space = inputSpace;
        jpeg_set_defaults(&cinfo);
        if (setFileSpace)
            jpeg_set_colorspace(&cinfo, fileSpace);
        jpeg_set_quality(&cinfo, quality, TRUE);
        if (!adobeMarker)
            cinfo.write_Adobe_marker = FALSE;
        for (size_t i = 0; i < sampling.size() && i < (size_t)cinfo.num_components; i++) {
            cinfo.comp_info[i].h_samp_factor = sampling[i].first;
            cinfo.comp_info[i].v_samp_factor = sampling[i].second;
        }
        if (progressive)
            jpeg_simple_progression(&cinfo);
        cinfo.arith_code = arithmetic;
        cinfo.restart_interval = restartInterval;
        cinfo.restart_in_rows = restartRows;
        cinfo.density_unit = densityUnit;
        cinfo.X_density = xDensity;
        cinfo.Y_density = yDensity;
        jpeg_start_compress(&cinfo, TRUE);
        const size_t rowSize = (size_t)width * components;
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW row = const_cast<JSAMPLE *>(samples.data() + cinfo.next_scanline * rowSize);
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        fclose(f);
        return true;
    }
};

// A fixture of that size for input samples of that many components: grey,
// RGB or CMYK; its samples are still to be given.
inline JpegFixture SizedFixture(JDIMENSION width, JDIMENSION height, int components)
{
    JpegFixture f;
    f.width = width;
    f.height = height;
    f.components = components;
    f.inputSpace = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    return f;
}

// A smooth but varied picture: every sample differs from its neighbours.
inline std::vector<uint8_t> Gradient(JDIMENSION width, JDIMENSION height, int components)
{
    std::vector<uint8_t> v((size_t)width * height * components);
    for (JDIMENSION y = 0; y < height; y++)
        for (JDIMENSION x = 0; x < width; x++)
            for (int c = 0; c < components; c++)
                v[((size_t)y * width + x) * components + c] =
                    (uint8_t)((x * 255 / (width > 1 ? width - 1 : 1) + y * 37 + c * 80) % 256);
    return v;
}

inline std::vector<uint8_t> Uniform(JDIMENSION width, JDIMENSION height,
                                    const std::vector<uint8_t> &pixel)
{
    std::vector<uint8_t> v;
    for (size_t i = 0; i < (size_t)width * height; i++)
        v.insert(v.end(), pixel.begin(), pixel.end());
    return v;
}

// The position of the frame header's marker byte pair (SOF0 or SOF2), or
// npos when there is none.
inline size_t FindFrameHeader(const std::vector<uint8_t> &bytes)
{
    for (size_t i = 0; i + 9 < bytes.size(); i++)
        if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2))
            return i;
    return std::string::npos;
}

// One entry of an Exif image directory; a SHORT value sits in the first two
// bytes of the value field, as TIFF places it.
struct ExifEntry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value;
};

const uint16_t kExifShort = 3;
const uint16_t kExifOrientationTag = 0x0112;

// The data of an APP1 Exif segment: the identifier, a TIFF header in either
// byte order and the first image directory at directoryOffset (from the
// TIFF header's start, 8 right after it), followed by a zero next-directory
// offset.
inline std::vector<uint8_t> ExifSegment(bool bigEndian, const std::vector<ExifEntry> &entries,
                                        uint32_t directoryOffset = 8)
{
    std::vector<uint8_t> b = {'E', 'x', 'i', 'f', 0, 0};
    auto put16 = [&](uint32_t v) {
        if (bigEndian) {
            b.push_back((uint8_t)(v >> 8));
            b.push_back((uint8_t)v);
        } else {
            b.push_back((uint8_t)v);
            b.push_back((uint8_t)(v >> 8));
        }
    };
    auto put32 = [&](uint32_t v) {
        if (bigEndian) {
            put16(v >> 16);
            put16(v & 0xFFFF);
        } else {
            put16(v & 0xFFFF);
            put16(v >> 16);
        }
    };
    b.push_back(bigEndian ? 'M' : 'I');
    b.push_back(bigEndian ? 'M' : 'I');
    put16(42);
    put32(directoryOffset);
    while (b.size() < 6 + (size_t)directoryOffset)
        b.push_back(0);
    put16((uint32_t)entries.size());
    for (const ExifEntry &e : entries) {
        put16(e.tag);
        put16(e.type);
        put32(e.count);
        if (e.type == kExifShort && e.count == 1) {
            put16(e.value);
            put16(0);
        } else {
            put32(e.value);
        }
    }
    put32(0);
    return b;
}

// An Exif segment whose directory gives the orientation among other tags.
inline std::vector<uint8_t> OrientationSegment(uint16_t orientation, bool bigEndian)
{
    return ExifSegment(bigEndian, {{0x010F, 2, 4, 0x006C6550}, // "Pel", inline
                                   {kExifOrientationTag, kExifShort, 1, orientation},
                                   {0x0131, 2, 4, 0x00786950}});
}

// The file with a marker segment of that code and data inserted at offset at.
inline std::vector<uint8_t> WithSegment(std::vector<uint8_t> bytes, size_t at, uint8_t code,
                                        const std::vector<uint8_t> &data)
{
    const size_t length = data.size() + 2;
    std::vector<uint8_t> segment = {0xFF, code, (uint8_t)(length >> 8), (uint8_t)length};
    segment.insert(segment.end(), data.begin(), data.end());
    bytes.insert(bytes.begin() + (long)at, segment.begin(), segment.end());
    return bytes;
}

// Offsets for a segment: after the JFIF segment that libjpeg writes first
// (right after the start-of-image marker, at 2), and after the frame header.
inline size_t AfterJfif(const std::vector<uint8_t> &bytes)
{
    return 4 + ((size_t)bytes[4] << 8 | bytes[5]);
}

inline size_t AfterFrameHeader(const std::vector<uint8_t> &bytes)
{
    const size_t frame = FindFrameHeader(bytes);
    return frame + 2 + ((size_t)bytes[frame + 2] << 8 | bytes[frame + 3]);
}

struct Pnm {
    int channels = 0; // 1 for P5, 3 for P6
    unsigned width = 0;
    unsigned height = 0;
    std::vector<uint8_t> samples; // top row first
};

// Parses the 8-bit binary PNM that djpeg writes; channels stays 0 on failure.
inline Pnm ParsePnm(const std::vector<uint8_t> &bytes)
{
    Pnm pnm;
    size_t at = 0;
    auto skipSpace = [&] {
        while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\n' || bytes[at] == '\r'
                                     || bytes[at] == '\t'))
            at++;
    };
    auto number = [&] {
        skipSpace();
        unsigned n = 0;
        while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9')
            n = n * 10 + (bytes[at++] - '0');
        return n;
    };
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6'))
        return pnm;
    at = 2;
    const unsigned width = number();
    const unsigned height = number();
    const unsigned maxval = number();
    at++; // the single whitespace byte before the samples
    const int channels = bytes[1] == '5' ? 1 : 3;
    const size_t size = (size_t)width * height * channels;
    if (maxval != 255 || at + size > bytes.size())
        return pnm;
    pnm.channels = channels;
    pnm.width = width;
    pnm.height = height;
    pnm.samples.assign(bytes.begin() + at, bytes.begin() + at + size);
    return pnm;
}

} // namespace pelmark_test

#endif
