// The BMP reader: OS/2 1.x, OS/2 2.x and Windows info headers, pixels handed
// over as the file stores them (only top-down files are turned upright).
#include "picture_file.h"
#include "picture_readers.h"

#include "pm_memory.h"
#include "pm_work_shares.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// File header (14 bytes) plus the first 64 bytes of the info header.
const size_t kHeaderBufferSize = 78;
const size_t kFileHeaderSize = 14;
const ULONG kCoreHeaderSize = 12;
// cx, cy, cPlanes and cBitCount of the 2.x and Windows headers end here.
const ULONG kSizeFieldsEnd = 16;

// How far the pixel block may reach beyond the bytes the file actually holds
// from offBits on. Short files are still shown zero-filled, but a header
// claiming gigabytes more than the file could ever supply is refused before
// anything that large is allocated. RLE data, which can legitimately decode to
// far more than its own size, is bounded by the same rule because the block
// is sized by the decoded picture.
const uint64_t kMaxUnbackedPixelBytes = UINT64_C(1) << 30;

// Windows headers of 52 bytes and more carry the bit-field masks themselves,
// at header offset 40.
const ULONG kMaskedHeaderSize = 52;
const size_t kMaskOffset = 40;
const ULONG kMaskCount = 3;
const ULONG kAlphaBitFields = 6;

// Large pixel arrays are read by several threads, each filling (and so
// faulting in) its own share of the block. A share is at least this large, or
// starting a thread costs more than it saves. Fresh pages cost more than the
// copy out of the page cache, and the block's pages fault in side by side, so
// that shares this small still pay for their threads.
const size_t kLeastShareBytes = size_t(4) << 20;
const int kMostReaders = 16;
const size_t kPageBytes = 4096;

ULONG GetLe32(const BYTE *p)
{
    return (ULONG)p[0] | ((ULONG)p[1] << 8) | ((ULONG)p[2] << 16) | ((ULONG)p[3] << 24);
}

USHORT GetLe16(const BYTE *p)
{
    return (USHORT)(p[0] | (p[1] << 8));
}

void PutLe32(BYTE *p, ULONG v)
{
    p[0] = (BYTE)v;
    p[1] = (BYTE)(v >> 8);
    p[2] = (BYTE)(v >> 16);
    p[3] = (BYTE)(v >> 24);
}

void PutLe16(BYTE *p, USHORT v)
{
    p[0] = (BYTE)v;
    p[1] = (BYTE)(v >> 8);
}

// Rewrites the info header in the 78-byte buffer to the 64-byte form, stores
// where the colour table starts and returns the size of one table entry.
ULONG NormaliseInfoHeader(BYTE *buffer, uint64_t *tableOffset)
{
    BYTE *fix = buffer + kFileHeaderSize;
    const ULONG size = GetLe32(fix);
    ULONG entrySize = 4;
    if (size == kCoreHeaderSize) {
        const USHORT cx = GetLe16(fix + 4);
        const USHORT cy = GetLe16(fix + 6);
        const USHORT planes = GetLe16(fix + 8);
        const USHORT bitCount = GetLe16(fix + 10);
        memset(fix + 12, 0, kHeader2Size - 12);
        PutLe32(fix + 4, cx);
        PutLe32(fix + 8, cy);
        PutLe16(fix + 12, planes);
        PutLe16(fix + 14, bitCount);
        // Wraps for absurd sizes; the reader refuses those before using it.
        PutLe32(fix + 20, BitmapStride(bitCount, planes, cx) * cy);
        *tableOffset = kFileHeaderSize + kCoreHeaderSize;
        entrySize = 3;
    } else {
        if (size < kHeader2Size)
            memset(fix + size, 0, kHeader2Size - size);
        *tableOffset = kFileHeaderSize + (uint64_t)size;
    }
    PutLe32(fix, kHeader2Size);
    return entrySize;
}

