// Helpers shared by the graphics tests: memory presentation spaces with a
// bitmap, info tables and pixel buffers that end at an unreadable page.
#ifndef TESTS_PM_GPI_TEST_SUPPORT_H
#define TESTS_PM_GPI_TEST_SUPPORT_H

#include "pm_gpi.h"
#include "presentation_space.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

// A block whose last byte is followed by a page that cannot be read, so that a
// read past the end crashes the test instead of passing unnoticed.
class GuardedBlock {
public:
    explicit GuardedBlock(const std::vector<BYTE> &bytes) : size_(bytes.size())
    {
        size_t page = size_t(sysconf(_SC_PAGESIZE));
        mapped_ = ((size_ + page - 1) / page + 1) * page;
        void *base = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = static_cast<BYTE *>(base);
        mprotect(base_ + mapped_ - page, page, PROT_NONE);
        data_ = base_ + mapped_ - page - size_;
        if (size_ != 0)
            std::memcpy(data_, bytes.data(), size_);
    }
    ~GuardedBlock() { munmap(base_, mapped_); }
    GuardedBlock(const GuardedBlock &) = delete;
    GuardedBlock &operator=(const GuardedBlock &) = delete;

    const BYTE *Data() const { return data_; }
    size_t Size() const { return size_; }

private:
    size_t size_;
    size_t mapped_;
    BYTE *base_;
    BYTE *data_;
};

// What an info table holds; the setters return it for chaining.
struct InfoFields {
    InfoFields(ULONG width, ULONG height, USHORT bitCount) : cx(width), cy(height), bits(bitCount) {}
    InfoFields &WithCbFix(ULONG v) { cbFix = v; return *this; }
    InfoFields &WithCompression(ULONG v) { compression = v; return *this; }
    InfoFields &WithImageSize(ULONG v) { cbImage = v; return *this; }
    InfoFields &WithColoursUsed(ULONG v) { coloursUsed = v; return *this; }
    InfoFields &WithTable(std::vector<uint32_t> v) { table = std::move(v); return *this; }
    InfoFields &WithHeaderMasks(std::vector<uint32_t> v) { headerMasks = std::move(v); return *this; }

    ULONG cx;
    ULONG cy;
    USHORT bits;
    ULONG cbFix = 64;
    ULONG compression = BCA_UNCOMP;
    ULONG cbImage = 0;
    ULONG coloursUsed = 0;
    std::vector<uint32_t> table;        // 0x00RRGGBB, stored as RGB2 entries
    std::vector<uint32_t> headerMasks;  // written at header bytes 40 to 51
};

// An info table: the header cut to cbFix bytes, then the colour table.
inline std::vector<BYTE> MakeInfo(const InfoFields &fields)
{
    std::vector<BYTE> info;
    if (fields.cbFix == sizeof(BITMAPINFOHEADER)) {
        BITMAPINFOHEADER old{fields.cbFix, USHORT(fields.cx), USHORT(fields.cy), 1, fields.bits};
        info.resize(sizeof old);
        std::memcpy(info.data(), &old, sizeof old);
        for (uint32_t colour : fields.table) {
            info.push_back(BYTE(colour));
            info.push_back(BYTE(colour >> 8));
            info.push_back(BYTE(colour >> 16));
        }
        return info;
    }
    BYTE header[128] = {};
    BITMAPINFOHEADER2 h{};
    h.cbFix = fields.cbFix;
    h.cx = fields.cx;
    h.cy = fields.cy;
    h.cPlanes = 1;
    h.cBitCount = fields.bits;
    h.ulCompression = fields.compression;
    h.cbImage = fields.cbImage;
    h.cclrUsed = fields.coloursUsed;
    std::memcpy(header, &h, sizeof h);
    for (size_t i = 0; i < fields.headerMasks.size(); ++i)
        std::memcpy(header + 40 + 4 * i, &fields.headerMasks[i], 4);
    info.assign(header, header + fields.cbFix);
    for (uint32_t colour : fields.table) {
        BYTE entry[4];
        std::memcpy(entry, &colour, 4);
        info.insert(info.end(), entry, entry + 4);
    }
    return info;
}

inline const BITMAPINFO2 *AsInfo(const std::vector<BYTE> &info)
{
    return reinterpret_cast<const BITMAPINFO2 *>(info.data());
}

