// Writes the benchmark's pictures: photo-like content (smooth gradients, fine
// noise and hard edges) as a PPM for cjpeg, or as 24-bit or 8-bit BMPs.
//   make_pictures ppm FILE W H       (FILE - for the standard output)
//   make_pictures noise FILE W H     a PPM of uniform noise, which no JPEG
//                                    quantisation makes much smaller
//   make_pictures bmp24 FILE W H
//   make_pictures bmp8 FILE W H [XRES YRES]   (pixels per metre)
//   make_pictures claim FILE W H BITS [12]    a BMP of a few bytes whose header
//                                             claims W x H (any 32-bit values;
//                                             12: the OS/2 1.x header)
//   make_pictures turned FILE JPEG ORIENTATION  the JPEG with an Exif block
//                                             giving that orientation (1 to 8)
//                                             right after its start marker
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Rgb {
    uint8_t r, g, b;
};

uint8_t Clamp(int v)
{
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Fills one top-down row: gradients, a few discs and bars of other colours,
// and noise everywhere so that no area of the screen is flat.
void PhotoRow(std::vector<Rgb> &row, int y, int width, int height, uint32_t &seed)
{
    const double fy = double(y) / height;
    for (int x = 0; x < width; ++x) {
        const double fx = double(x) / width;
        int r = int(120 + 90 * std::sin(6.0 * fx + 2.0 * fy));
        int g = int(110 + 80 * std::cos(4.0 * fy - 3.0 * fx));
        int b = int(100 + 70 * std::sin(5.0 * (fx + fy)));
        const double dx = fx - 0.6, dy = fy - 0.4;
        if (dx * dx + dy * dy < 0.04) {
            r = 230 - r / 4;
            g = 60;
        }
        if (((x / 97) & 7) == 3)
            b = 255 - b;
        seed = seed * 1664525u + 1013904223u;
        const int noise = int((seed >> 24) & 31) - 16;
        row[size_t(x)] = Rgb{Clamp(r + noise), Clamp(g - noise), Clamp(b + noise / 2)};
    }
}

void PutLe16(FILE *f, unsigned v)
{
    std::fputc(int(v & 0xFF), f);
    std::fputc(int((v >> 8) & 0xFF), f);
}

void PutLe32(FILE *f, uint32_t v)
{
    PutLe16(f, v & 0xFFFF);
    PutLe16(f, v >> 16);
}

void NoiseRow(std::vector<Rgb> &row, uint32_t &seed)
{
    for (Rgb &pixel : row) {
        seed = seed * 1664525u + 1013904223u;
        pixel = Rgb{uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8)};
    }
}

bool WritePpm(const char *path, int width, int height, bool noise)
{
    // A 100 MP picture is piped into cjpeg rather than stored as 300 MB.
    FILE *f = std::strcmp(path, "-") == 0 ? stdout : std::fopen(path, "wb");
    if (!f)
        return false;
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    std::vector<Rgb> row(static_cast<size_t>(width));
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        if (noise)
            NoiseRow(row, seed);
        else
            PhotoRow(row, y, width, height, seed);
        if (std::fwrite(row.data(), 3, row.size(), f) != row.size()) {
            std::fclose(f);
            return false;
        }
    }
    return std::fclose(f) == 0;
}

// Colour index of a pixel: 6 x 7 x 6 levels, chosen from the photo colours.
uint8_t PaletteIndex(const Rgb &c)
{
    return uint8_t((c.r * 6 / 256) * 42 + (c.g * 7 / 256) * 6 + c.b * 6 / 256);
}

bool WriteBmp(const char *path, int width, int height, int bits, uint32_t xRes, uint32_t yRes)
{
    FILE *f = std::fopen(path, "wb");
    if (!f)
        return false;
    const uint32_t stride = (uint32_t(width) * uint32_t(bits) / 8 + 3) & ~3u;
    const uint32_t tableSize = bits == 8 ? 256 * 4 : 0;
    const uint32_t offBits = 14 + 40 + tableSize;
    const uint32_t imageSize = stride * uint32_t(height);
    std::fputc('B', f);
    std::fputc('M', f);
    PutLe32(f, offBits + imageSize);
    PutLe32(f, 0);
    PutLe32(f, offBits);
    PutLe32(f, 40);
    PutLe32(f, uint32_t(width));
    PutLe32(f, uint32_t(height));
    PutLe16(f, 1);
    PutLe16(f, unsigned(bits));
    PutLe32(f, 0);
    PutLe32(f, imageSize);
    PutLe32(f, xRes);
    PutLe32(f, yRes);
    PutLe32(f, bits == 8 ? 256 : 0);
    PutLe32(f, 0);
    if (bits == 8) {
        for (unsigned i = 0; i < 256; ++i) {
            const unsigned r = i / 42 % 6, g = i / 6 % 7, b = i % 6;
            std::fputc(int(b * 51), f);
            std::fputc(int(g * 42), f);
            std::fputc(int(r * 51), f);
            std::fputc(0, f);
        }
    }
    // The rows are generated top-down and stored bottom-up.
    std::vector<std::vector<uint8_t>> rows(size_t(height), std::vector<uint8_t>(stride, 0));
    std::vector<Rgb> row(static_cast<size_t>(width));
    uint32_t seed = 999;
    for (int y = 0; y < height; ++y) {
        PhotoRow(row, y, width, height, seed);
        std::vector<uint8_t> &out = rows[size_t(height - 1 - y)];
        for (int x = 0; x < width; ++x) {
            if (bits == 8) {
                out[size_t(x)] = PaletteIndex(row[size_t(x)]);
            } else {
                out[size_t(x) * 3] = row[size_t(x)].b;
                out[size_t(x) * 3 + 1] = row[size_t(x)].g;
                out[size_t(x) * 3 + 2] = row[size_t(x)].r;
            }
        }
    }
    for (const std::vector<uint8_t> &out : rows)
        std::fwrite(out.data(), 1, out.size(), f);
    return std::fclose(f) == 0;
}

