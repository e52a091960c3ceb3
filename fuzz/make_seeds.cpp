// Writes the picture seeds: BMP files of every header form, depth and
// compression the reader takes, and JPEG files of each colour space and coding
// the library writes. make_seeds FOLDER puts them in FOLDER/bmp and FOLDER/jpeg,
// pictures for the JPEG reader's bands in FOLDER/jpeg_bands, and the data of
// Exif segments in FOLDER/exif; a picture of each JPEG folder comes also with
// an Exif tag that turns it.
#include "../tests/support/bmp_file.h"
#include "jpeg_fixtures.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace pelmark_test;

namespace {

// Root of the output tree, without a trailing slash. main sets it before any writer runs, and
// SaveIn and Load build their paths from it.
std::string folder;

// The subfolder must exist already, since fopen makes no directories. A file that can't be opened
// is reported and skipped, so the other seeds are still written.
void SaveIn(const std::string &subfolder, const std::string &name, const std::vector<uint8_t> &bytes)
{
    const std::string path = folder + "/" + subfolder + "/" + name;
    FILE *f = fopen(path.c_str(), "wb");
    if (f == nullptr) {
        perror(path.c_str());
        return;
    }
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

void Save(const std::string &name, const std::vector<uint8_t> &bytes)
{
    SaveIn("bmp", name, bytes);
}

// A file that can't be opened gives an empty vector, which SaveTurned takes as nothing to turn.
std::vector<uint8_t> Load(const std::string &path)
{
    std::vector<uint8_t> bytes;
    FILE *f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return bytes;
    // c is an int so that EOF stays distinct from the byte 0xFF, which begins every JPEG marker.
    for (int c; (c = fgetc(f)) != EOF;)
        bytes.push_back((uint8_t)c);
    fclose(f);
    return bytes;
}

// A copy of a JPEG file in the folder with an Exif block right after its
// start marker.
void SaveTurned(const std::string &subfolder, const std::string &name, uint16_t orientation, bool bigEndian)
{
    const std::vector<uint8_t> bytes = Load(folder + "/" + subfolder + "/" + name + ".jpg");
    // Without two bytes there is no whole start marker to insert after; this also catches the
    // empty result of a failed Load.
    if (bytes.size() < 2)
        return;
    // Offset 2 is just past the start marker FF D8, and 0xE1 is the code of APP1, the segment that
    // carries Exif data.
    SaveIn(subfolder, name + "_turned" + std::to_string(orientation) + ".jpg",
           WithSegment(bytes, 2, 0xE1, OrientationSegment(orientation, bigEndian)));
}

// Bare segment data with no JPEG around it, the form in which ExifOrientation takes its input, in
// both byte orders.
void WriteExifSegments()
{
    SaveIn("exif", "ii6", OrientationSegment(6, false));
    SaveIn("exif", "mm8", OrientationSegment(8, true));
    SaveIn("exif", "mm3_far", ExifSegment(true, {{kExifOrientationTag, kExifShort, 1, 3}}, 40));
}

// entrySize is 4 for the longer info headers and 3 for the 12-byte core header, whose entries have
// no reserved byte.
std::vector<uint8_t> Table(size_t entries, size_t entrySize)
{
    return Pattern(entries * entrySize, 7);
}

// The picture the BMP seeds start from; WriteBmps then changes single fields. Fields changed
// afterwards don't resize the table or the pixels, so a caller that needs other data replaces them
// itself.
BmpFile Uncompressed(uint16_t bitCount, uint32_t width = 5, uint32_t height = 3)
{
    BmpFile f;
    f.width = width;
    f.height = height;
    f.bitCount = bitCount;
    // Only depths up to 8 are indexed: 2, 16 or 256 entries.
    if (bitCount <= 8)
        f.table = Table((size_t)1 << bitCount, 4);
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, so 16 bytes a row and 48 for three rows.
    const size_t stride = ((size_t)width * bitCount + 31) / 32 * 4;
    f.pixels = Pattern(stride * height);
    return f;
}

void WriteBmps()
{
    for (uint16_t bits : {1, 4, 8, 16, 24, 32})
        Save("uncompressed" + std::to_string(bits) + ".bmp", Uncompressed(bits).Bytes());

    for (uint16_t bits : {16, 32}) {
        BmpFile f = Uncompressed(bits);
        // Compression 3 is BI_BITFIELDS: masks say where each colour lies in a pixel, and a
        // palette has no part in it.
        f.compression = 3;
        f.table.clear();
        // Red, green and blue take 5, 6 and 5 bits of a 16-bit pixel, or 8 bits each of a 32-bit
        // one.
        if (bits == 16)
            f.masks = {0xF800, 0x07E0, 0x001F};
        else
            f.masks = {0xFF0000, 0x00FF00, 0x0000FF};
        Save("bitfields" + std::to_string(bits) + ".bmp", f.Bytes());
        // The same pixels and masks once more under a 56-byte info header.
        f.infoSize = 56;
        Save("bitfields" + std::to_string(bits) + "_v3.bmp", f.Bytes());
    }

    BmpFile rle8 = Uncompressed(8);
    rle8.compression = 1;
    // In order: a run of three 5s; three literal indexes 9, 8, 7 with a 0 that pads them to an
    // even length; end of line (0, 0); a move of one right and one row on (0, 2, 1, 1); a run of
    // two 4s; end of bitmap (0, 1).
    rle8.pixels = {3, 5, 0, 3, 9, 8, 7, 0, 0, 0, 0, 2, 1, 1, 2, 4, 0, 1};
    Save("rle8.bmp", rle8.Bytes());
    BmpFile rle4 = Uncompressed(4);
    rle4.compression = 2;
    // Here a run alternates the two halves of its byte: 5, 0x12 gives 1, 2, 1, 2, 1. The literal
    // group of five indexes, 3 to 7, fills three bytes, the last half used, and a 0 pads it to an
    // even length.
    rle4.pixels = {5, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 0, 2, 1, 1, 3, 0xAB, 0, 1};
    Save("rle4.bmp", rle4.Bytes());

    BmpFile core = Uncompressed(8);
    core.infoSize = 12;
    // 256 entries of 3 bytes, 768 in all, replace the 1024 bytes that Uncompressed made.
    core.table = Table(256, 3);
    Save("core8.bmp", core.Bytes());
    BmpFile core24 = Uncompressed(24);
    core24.infoSize = 12;
    Save("core24.bmp", core24.Bytes());

    BmpFile os2 = Uncompressed(4);
    os2.infoSize = 64;
    Save("os2_64.bmp", os2.Bytes());

    BmpFile topDown = Uncompressed(24);
    // The unsigned value wraps to the bit pattern of -3, and a negative height marks rows stored
    // from the top. It is set only now because Uncompressed had to size the pixels for 3 rows.
    topDown.height = 0u - 3u;
    Save("top_down24.bmp", topDown.Bytes());

    // Differing resolutions send the picture through the resampler.
    for (uint16_t bits : {8, 24, 4}) {
        BmpFile f = Uncompressed(bits, 4, 3);
        // Half as many pixels per metre across as down makes each pixel twice as wide as it is
        // tall; the swap further on makes the tall case.
        f.xResolution = 2835;
        f.yResolution = 5670;
        Save("wide_pixels" + std::to_string(bits) + ".bmp", f.Bytes());
        f.xResolution = 5670;
        f.yResolution = 2835;
        Save("tall_pixels" + std::to_string(bits) + ".bmp", f.Bytes());
    }
}

void WriteJpegs()
{
    struct Kind {
        const char *name;
        int components;
        J_COLOR_SPACE input;
        bool progressive;
        bool adobe;
    };
    // The two CMYK entries differ only in the Adobe marker, so the reader meets such files with
    // and without it.
    const Kind kinds[] = {
        {"rgb", 3, JCS_RGB, false, true},
        {"rgb_progressive", 3, JCS_RGB, true, true},
        {"grey", 1, JCS_GRAYSCALE, false, true},
        {"grey_progressive", 1, JCS_GRAYSCALE, true, true},
        {"cmyk_adobe", 4, JCS_CMYK, false, true},
        {"cmyk_plain", 4, JCS_CMYK, false, false},
    };
    for (const Kind &kind : kinds) {
        JpegFixture f;
        // Neither 13 nor 9 is a multiple of 8, so the last blocks across and down are only partly
        // picture.
        f.width = 13;
        f.height = 9;
        f.components = kind.components;
        f.inputSpace = kind.input;
        f.progressive = kind.progressive;
        f.adobeMarker = kind.adobe;
        // Unit 1 means dots per inch; 72 across against 144 down describes pixels that are not
        // square.
        f.densityUnit = 1;
        f.xDensity = 72;
        f.yDensity = 144;
        f.samples = Gradient(f.width, f.height, f.components);
        f.Write(folder + "/jpeg/" + kind.name + ".jpg");
    }
    // This has to follow the loop, as it reads rgb.jpg back from the folder.
    SaveTurned("jpeg", "rgb", 6, true);
}

// Pictures of several iMCU rows in each sampling, some with restart markers,
// for the bands to divide.
void WriteBandedJpegs()
{
    struct Kind {
        const char *name;
        int components;
        J_COLOR_SPACE input;
        // Horizontal and vertical factors for each component; the grey and CMYK kinds leave the
        // list empty.
        std::vector<std::pair<int, int>> sampling;
        unsigned restartInterval;
        int restartRows;
    };
    // Each kind sets at most one of restartInterval and restartRows; zero in both asks for no
    // restart markers.
    const Kind kinds[] = {
        {"h2v2", 3, JCS_RGB, {{2, 2}, {1, 1}, {1, 1}}, 0, 0},
        {"h2v2_restart_rows", 3, JCS_RGB, {{2, 2}, {1, 1}, {1, 1}}, 0, 1},
        {"h2v2_restart_3", 3, JCS_RGB, {{2, 2}, {1, 1}, {1, 1}}, 3, 0},
        {"h2v1_restart_rows", 3, JCS_RGB, {{2, 1}, {1, 1}, {1, 1}}, 0, 1},
        {"h1v2_restart_2", 3, JCS_RGB, {{1, 2}, {1, 1}, {1, 1}}, 2, 0},
        {"h1v1", 3, JCS_RGB, {{1, 1}, {1, 1}, {1, 1}}, 0, 0},
        {"grey_restart_rows", 1, JCS_GRAYSCALE, {}, 0, 1},
        {"cmyk_restart_5", 4, JCS_CMYK, {}, 5, 0},
    };
    for (const Kind &kind : kinds) {
        JpegFixture f;
        // With 2x2 sampling an MCU is 16 pixels square, so 45 x 70 gives 3 MCUs across and 5 rows,
        // the last one partial. An interval of 3 then falls on row ends, while the h1v2 kind has 6
        // across and its interval of 2 also restarts within a row.
        f.width = 45;
        f.height = 70;
        f.components = kind.components;
        f.inputSpace = kind.input;
        f.sampling = kind.sampling;
        f.restartInterval = kind.restartInterval;
        f.restartRows = kind.restartRows;
        f.samples = Gradient(f.width, f.height, f.components);
        f.Write(folder + "/jpeg_bands/" + kind.name + ".jpg");
    }
    // Orientations 5 and 7 both swap width and height, so the turned picture is 70 x 45.
    SaveTurned("jpeg_bands", "h2v2_restart_rows", 5, false);
    SaveTurned("jpeg_bands", "h2v2", 7, true);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 2;
    }
    folder = argv[1];
    // mkdir makes no parents, so the root comes first. Results are not checked: a folder that
    // exists already is simply used, and one that couldn't be made shows up as an error from
    // SaveIn.
    mkdir(folder.c_str(), 0755);
    mkdir((folder + "/bmp").c_str(), 0755);
    mkdir((folder + "/jpeg").c_str(), 0755);
    mkdir((folder + "/jpeg_bands").c_str(), 0755);
    mkdir((folder + "/exif").c_str(), 0755);
    WriteBmps();
    WriteJpegs();
    WriteBandedJpegs();
    WriteExifSegments();
    return 0;
}
