/*
 * Moves rows of pixels between callers' buffers and bitmaps. Writing first reads the info table
 * into a SourceFormat, refuses what it cannot convert, and clips the rows to the bitmap. It then
 * keeps the caller's block itself, decodes runs, or converts row by row into 0x00RRGGBB pixels.
 * Reading back goes the other way, for 24 and 32 bits only, and takes its bytes from the pixels or
 * from kept rows, whichever the bitmap holds.
 */
#include "bgr_rows.h"
#include "memory_block.h"
#include "pm_gpi.h"
#include "presentation_space.h"

#include <algorithm>
#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "the pixel rows are little-endian and are read with plain loads");

namespace {

// What the info table says about the caller's rows.
struct SourceFormat {
    ULONG cx = 0;
    ULONG cy = 0;
    ULONG depth = 0;
    ULONG compression = BCA_UNCOMP;
    ULONG cbImage = 0;
    uint32_t palette[256] = {};   // indices past the table stay black
    uint32_t masks[3] = {};       // red, green, blue, for 16 and 32 bits
};

uint32_t LoadMask(const BYTE *p)
{
    uint32_t value;
    // Copied bytewise because the masks follow a header of any length and may be unaligned.
    std::memcpy(&value, p, sizeof value);
    return value;
}

bool ReadFormat(const BITMAPINFO2 *info, SourceFormat &format)
{
    const BYTE *base = reinterpret_cast<const BYTE *>(info);
    ULONG cbFix;
    std::memcpy(&cbFix, base, sizeof cbFix);
    // Sixteen bytes is the least that reaches through cPlanes and cBitCount, which the depth below
    // is computed from.
    if (cbFix != sizeof(BITMAPINFOHEADER) && cbFix < 16)
        return false;
    const BITMAPINFOHEADER2 header = WidenHeader(base);
    // The table follows the header at the caller's own cbFix, which must come from the raw bytes:
    // WidenHeader replaces it with the full size.
    const BYTE *table = base + cbFix;
    const size_t entrySize = cbFix == sizeof(BITMAPINFOHEADER) ? sizeof(RGB) : sizeof(RGB2);
    format.cx = header.cx;
    format.cy = header.cy;
    format.depth = ULONG(header.cBitCount) * ULONG(header.cPlanes);
    format.compression = header.ulCompression;
    format.cbImage = header.cbImage;

    if (format.depth <= 8) {
        // A table may be shorter than the depth allows but not longer: at 4 bits, cclrUsed of 10
        // reads 10 entries, while 0 or 20 reads all 16.
        ULONG count = 1u << format.depth;
        if (header.cclrUsed != 0 && header.cclrUsed < count)
            count = header.cclrUsed;
        for (ULONG i = 0; i < count; ++i) {
            const BYTE *entry = table + i * entrySize;
            // Entries lie in memory as blue, green, red; any fourth byte is ignored.
            format.palette[i] = uint32_t(entry[2]) << 16 | uint32_t(entry[1]) << 8 | entry[0];
        }
    } else if (format.compression == BCA_BITFIELDS && (format.depth == 16 || format.depth == 32)) {
        // The longer headers carry the masks inside. A 40-byte header has them
        // where the colour table starts, and so does a header widened from one:
        // its bytes 40 to 51 are then zero.
        const BYTE *masks = table;
        if (cbFix >= 52)
            for (int i = 40; i < 52; ++i)
                if (base[i] != 0)
                    masks = base + 40;
        for (int i = 0; i < 3; ++i)
            format.masks[i] = LoadMask(masks + 4 * i);
    } else if (format.depth == 16) {
        // Without masks, 16-bit pixels have five bits each of red, green and blue, and the top bit
        // is unused.
        format.masks[0] = 0x7C00;
        format.masks[1] = 0x03E0;
        format.masks[2] = 0x001F;
    }
    return true;
}

bool FormatIsSupported(const SourceFormat &format)
{
    switch (format.compression) {
    case BCA_UNCOMP:
        switch (format.depth) {
        case 1: case 2: case 4: case 8: case 16: case 24: case 32:
            return true;
        default:
            return false;
        }
    case BCA_RLE8:
        // The run decoder takes its index width from the compression alone, so the depth, which
        // sized the palette, has to agree with it.
        return format.depth == 8;
    case BCA_RLE4:
        return format.depth == 4;
    case BCA_BITFIELDS:
        return format.depth == 16 || format.depth == 32;
    default:
        return false;
    }
}

// Turns a masked channel into 8 bits: (value & mask) >> shift gives a table index.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    // Indexed by the shifted field. Entries past the field's largest value are not reached.
    uint8_t scale[256] = {};
};