// The header, a colour table of zeros and 64 bytes of pixels: a file that
// claims far more than it holds.
bool WriteClaim(const char *path, uint32_t width, uint32_t height, unsigned bits, bool core)
{
    FILE *f = std::fopen(path, "wb");
    if (!f)
        return false;
    const uint32_t infoSize = core ? 12 : 40;
    const uint32_t tableSize = bits <= 8 ? (core ? 3u : 4u) << bits : 0;
    const uint32_t offBits = 14 + infoSize + tableSize;
    std::fputc('B', f);
    std::fputc('M', f);
    PutLe32(f, offBits + 64);
    PutLe32(f, 0);
    PutLe32(f, offBits);
    PutLe32(f, infoSize);
    if (core) {
        PutLe16(f, width);
        PutLe16(f, height);
        PutLe16(f, 1);
        PutLe16(f, bits);
    } else {
        PutLe32(f, width);
        PutLe32(f, height);
        PutLe16(f, 1);
        PutLe16(f, bits);
        for (int i = 0; i < 6; ++i)
            PutLe32(f, 0);
    }
    for (uint32_t i = 0; i < tableSize + 64; ++i)
        std::fputc(0, f);
    return std::fclose(f) == 0;
}

// A camera's Exif block: big-endian, the orientation among a few other tags
// of the first image directory.
bool WriteTurned(const char *path, const char *jpegPath, unsigned orientation)
{
    FILE *in = std::fopen(jpegPath, "rb");
    if (!in)
        return false;
    std::vector<uint8_t> jpeg;
    uint8_t chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
        jpeg.insert(jpeg.end(), chunk, chunk + n);
    std::fclose(in);
    if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        return false;
    std::vector<uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 3};
    const uint16_t entries[3][4] = {{0x010F, 2, 4, 0x5065}, {0x0112, 3, 1, uint16_t(orientation)},
                                    {0x0131, 2, 4, 0x5069}};
    for (const auto &e : entries) {
        const uint8_t entry[12] = {uint8_t(e[0] >> 8), uint8_t(e[0]), 0, uint8_t(e[1]), 0, 0, 0, uint8_t(e[2]),
                                   uint8_t(e[3] >> 8), uint8_t(e[3]), 0, 0};
        exif.insert(exif.end(), entry, entry + 12);
    }
    exif.insert(exif.end(), 4, 0);
    const size_t length = exif.size() + 2;
    const uint8_t marker[4] = {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length)};
    exif.insert(exif.begin(), marker, marker + 4);
    jpeg.insert(jpeg.begin() + 2, exif.begin(), exif.end());
    FILE *f = std::fopen(path, "wb");
    if (!f)
        return false;
    std::fwrite(jpeg.data(), 1, jpeg.size(), f);
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: make_pictures ppm|noise|bmp24|bmp8|claim FILE W H [XRES YRES | BITS [12]]\n"
                             "       make_pictures turned FILE JPEG ORIENTATION\n");
        return 2;
    }
    const std::string kind = argv[1];
    const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
    const uint32_t xRes = argc > 6 ? uint32_t(std::atol(argv[5])) : 2835;
    const uint32_t yRes = argc > 6 ? uint32_t(std::atol(argv[6])) : 2835;
    bool ok = false;
    if (kind == "turned")
        ok = WriteTurned(argv[2], argv[3], unsigned(std::atoi(argv[4])));
    else if (kind == "ppm" || kind == "noise")
        ok = WritePpm(argv[2], width, height, kind == "noise");
    else if (kind == "bmp24")
        ok = WriteBmp(argv[2], width, height, 24, xRes, yRes);
    else if (kind == "bmp8")
        ok = WriteBmp(argv[2], width, height, 8, xRes, yRes);
    else if (kind == "claim" && argc > 5)
        ok = WriteClaim(argv[2], uint32_t(std::strtoul(argv[3], nullptr, 0)),
                        uint32_t(std::strtoul(argv[4], nullptr, 0)), unsigned(std::atoi(argv[5])),
                        argc > 6 && std::atoi(argv[6]) == 12);
    if (!ok)
        std::fprintf(stderr, "make_pictures: cannot write %s\n", argv[2]);
    return ok ? 0 : 1;
}
