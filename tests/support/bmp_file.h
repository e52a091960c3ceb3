// Builds BMP files byte by byte: any info header size, colour tables of 3- or
// 4-byte entries or raw bytes, bit-field masks, and raw pixel rows.
#ifndef TESTS_SUPPORT_BMP_FILE_H
#define TESTS_SUPPORT_BMP_FILE_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pelmark_test {

inline void PutLe(std::vector<uint8_t> &bytes, size_t at, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + (size_t)i] = (uint8_t)(value >> (8 * i));
}

inline void PutLe32(std::vector<uint8_t> &bytes, size_t at, uint32_t value)
{
    PutLe(bytes, at, value, 4);
}

inline void AppendLe(std::vector<uint8_t> &bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back((uint8_t)(value >> (8 * i)));
}

// Filler that a correct reading never shows: row padding and unused bytes.
const uint8_t kJunk = 0xA5;

struct BmpFile {
    uint32_t infoSize = 40;        // 12: OS/2 1.x; 16 to 64: OS/2 2.x; 40, 108, 124: Windows
    int32_t width = 1;
    int32_t height = 1;            // negative: rows stored top row first
    uint16_t planes = 1;
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    std::optional<uint32_t> imageSize{}; // cbImage; unset: the size of pixels
    uint32_t xResolution = 0;
    uint32_t yResolution = 0;
    uint32_t coloursUsed = 0;
    uint8_t headerFill = 0;        // header bytes from 40 on that nothing else sets
    std::vector<uint8_t> headerTail{}; // raw header bytes from offset 40 on
    char type[2] = {'B', 'M'};
    // Red, green, blue. Written inside Windows headers of 52 bytes and more,
    // else right after the header (the OS/2 2.x header of 64 bytes has other
    // fields there), whenever compression is 3 or 6; with 6 the alpha mask
    // follows them (inside Windows headers of 56 bytes and more).
    std::array<uint32_t, 3> masks = {0, 0, 0};
    uint32_t alphaMask = 0;
    std::vector<uint32_t> palette{}; // 0x00RRGGBB, after the masks
    std::vector<uint8_t> table{};    // raw bytes after the palette
    std::vector<uint8_t> gap{};      // raw bytes between the table and offBits
    std::vector<uint8_t> pixels{};   // exactly as stored from offBits on

    bool HasMasks() const { return compression == 3 || compression == 6; }
    bool MasksInHeader(uint32_t least) const { return infoSize >= least && infoSize != 64; }

    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> info;
        if (infoSize == 12) {
            AppendLe(info, 12, 4);
            AppendLe(info, (uint32_t)width, 2);
            AppendLe(info, (uint32_t)height, 2);
            AppendLe(info, planes, 2);
            AppendLe(info, bitCount, 2);
        } else {
            // Laid out in full, then cut to the size the file claims.
            info.assign(std::max<size_t>(infoSize, 64), headerFill);
            std::fill(info.begin(), info.begin() + 40, 0);
            PutLe(info, 0, infoSize, 4);
            PutLe(info, 4, (uint32_t)width, 4);
            PutLe(info, 8, (uint32_t)height, 4);
            PutLe(info, 12, planes, 2);
            PutLe(info, 14, bitCount, 2);
            PutLe(info, 16, compression, 4);
            PutLe(info, 20, imageSize.value_or((uint32_t)pixels.size()), 4);
            PutLe(info, 24, xResolution, 4);
            PutLe(info, 28, yResolution, 4);
            PutLe(info, 32, coloursUsed, 4);
            for (size_t i = 0; i < headerTail.size() && 40 + i < info.size(); ++i)
                info[40 + i] = headerTail[i];
            if (HasMasks() && MasksInHeader(52))
                for (int i = 0; i < 3; ++i)
                    PutLe(info, 40 + 4 * (size_t)i, masks[(size_t)i], 4);
            if (compression == 6 && MasksInHeader(56))
                PutLe(info, 52, alphaMask, 4);
            info.resize(infoSize);
        }

        std::vector<uint8_t> afterInfo;
        if (HasMasks() && !MasksInHeader(52))
            for (uint32_t mask : masks)
                AppendLe(afterInfo, mask, 4);
        if (compression == 6 && !MasksInHeader(56))
            AppendLe(afterInfo, alphaMask, 4);
        for (uint32_t colour : palette)
            AppendLe(afterInfo, colour, infoSize == 12 ? 3 : 4);
        afterInfo.insert(afterInfo.end(), table.begin(), table.end());
        afterInfo.insert(afterInfo.end(), gap.begin(), gap.end());

        const uint32_t offBits = (uint32_t)(14 + info.size() + afterInfo.size());
        std::vector<uint8_t> bytes;
        bytes.push_back((uint8_t)type[0]);
        bytes.push_back((uint8_t)type[1]);
        AppendLe(bytes, offBits + (uint32_t)pixels.size(), 4);
        AppendLe(bytes, 0, 4);
        AppendLe(bytes, offBits, 4);
        bytes.insert(bytes.end(), info.begin(), info.end());
        bytes.insert(bytes.end(), afterInfo.begin(), afterInfo.end());
        bytes.insert(bytes.end(), pixels.begin(), pixels.end());
        return bytes;
    }
};

// Uncompressed rows of width x height values, each row padded with junk to a
// multiple of 4 bytes. value(x, y) counts y from the bottom row; below 8 bits
// it is an index packed from the high bits down, from 8 bits on a little-endian
// value of bits / 8 bytes.
inline std::vector<uint8_t> PackRows(int32_t width, int32_t height, int bits, bool topDown,
                                     const std::function<uint32_t(int32_t, int32_t)> &value)
{
    const size_t rowBytes = ((size_t)width * (size_t)bits + 7) / 8;
    const size_t stride = (rowBytes + 3) & ~(size_t)3;
    std::vector<uint8_t> bytes;
    for (int32_t row = 0; row < height; ++row) {
        const int32_t y = topDown ? height - 1 - row : row;
        std::vector<uint8_t> line(rowBytes, 0);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v = value(x, y);
            if (bits < 8) {
                const size_t bit = (size_t)x * (size_t)bits;
                line[bit / 8] |= (uint8_t)(v << (8 - bits - bit % 8));
            } else {
                for (int i = 0; i < bits / 8; ++i)
                    line[(size_t)x * (size_t)(bits / 8) + (size_t)i] = (uint8_t)(v >> (8 * i));
            }
        }
        bytes.insert(bytes.end(), line.begin(), line.end());
        bytes.insert(bytes.end(), stride - rowBytes, kJunk);
    }
    return bytes;
}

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