void MakeChannel(uint32_t mask, Channel &channel)
{
    channel.mask = mask;
    // An absent channel keeps mask 0 and so reads scale[0], which is 0.
    if (mask == 0)
        return;
    // For mask 0x7C00, low is 10, high is 14 and bits is 5.
    int low = std::countr_zero(mask);
    int high = 31 - std::countl_zero(mask);
    int bits = high - low + 1;
    if (bits >= 8) {
        // Keep the top 8 bits of the field; lower bits of a wider field are dropped
        // by clearing them from the mask.
        channel.shift = high - 7;
        channel.mask = mask & (0xFFu << channel.shift);
        for (int i = 0; i < 256; ++i)
            channel.scale[i] = uint8_t(i);
        return;
    }
    channel.shift = low;
    for (uint32_t v = 0; v < (1u << bits); ++v) {
        uint32_t out = 0;
        // Repeats the field's bits downwards until 8 are filled, so that full intensity becomes
        // 255. With 5 bits, at runs through 3 and -2: v = 31 gives 0xF8 | 0x07 = 0xFF, and v = 16
        // gives 0x80 | 0x04 = 0x84.
        for (int at = 8 - bits; at > -bits; at -= bits)
            out |= at >= 0 ? v << at : v >> -at;
        channel.scale[v] = uint8_t(out);
    }
}

struct MaskedPixels {
    Channel red, green, blue;
    uint32_t Convert(uint32_t v) const
    {
        // MakeChannel leaves at most 8 bits between a mask's ends, so each index stays below 256.
        return uint32_t(red.scale[(v & red.mask) >> red.shift]) << 16 |
               uint32_t(green.scale[(v & green.mask) >> green.shift]) << 8 |
               blue.scale[(v & blue.mask) >> blue.shift];
    }
};

template <int Depth>
void ConvertIndexedRow(const BYTE *src, uint32_t *dst, LONG width, const uint32_t *palette)
{
    constexpr int perByte = 8 / Depth;
    constexpr unsigned valueMask = (1u << Depth) - 1;
    LONG x = 0;
    for (; x + perByte <= width; x += perByte) {
        unsigned b = *src++;
        // The leftmost pixel is in the highest bits: at depth 4, k = 0 shifts by 4 and k = 1 by 0.
        for (int k = 0; k < perByte; ++k)
            dst[x + k] = palette[(b >> (8 - Depth * (k + 1))) & valueMask];
    }
    // A last byte that is only partly used. Ten pixels at depth 1 take eight from the first byte
    // and the top two bits of the second; when the width fills its bytes exactly, no further byte
    // is read.
    if (x < width) {
        unsigned b = *src;
        for (int k = 0; x < width; ++x, ++k)
            dst[x] = palette[(b >> (8 - Depth * (k + 1))) & valueMask];
    }
}

void Convert8Row(const BYTE *src, uint32_t *dst, LONG width, const uint32_t *palette)
{
    for (LONG x = 0; x < width; ++x)
        dst[x] = palette[src[x]];
}

void Convert16Row(const BYTE *src, uint32_t *dst, LONG width, const MaskedPixels &masked)
{
    for (LONG x = 0; x < width; ++x) {
        uint32_t v = uint32_t(src[2 * x]) | uint32_t(src[2 * x + 1]) << 8;
        dst[x] = masked.Convert(v);
    }
}

void Convert32Row(const BYTE *src, uint32_t *dst, LONG width)
{
    for (LONG x = 0; x < width; ++x) {
        uint32_t v;
        std::memcpy(&v, src + 4 * size_t(x), sizeof v);
        // The fourth byte is not colour, and is cleared to keep the pixel's top byte zero.
        dst[x] = v & 0x00FFFFFF;
    }
}

