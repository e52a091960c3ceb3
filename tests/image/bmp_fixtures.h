// A small BMP writer for the reader tests: any of the info header forms,
// a raw colour table and raw pixel bytes, laid out the way files are.
#ifndef TESTS_IMAGE_BMP_FIXTURES_H
#define TESTS_IMAGE_BMP_FIXTURES_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelmark_test {

inline void PutLe16(std::vector<uint8_t> &b, size_t at, uint16_t v)
{
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
}

inline void PutLe32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (uint8_t)(v >> (8 * i));
}

struct BmpFixture {
    uint32_t infoSize = 40; // 12 writes the OS/2 1.x form
    uint32_t width = 1;
    uint32_t height = 1; // written as is: set the top bit for top-down files
    uint16_t planes = 1;
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t cbImage = 0;
    uint32_t xResolution = 0;
    uint32_t yResolution = 0;
    uint32_t colorsUsed = 0;
    uint8_t headerFill = 0; // header bytes past 40 that no field above covers
    char type[2] = {'B', 'M'};
    std::vector<uint8_t> table; // raw bytes placed right after the info header
    std::vector<uint8_t> gap; // raw bytes between the table and offBits
    std::vector<uint8_t> pixels;

    std::vector<uint8_t> Bytes() const
    {
        const size_t tableAt = 14 + infoSize;
        const size_t offBits = tableAt + table.size() + gap.size();
        std::vector<uint8_t> b(offBits, 0);
        b[0] = (uint8_t)type[0];
        b[1] = (uint8_t)type[1];
        PutLe32(b, 2, (uint32_t)(offBits + pixels.size()));
        PutLe32(b, 10, (uint32_t)offBits);
        PutLe32(b, 14, infoSize);
        if (infoSize == 12) {
            PutLe16(b, 18, (uint16_t)width);
            PutLe16(b, 20, (uint16_t)height);
            PutLe16(b, 22, planes);
            PutLe16(b, 24, bitCount);
        } else {
            // The leading part of a 64-byte header, as far as the size goes.
            std::vector<uint8_t> full(64, 0);
            PutLe32(full, 0, infoSize);
            PutLe32(full, 4, width);
            PutLe32(full, 8, height);
            PutLe16(full, 12, planes);
            PutLe16(full, 14, bitCount);
            PutLe32(full, 16, compression);
            PutLe32(full, 20, cbImage);
            PutLe32(full, 24, xResolution);
            PutLe32(full, 28, yResolution);
            PutLe32(full, 32, colorsUsed);
            for (size_t i = 40; i < 64; i++)
                full[i] = headerFill;
            for (size_t i = 0; i < infoSize; i++)
                b[14 + i] = i < 64 ? full[i] : headerFill;
        }
        std::copy(table.begin(), table.end(), b.begin() + tableAt);
        std::copy(gap.begin(), gap.end(), b.begin() + tableAt + table.size());
        b.insert(b.end(), pixels.begin(), pixels.end());
        return b;
    }
};

// Bytes 0, 1, 2, ... wrapping at 251 so that no two nearby bytes repeat.
inline std::vector<uint8_t> Pattern(size_t size, uint8_t start = 1)
{
    std::vector<uint8_t> v(size);
    for (size_t i = 0; i < size; i++)
        v[i] = (uint8_t)((start + i) % 251);
    return v;
}

} // namespace pelmark_test

#endif