// Widens 3-byte entries to 4-byte ones in place, last entry first so that no
// entry is overwritten before it has moved.
void ExpandCoreColourTable(PBITMAPINFO2 info, ULONG entries, ULONG entrySize)
{
    if (entries == 0 || entrySize != 3)
        return;
    BYTE *table = (BYTE *)info + kHeader2Size;
    for (size_t k = entries; k-- > 0;) {
        const BYTE blue = table[3 * k];
        const BYTE green = table[3 * k + 1];
        const BYTE red = table[3 * k + 2];
        table[4 * k] = blue;
        table[4 * k + 1] = green;
        table[4 * k + 2] = red;
        table[4 * k + 3] = 0;
    }
}

// Reads up to size bytes from offset on, as far as the file goes, and returns
// how many it got.
size_t ReadAt(int fd, BYTE *dest, size_t size, uint64_t offset)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = pread(fd, dest + got, size - got, (off_t)(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += (size_t)n;
    }
    return got;
}

// For heap blocks, which hold whatever was freed there before.
void ReadZeroFilled(BYTE *dest, size_t size, int fd, uint64_t offset)
{
    const size_t got = ReadAt(fd, dest, size, offset);
    memset(dest + got, 0, size - got);
}

// Reads rows stored top row first straight into their places bottom row
// first, a batch of rows a call, as far as the file goes.
void ReadRowsReversed(int fd, BYTE *pixels, size_t stride, size_t rows, uint64_t offset)
{
    if (stride == 0)
        return;
    struct iovec batch[IOV_MAX];
    size_t row = 0;
    size_t within = 0; // bytes of that row read by a call that stopped inside it
    while (row < rows) {
        int count = 0;
        for (size_t r = row; r < rows && count < IOV_MAX; r++, count++) {
            const size_t skip = r == row ? within : 0;
            batch[count].iov_base = pixels + (rows - 1 - r) * stride + skip;
            batch[count].iov_len = stride - skip;
        }
        const ssize_t n = preadv(fd, batch, count, (off_t)offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        offset += (uint64_t)n;
        within += (size_t)n;
        row += within / stride;
        within %= stride;
    }
}

uint64_t FileSize(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size < 0)
        return 0;
    return (uint64_t)st.st_size;
}

// What the headers say the picture needs, worked out before anything is
// allocated for it.
struct BmpLayout {
    ULONG offBits;
    uint64_t tableOffset;
    ULONG fileHeaderSize;
    ULONG entrySize;
    ULONG entries;
    ULONG stride;
    uint64_t blockSize;
    bool topDown;
    bool bitFields;
};

// The file header and the info header's form from the 78-byte buffer, the
// info header left in it in the 2.x form with an upright height; false when
// there is no picture at all.
bool ReadHeaderForm(BYTE *buffer, uint64_t fileSize, BmpLayout *layout)
{
    BYTE *fix = buffer + kFileHeaderSize;
    layout->offBits = GetLe32(buffer + 10);
    layout->fileHeaderSize = GetLe32(fix);
    // Without the picture's size and depth (the 1.x header's 12 bytes, the first
    // 16 of any other, or a smaller header whole) there is no picture at all.
    const ULONG sizeFields = std::min(layout->fileHeaderSize, kSizeFieldsEnd);
    if (layout->fileHeaderSize < kCoreHeaderSize || fileSize < kFileHeaderSize + (uint64_t)sizeFields)
        return false;
    layout->entrySize = 4;
    layout->tableOffset = kFileHeaderSize + kHeader2Size;
    if (layout->fileHeaderSize != kHeader2Size)
        layout->entrySize = NormaliseInfoHeader(buffer, &layout->tableOffset);

    // A negative height marks rows stored top row first; the 12-byte header's
    // 16-bit height is always unsigned.
    layout->topDown = false;
    if (layout->fileHeaderSize != kCoreHeaderSize && (LONG)GetLe32(fix + 8) < 0) {
        layout->topDown = true;
        PutLe32(fix + 8, 0u - GetLe32(fix + 8));
    }

    // Bit fields with an alpha mask after the other three: the alpha is not
    // shown, so the picture is handed over as plain bit fields.
    const ULONG fileDepth = (ULONG)GetLe16(fix + 12) * GetLe16(fix + 14);
    if (GetLe32(fix + 16) == kAlphaBitFields && (fileDepth == 16 || fileDepth == 32))
        PutLe32(fix + 16, BCA_BITFIELDS);
    return true;
}