void Convert32MaskedRow(const BYTE *src, uint32_t *dst, LONG width, const MaskedPixels &masked)
{
    for (LONG x = 0; x < width; ++x) {
        uint32_t v;
        std::memcpy(&v, src + 4 * size_t(x), sizeof v);
        dst[x] = masked.Convert(v);
    }
}

void SetUncompressedRows(Surface &pixels, LONG scanStart, LONG rows, LONG width, size_t stride,
                         const BYTE *buffer, const SourceFormat &format)
{
    MaskedPixels masked;
    // Built once for all rows, as filling the tables costs more than converting a few pixels.
    // Plain 32-bit rows have zero masks and do not use them.
    if (format.depth == 16 || format.depth == 32) {
        MakeChannel(format.masks[0], masked.red);
        MakeChannel(format.masks[1], masked.green);
        MakeChannel(format.masks[2], masked.blue);
    }
    for (LONG i = 0; i < rows; ++i) {
        // Source rows are a full stride apart even when width has been clipped to a narrower
        // bitmap.
        const BYTE *src = buffer + size_t(i) * stride;
        uint32_t *dst = pixels.PixelRow(scanStart + i);
        switch (format.depth) {
        case 1: ConvertIndexedRow<1>(src, dst, width, format.palette); break;
        case 2: ConvertIndexedRow<2>(src, dst, width, format.palette); break;
        case 4: ConvertIndexedRow<4>(src, dst, width, format.palette); break;
        case 8: Convert8Row(src, dst, width, format.palette); break;
        case 16: Convert16Row(src, dst, width, masked); break;
        case 24: ExpandBgrRow(src, dst, width, 0); break;
        case 32:
            if (format.compression == BCA_BITFIELDS)
                Convert32MaskedRow(src, dst, width, masked);
            else
                Convert32Row(src, dst, width);
            break;
        }
    }
}

// Run-length encoded rows, 8 or 4 bits per index. Pixels past width or rows are
// dropped; the block is never read past size.
void DecodeRunLength(Surface &pixels, LONG scanStart, LONG rows, LONG width, const BYTE *data,
                     size_t size, bool fourBits, const uint32_t *palette)
{
    // Wider than LONG, as runs and deltas may carry the position far beyond the bitmap before it
    // is tested.
    int64_t x = 0;
    int64_t y = 0;
    size_t at = 0;
    // Each code is two bytes, so both must be there. The test on y also guards PixelRow below
    // after a delta has moved down.
    while (y < rows && at + 2 <= size) {
        unsigned count = data[at];
        unsigned value = data[at + 1];
        at += 2;
        if (count > 0) {
            uint32_t *row = pixels.PixelRow(scanStart + LONG(y));
            int64_t end = std::min<int64_t>(x + count, width);
            if (fourBits) {
                uint32_t colours[2] = {palette[value >> 4], palette[value & 15]};
                // The two indexes alternate from the run's own start, high half first, whatever
                // column x is.
                for (int64_t i = x; i < end; ++i)
                    row[i] = colours[(i - x) & 1];
            } else {
                // When x is already past width, end is less than x; the min makes the range empty
                // instead of reversed.
                std::fill(row + std::min<int64_t>(x, end), row + end, palette[value]);
            }
            // Advances by the full count even if clipped, so that later codes land where the
            // encoder placed them.
            x += count;
            continue;
        }
        switch (value) {
        case 0:  // end of line
            x = 0;
            ++y;
            break;
        case 1:  // end of bitmap
            return;
        case 2:  // delta
            if (at + 2 > size)
                return;
            // Pixels that a delta jumps over are not written and keep what the bitmap had.
            x += data[at];
            y += data[at + 1];
            at += 2;
            break;
        default: {  // absolute run, padded to 16 bits
            // Five 4-bit indexes take 3 bytes, the last one half used.
            size_t bytes = fourBits ? (value + 1) / 2 : value;
            // A block cut short still gives the pixels it has; the test after the loop then ends
            // decoding.
            size_t available = std::min(bytes, size - at);
            const BYTE *run = data + at;
            uint32_t *row = pixels.PixelRow(scanStart + LONG(y));
            int64_t end = std::min<int64_t>(x + value, width);
            for (int64_t i = x; i < end; ++i) {
                size_t n = size_t(i - x);
                size_t byte = fourBits ? n / 2 : n;
                if (byte >= available)
                    break;
                unsigned index = fourBits ? ((n & 1) ? run[byte] & 15 : run[byte] >> 4) : run[byte];
                row[i] = palette[index];
            }
            if (available < bytes)
                return;
            x += value;
            // Steps over the padding byte: a run of 3 bytes moves at by 4. This may put at one
            // past size, which the loop's test catches.
            at += (bytes + 1) & ~size_t(1);
            break;
        }
        }
    }
}