inline BITMAPINFOHEADER2 BitmapHeader(ULONG cx, ULONG cy, USHORT bits = 24)
{
    BITMAPINFOHEADER2 header{};
    header.cbFix = sizeof header;
    header.cx = cx;
    header.cy = cy;
    header.cPlanes = 1;
    header.cBitCount = bits;
    return header;
}

constexpr HAB kTestHab = 1;

// A memory device context and presentation space, closed again at the end.
class MemoryPsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dc_ = DevOpenDC(kTestHab, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
        SIZEL page{0, 0};
        ps_ = GpiCreatePS(kTestHab, dc_, &page, PU_PELS | GPIF_LONG | GPIT_NORMAL | GPIA_ASSOC);
        ASSERT_NE(ps_, NULLHANDLE);
    }
    void TearDown() override
    {
        GpiDeleteBitmap(GpiSetBitmap(ps_, NULLHANDLE));
        GpiDestroyPS(ps_);
        DevCloseDC(dc_);
    }

    // Creates a bitmap of the given size and selects it.
    void SelectNewBitmap(ULONG cx, ULONG cy)
    {
        BITMAPINFOHEADER2 header = BitmapHeader(cx, cy);
        bitmap_ = GpiCreateBitmap(ps_, &header, 0, nullptr, nullptr);
        ASSERT_NE(bitmap_, NULLHANDLE);
        ASSERT_EQ(GpiSetBitmap(ps_, bitmap_), NULLHANDLE);
    }
    // The pixels as anything drawing from the bitmap would find them.
    const Surface &Pixels() const
    {
        return FindBitmap(bitmap_)->PixelsForDrawing();
    }
    // All pixels, bottom row first.
    std::vector<uint32_t> AllPixels() const
    {
        std::vector<uint32_t> all;
        for (LONG y = 0; y < Pixels().Height(); ++y)
            for (LONG x = 0; x < Pixels().Width(); ++x)
                all.push_back(Pixels().Pixel(x, y));
        return all;
    }

    HDC dc_ = 0;
    HPS ps_ = 0;
    HBITMAP bitmap_ = 0;
};

// Bytes of a bitmap row, padded to whole four-byte words.
inline size_t StrideOf(LONG width, int bits) { return (size_t(width) * bits / 8 + 3) & ~size_t(3); }

// A bitmap of cx x cy selected into a memory presentation space of its own.
class MemoryBitmap {
public:
    MemoryBitmap(ULONG cx, ULONG cy)
    {
        dc_ = DevOpenDC(kTestHab, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
        SIZEL page{0, 0};
        ps_ = GpiCreatePS(kTestHab, dc_, &page, PU_PELS | GPIF_LONG | GPIT_NORMAL | GPIA_ASSOC);
        BITMAPINFOHEADER2 header = BitmapHeader(cx, cy);
        bitmap_ = GpiCreateBitmap(ps_, &header, 0, nullptr, nullptr);
        GpiSetBitmap(ps_, bitmap_);
    }
    ~MemoryBitmap()
    {
        GpiDeleteBitmap(GpiSetBitmap(ps_, NULLHANDLE));
        GpiDestroyPS(ps_);
        DevCloseDC(dc_);
    }
    HPS Ps() const { return ps_; }
    bool Keeps() const { return FindBitmap(bitmap_)->KeepsRows(); }
    // Bottom row first.
    std::vector<uint32_t> Pixels() const
    {
        const Surface &pixels = FindBitmap(bitmap_)->PixelsForDrawing();
        std::vector<uint32_t> all;
        for (LONG y = 0; y < pixels.Height(); ++y)
            for (LONG x = 0; x < pixels.Width(); ++x)
                all.push_back(pixels.Pixel(x, y));
        return all;
    }
    std::vector<BYTE> Query(LONG rows, int bits) const
    {
        const LONG width = FindBitmap(bitmap_)->Width();
        std::vector<BYTE> info = MakeInfo(InfoFields(ULONG(width), ULONG(rows), USHORT(bits)));
        std::vector<BYTE> buffer(StrideOf(width, bits) * size_t(rows), 0xCC);
        EXPECT_EQ(GpiQueryBitmapBits(ps_, 0, rows, buffer.data(), reinterpret_cast<PBITMAPINFO2>(info.data())),
                  rows);
        return buffer;
    }

private:
    HDC dc_ = 0;
    HPS ps_ = 0;
    HBITMAP bitmap_ = 0;
};

inline std::vector<BYTE> Bytes(std::initializer_list<int> values)
{
    std::vector<BYTE> bytes;
    for (int v : values)
        bytes.push_back(BYTE(v));
    return bytes;
}

#endif