// The colour table's entries, or the bit-field masks in their place.
void CountTableEntries(BYTE *fix, PBITMAPINFOHEADER2 header, BmpLayout *layout)
{
    const ULONG depth = (ULONG)header->cBitCount * header->cPlanes;
    layout->entries = depth < 24 ? (ULONG)1 << depth : 1;
    layout->bitFields = header->ulCompression == BCA_BITFIELDS && (depth == 16 || depth == 32);
    // The three masks of a bit-field file follow the header where a colour
    // table would be; with a single entry the bitmap would get only the red
    // mask and show wrong colours.
    if (layout->bitFields && layout->entries < kMaskCount)
        layout->entries = kMaskCount;
    // The 2.x header's fields where a Windows header keeps its masks are no
    // masks; the bitmap would take them for masks unless they are zero.
    if (layout->bitFields && layout->fileHeaderSize == kHeader2Size) {
        memset(fix + kMaskOffset, 0, kMaskCount * 4);
        memset((BYTE *)header + kMaskOffset, 0, kMaskCount * 4);
    }
}

// The pixel block's stride and size; false when the picture is refused.
bool SizePixelBlock(PBITMAPINFOHEADER2 header, uint64_t fileSize, BmpLayout *layout)
{
    const ULONG depth = (ULONG)header->cBitCount * header->cPlanes;
    layout->stride = BitmapStride(header->cBitCount, header->cPlanes, header->cx);
    const uint64_t imageSize = (uint64_t)layout->stride * header->cy;
    const uint64_t backed = fileSize > layout->offBits ? fileSize - layout->offBits : 0;
    const bool strideOverflows = layout->stride == 0 && (uint64_t)depth * header->cx != 0;
    // Only uncompressed rows (bit fields included) can be turned upright.
    const bool flippable = header->ulCompression == BCA_UNCOMP || layout->bitFields;
    if (strideOverflows || imageSize > 0xFFFFFFFFu || imageSize > backed + kMaxUnbackedPixelBytes
        || (uint64_t)header->cx * header->cy > kMaxPicturePixels || (layout->topDown && !flippable))
        return false;

    // Run-length data of small or noisy pictures is often longer than the
    // rows it decodes to, so such a block holds all the file has (up to what
    // any run-length coding of the picture can take), and cbImage tells the
    // bitmap how much of it there is.
    layout->blockSize = imageSize;
    if (header->ulCompression == BCA_RLE8 || header->ulCompression == BCA_RLE4) {
        const uint64_t longest = 4 * imageSize + 2 * (uint64_t)header->cy + 2;
        layout->blockSize = std::max(imageSize, std::min(backed, longest));
        if (layout->blockSize > 0xFFFFFFFFu)
            return false;
        header->cbImage = (ULONG)layout->blockSize;
    }
    return true;
}

// Reads both headers from the 78-byte buffer into header and attrs; false when
// the picture is refused.
bool ReadLayout(BYTE *buffer, int fd, ImageAttributes *attrs, PBITMAPINFOHEADER2 header,
                BmpLayout *layout)
{
    const uint64_t fileSize = FileSize(fd);
    if (!ReadHeaderForm(buffer, fileSize, layout))
        return false;
    BYTE *fix = buffer + kFileHeaderSize;
    memcpy(header, fix, kHeader2Size);
    attrs->width = header->cx;
    attrs->height = header->cy;
    attrs->xResolution = header->cxResolution;
    attrs->yResolution = header->cyResolution;
    attrs->planes = header->cPlanes;
    attrs->bitCount = header->cBitCount;
    CountTableEntries(fix, header, layout);
    return SizePixelBlock(header, fileSize, layout);
}

// The header followed by the colour table (or the bit-field masks), in the
// 4-byte entries of the 2.x form.
PBITMAPINFO2 ReadInfoBlock(const BYTE *buffer, int fd, const BITMAPINFOHEADER2 *header,
                           const BmpLayout &layout)
{
    const size_t tableSize = (size_t)layout.entries * 4;
    PBITMAPINFO2 infoBlock = (PBITMAPINFO2)malloc(kHeader2Size + tableSize);
    if (infoBlock == NULL)
        return NULL;
    const BYTE *fix = buffer + kFileHeaderSize;
    memcpy(infoBlock, fix, kHeader2Size);
    infoBlock->cbImage = header->cbImage;
    BYTE *table = (BYTE *)infoBlock + kHeader2Size;
    ReadZeroFilled(table, tableSize, fd, layout.tableOffset);
    if (layout.bitFields && layout.fileHeaderSize >= kMaskedHeaderSize
        && layout.fileHeaderSize != kHeader2Size)
        memcpy(table, fix + kMaskOffset, kMaskCount * 4);
    ExpandCoreColourTable(infoBlock, layout.entries, layout.entrySize);
    return infoBlock;
}