// All of a bitmap's rows, 24-bit at its own width, take the caller's block's
// pages over where the block allows it, instead of a converted copy.
bool KeepTrueColourRows(Bitmap &bitmap, const BYTE *buffer, size_t stride, const SourceFormat &format)
{
    // KeptRow is read at the bitmap's width with no conversion, so the rows must already be plain
    // 24-bit ones as wide as the bitmap.
    if (format.depth != 24 || format.compression != BCA_UNCOMP || format.cx != ULONG(bitmap.Width()))
        return false;
    PmBlockView view;
    // When no view can be had the bitmap is still unchanged, and the caller goes on to convert.
    if (!PmTakeBlockView(buffer, stride * size_t(bitmap.Height()), view))
        return false;
    bitmap.KeepRows(view, stride);
    return true;
}

}  // namespace

// Returns the number of rows that fell inside the bitmap, or GPI_ALTERROR if the arguments or
// format are refused before anything is written.
LONG SetBitmapRows(Bitmap &bitmap, LONG scanStart, LONG scans, const BYTE *buffer,
                   const BITMAPINFO2 *info)
{
    if (!info || scanStart < 0 || scans < 0 || (scans > 0 && !buffer))
        return GPI_ALTERROR;
    SourceFormat format;
    if (!ReadFormat(info, format) || !FormatIsSupported(format))
        return GPI_ALTERROR;

    // Subtracting from the height, instead of adding scans to scanStart, cannot overflow. Starting
    // at 8 in a bitmap 10 high, 5 scans become 2 rows.
    LONG rows = scanStart < bitmap.Height() ? std::min(scans, bitmap.Height() - scanStart) : 0;
    LONG width = LONG(std::min<uint64_t>(format.cx, uint64_t(bitmap.Width())));
    // Rows are padded to whole 32-bit words. Five pixels at 24 bits are 120 bits, (120 + 31) / 32
    // = 4 words, so 16 bytes. It uses the caller's cx, as that is how the buffer is laid out.
    uint64_t stride = (uint64_t(format.depth) * format.cx + 31) / 32 * 4;
    if (rows <= 0 || width <= 0)
        return std::max<LONG>(rows, 0);
    // Rows that cover the whole bitmap leave nothing at the unset colour, nor
    // anything of rows kept before.
    const bool runLength = format.compression == BCA_RLE8 || format.compression == BCA_RLE4;
    // Run-length data does not count as whole, since deltas and early ends may skip pixels.
    const bool wholeBitmap = !runLength && scanStart == 0 && rows == bitmap.Height() && width == bitmap.Width();
    if (wholeBitmap && KeepTrueColourRows(bitmap, buffer, size_t(stride), format))
        return rows;
    // PixelsToOverwrite leaves old contents undefined, which is right only if every pixel is about
    // to be written; otherwise PixelsForDrawing first fills or converts what is there.
    Surface &pixels = wholeBitmap ? bitmap.PixelsToOverwrite() : bitmap.PixelsForDrawing();

    if (runLength) {
        // A run-length block is cbImage bytes long, which may be more than
        // the rows it decodes to.
        uint64_t size = format.cbImage != 0 ? format.cbImage : stride * format.cy;
        // Matters where size_t is 32 bits: the cast below would cut the size short.
        if (size > SIZE_MAX)
            return GPI_ALTERROR;
        DecodeRunLength(pixels, scanStart, rows, width, buffer, size_t(size),
                        format.compression == BCA_RLE4, format.palette);
    } else {
        SetUncompressedRows(pixels, scanStart, rows, width, size_t(stride), buffer, format);
    }
    return rows;
}