// One reader's part of the pixel array: bytes of it, or for a top-down file
// whole rows, which land in reverse order at the block's other end.
struct PixelShare {
    int fd;
    BYTE *dest;
    size_t bytes;
    size_t stride;
    uint64_t offset;
    bool topDown;
};

void ReadShare(const PixelShare &share)
{
    if (share.topDown)
        ReadRowsReversed(share.fd, share.dest, share.stride, share.bytes / share.stride,
                         share.offset);
    else
        (void)ReadAt(share.fd, share.dest, share.bytes, share.offset);
}

void ReadShareOf(void *shares, int share)
{
    ReadShare(((const PixelShare *)shares)[share]);
}

// Shares split on row boundaries for top-down files, on page boundaries
// otherwise, so that no two readers touch one page of the block.
int SplitPixels(int fd, BYTE *pixels, const BmpLayout &layout, ULONG rows, PixelShare *shares)
{
    const size_t total = (size_t)layout.blockSize;
    const bool topDown = layout.topDown && layout.stride != 0;
    const size_t unit = topDown ? layout.stride : kPageBytes;
    const size_t units = topDown ? rows : (total + kPageBytes - 1) / kPageBytes;
    const size_t count = std::min((size_t)WorkerCount(total, kLeastShareBytes, kMostReaders),
                                  std::max<size_t>(1, units));
    for (size_t i = 0; i < count; i++) {
        const size_t first = std::min(total, units * i / count * unit);
        const size_t end = std::min(total, units * (i + 1) / count * unit);
        PixelShare &share = shares[i];
        share.fd = fd;
        share.bytes = end - first;
        share.stride = layout.stride;
        share.offset = layout.offBits + (uint64_t)first;
        share.topDown = topDown;
        share.dest = pixels + (topDown ? total - end : first);
    }
    return (int)count;
}

// The rows as the file stores them, read straight into the block and turned
// upright on the way when stored top row first. What the file does not hold
// keeps the block's zeros, so that a short file claiming a huge picture costs
// only the pages it fills.
BYTE *ReadPixels(int fd, const BmpLayout &layout, ULONG rows)
{
    BYTE *pixels = (BYTE *)PmAllocateBlock((size_t)layout.blockSize);
    if (pixels == NULL)
        return NULL;
    PixelShare shares[kMostReaders];
    RunShares(SplitPixels(fd, pixels, layout, rows, shares), ReadShareOf, shares);
    return pixels;
}

} // namespace

int ReadBmpFile(ImageAttributes *attrs, const char *path, PBYTE *bits,
                PBITMAPINFOHEADER2 header, PBITMAPINFO2 *info)
{
    attrs->width = 0;
    attrs->height = 0;
    if (path == NULL)
        return 0;
    const int fd = OpenPictureDescriptor(path);
    if (fd < 0)
        return 0;

    // Zeroed so that a file shorter than the two headers reads as zeros.
    BYTE *buffer = (BYTE *)calloc(1, kHeaderBufferSize);
    BmpLayout layout;
    PBITMAPINFO2 infoBlock = NULL;
    BYTE *pixels = NULL;
    if (buffer != NULL) {
        (void)ReadAt(fd, buffer, kHeaderBufferSize, 0);
        if (ReadLayout(buffer, fd, attrs, header, &layout))
            infoBlock = ReadInfoBlock(buffer, fd, header, layout);
        if (infoBlock != NULL)
            pixels = ReadPixels(fd, layout, header->cy);
    }
    free(buffer);
    close(fd);
    if (pixels == NULL) {
        free(infoBlock);
        return 0;
    }
    *bits = pixels;
    *info = infoBlock;
    return 1;
}