LONG APIENTRY GpiSetBitmapBits(HPS hps, LONG lScanStart, LONG lScans, const BYTE *pbBuffer,
                               const BITMAPINFO2 *pbmiInfoTable)
{
    PresentationSpace *ps = FindPresentationSpace(hps);
    // The rows go to whichever bitmap is selected in the space; with none selected the call fails.
    Bitmap *bitmap = ps ? FindBitmap(ps->bitmap) : nullptr;
    if (!bitmap)
        return GPI_ALTERROR;
    return SetBitmapRows(*bitmap, lScanStart, lScans, pbBuffer, pbmiInfoTable);
}

namespace {

// Rows of 0x00RRGGBB pixels as blue, green, red bytes, with a fourth zero
// byte at 32 bits; the row's padding is cleared.
void GetTrueColourRow(const uint32_t *src, BYTE *dst, LONG width, ULONG depth, size_t stride)
{
    const size_t bytesPerPixel = depth / 8;
    BYTE *at = dst;
    for (LONG x = 0; x < width; ++x, at += bytesPerPixel) {
        const uint32_t pixel = src[x];
        at[0] = BYTE(pixel);
        at[1] = BYTE(pixel >> 8);
        at[2] = BYTE(pixel >> 16);
        if (bytesPerPixel == 4)
            at[3] = 0;
    }
    // The distance covered so far gives the padding: 5 pixels at 24 bits use 15 of 16 bytes, so
    // one is cleared. At 32 bits there is none.
    std::memset(at, 0, stride - size_t(at - dst));
}

}  // namespace

// Only the true-colour formats can be read back: the layer keeps no palette to
// map pixels to indexes.
LONG APIENTRY GpiQueryBitmapBits(HPS hps, LONG lScanStart, LONG lScans, PBYTE pbBuffer,
                                 PBITMAPINFO2 pbmiInfoTable)
{
    PresentationSpace *ps = FindPresentationSpace(hps);
    Bitmap *bitmap = ps ? FindBitmap(ps->bitmap) : nullptr;
    if (!bitmap || !pbmiInfoTable || lScanStart < 0 || lScans < 0 || (lScans > 0 && !pbBuffer))
        return GPI_ALTERROR;
    ULONG cbFix;
    std::memcpy(&cbFix, pbmiInfoTable, sizeof cbFix);
    if (cbFix != sizeof(BITMAPINFOHEADER) && cbFix < 16)
        return GPI_ALTERROR;
    // Only the format is taken from the caller's header; the width and row count below come from
    // the bitmap, so the buffer must fit rows of the bitmap's width.
    const BITMAPINFOHEADER2 wanted = WidenHeader(pbmiInfoTable);
    const ULONG depth = ULONG(wanted.cBitCount) * ULONG(wanted.cPlanes);
    if (wanted.ulCompression != BCA_UNCOMP || (depth != 24 && depth != 32))
        return GPI_ALTERROR;

    const LONG width = bitmap->Width();
    const LONG rows = lScanStart < bitmap->Height() ? std::min(lScans, bitmap->Height() - lScanStart) : 0;
    const size_t stride = (size_t(depth) * size_t(width) + 31) / 32 * 4;
    // Null here means the bitmap holds kept rows, which are copied below without being converted
    // first.
    if (const Surface *pixels = bitmap->PixelsForReading()) {
        for (LONG i = 0; i < rows; ++i)
            GetTrueColourRow(pixels->PixelRow(lScanStart + i), pbBuffer + size_t(i) * stride, width, depth, stride);
        return rows;
    }
    const size_t rowBytes = size_t(width) * 3;
    for (LONG i = 0; i < rows; ++i) {
        const BYTE *src = bitmap->KeptRow(lScanStart + i);
        BYTE *dst = pbBuffer + size_t(i) * stride;
        if (depth == 24) {
            // Kept rows already have the wanted byte order. Their padding is the caller's own, so
            // it is cleared here instead of copied.
            std::memcpy(dst, src, rowBytes);
            std::memset(dst + rowBytes, 0, stride - rowBytes);
        } else {
            // Gives the same bytes as GetTrueColourRow: blue, green, red and zero, with no padding
            // to clear.
            ExpandBgrRow(src, dst, width, 0);
        }
    }
    return rows;
}
