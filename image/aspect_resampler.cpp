// Bilinear resampling to square pixels, in integer arithmetic, always to a
// 24-bit picture.
#include "picture_readers.h"

#include "pm_memory.h"

#include <cstdlib>
#include <cstring>

namespace {

const size_t kInfoBlockSize = sizeof(BITMAPINFO2); // header and one colour entry

void SetOutputHeader(BITMAPINFOHEADER2 *header, ULONG width, ULONG height)
{
    memset(header, 0, kHeader2Size);
    header->cbFix = kHeader2Size;
    header->cx = width;
    header->cy = height;
    header->cPlanes = 1;
    header->cBitCount = 24;
}

struct Geometry {
    ULONG srcWidth, srcHeight, newWidth, newHeight, srcStride, outStride, bytesPerPixel;
};

// Blends two bytes by weights that sum to scale. 64-bit so that wide or tall
// pictures cannot wrap the products.
uint64_t Blend(uint64_t a, uint64_t weightA, uint64_t b, uint64_t weightB, uint64_t scale)
{
    return (a * weightA + b * weightB) / scale;
}

// The rule as it reads: every output byte from its four source samples.
void ResamplePlain(const Geometry &g, const BYTE *srcBits, const BYTE *table, BYTE *out)
{
    const uint64_t w = g.srcWidth, h = g.srcHeight, w2 = g.newWidth, h2 = g.newHeight;
    const ULONG bytesPerPixel = g.bytesPerPixel, srcStride = g.srcStride, outStride = g.outStride;
    for (uint64_t y = 0; y < h2; y++) {
        const uint64_t sy = y * h / h2;
        const uint64_t sy1 = sy + 1 < h ? sy + 1 : sy;
        const uint64_t fy = y * h - sy * h2; // weight of row sy1
        const uint64_t gy = (sy + 1) * h2 - y * h; // weight of row sy
        BYTE *dest = out + (size_t)(outStride * y);
        for (uint64_t x = 0; x < w2; x++, dest += 3) {
            if (bytesPerPixel != 3 && bytesPerPixel != 1) {
                dest[0] = dest[1] = dest[2] = 255;
                continue;
            }
            const uint64_t sx = x * w / w2;
            const uint64_t sx1 = sx + 1 < w ? sx + 1 : sx;
            const uint64_t fx = x * w - sx * w2; // weight of column sx1
            const uint64_t gx = (sx + 1) * w2 - x * w; // weight of column sx
            const BYTE *p00 = srcBits + srcStride * sy + bytesPerPixel * sx;
            const BYTE *p10 = srcBits + srcStride * sy + bytesPerPixel * sx1;
            const BYTE *p01 = srcBits + srcStride * sy1 + bytesPerPixel * sx;
            const BYTE *p11 = srcBits + srcStride * sy1 + bytesPerPixel * sx1;
            if (bytesPerPixel == 1) {
                // Palette indexes: blend the entries' blue, green and red.
                p00 = table + 4 * (size_t)*p00;
                p10 = table + 4 * (size_t)*p10;
                p01 = table + 4 * (size_t)*p01;
                p11 = table + 4 * (size_t)*p11;
            }
            for (int k = 0; k < 3; k++) {
                const uint64_t upper = Blend(p11[k], fx, p01[k], gx, w2);
                const uint64_t lower = Blend(p10[k], fx, p00[k], gx, w2);
                dest[k] = (BYTE)Blend(upper, fy, lower, gy, h2);
            }
        }
    }

}

// n / d for n <= 255 * d by a multiplication: with 2^L <= d and
// m = ceil(2^(32+L) / d), the error of n * m / 2^(32+L) stays below 1/d as
// long as 255 * d * d < 2^(31+L+1), which holds for d below kMaxFastDivisor.
const uint64_t kMaxFastDivisor = UINT64_C(1) << 23;

struct Divider {
    uint64_t multiplier;
    int shift;
    bool powerOfTwo;

    explicit Divider(uint64_t d)
    {
        int low = 0;
        while ((UINT64_C(2) << low) <= d)
            low++;
        powerOfTwo = d == (UINT64_C(1) << low);
        shift = powerOfTwo ? low : 32 + low;
        multiplier = powerOfTwo ? 1 : ((UINT64_C(1) << shift) + d - 1) / d;
    }
    uint32_t Divide(uint32_t n) const { return (uint32_t)(((uint64_t)n * multiplier) >> shift); }
};

struct Column {
    uint32_t at0, at1;   // byte offsets of columns sx and sx1 in a source row
    uint32_t weight0, weight1;
};

// A source row blended across to the new width: the horizontal half of every
// output byte, computed once for all output rows that read that source row.
void BlendRowAcross(const Geometry &g, const Column *columns, const Divider &across,
                    const BYTE *src, const BYTE *table, BYTE *row)
{
    // Same width: every column's weight is all on column sx, which is x.
    if (g.newWidth == g.srcWidth) {
        if (g.bytesPerPixel == 3) {
            memcpy(row, src, (size_t)g.newWidth * 3);
            return;
        }
        for (ULONG x = 0; x < g.newWidth; x++, row += 3)
            memcpy(row, table + 4 * (size_t)src[x], 3);
        return;
    }
    if (g.bytesPerPixel == 3) {
        for (ULONG x = 0; x < g.newWidth; x++, row += 3) {
            const Column &c = columns[x];
            for (int k = 0; k < 3; k++)
                row[k] = (BYTE)across.Divide(src[c.at1 + k] * c.weight1 + src[c.at0 + k] * c.weight0);
        }
        return;
    }
    for (ULONG x = 0; x < g.newWidth; x++, row += 3) {
        const Column &c = columns[x];
        const BYTE *p0 = table + 4 * (size_t)src[c.at0];
        const BYTE *p1 = table + 4 * (size_t)src[c.at1];
        for (int k = 0; k < 3; k++)
            row[k] = (BYTE)across.Divide(p1[k] * c.weight1 + p0[k] * c.weight0);
    }
}

// The same bytes as ResamplePlain; false, with nothing written, where the
// sizes are beyond the exact multiplications or the tables cannot be had.
bool ResampleByRows(const Geometry &g, const BYTE *srcBits, const BYTE *table, BYTE *out)
{
    if ((g.bytesPerPixel != 3 && g.bytesPerPixel != 1) || g.newWidth >= kMaxFastDivisor
        || g.newHeight >= kMaxFastDivisor)
        return false;
    Column *columns = (Column *)malloc(sizeof(Column) * g.newWidth);
    BYTE *rows = (BYTE *)malloc((size_t)g.newWidth * 3 * 2);
    if (columns == NULL || rows == NULL) {
        free(columns);
        free(rows);
        return false;
    }
    const uint64_t w = g.srcWidth, h = g.srcHeight, w2 = g.newWidth, h2 = g.newHeight;
    for (uint64_t x = 0; x < w2; x++) {
        const uint64_t sx = x * w / w2;
        const uint64_t sx1 = sx + 1 < w ? sx + 1 : sx;
        columns[x].at0 = (uint32_t)(sx * g.bytesPerPixel);
        columns[x].at1 = (uint32_t)(sx1 * g.bytesPerPixel);
        columns[x].weight1 = (uint32_t)(x * w - sx * w2);
        columns[x].weight0 = (uint32_t)((sx + 1) * w2 - x * w);
    }
    const Divider across(w2), down(h2);
    // Two blended source rows, kept while consecutive output rows read them.
    BYTE *blended[2] = {rows, rows + (size_t)g.newWidth * 3};
    uint64_t blendedRow[2] = {UINT64_MAX, UINT64_MAX};
    auto rowFor = [&](uint64_t sy, uint64_t keep) -> const BYTE * {
        for (int i = 0; i < 2; i++)
            if (blendedRow[i] == sy)
                return blended[i];
        const int i = blendedRow[0] == keep ? 1 : 0;
        BlendRowAcross(g, columns, across, srcBits + (size_t)(g.srcStride * sy), table, blended[i]);
        blendedRow[i] = sy;
        return blended[i];
    };
    // With gy = h2 - fy, (upper * fy + lower * gy) / h2 is
    // lower + floor((upper - lower) * fy / h2): one table of 511 per row.
    int32_t step[511];
    const size_t rowBytes = (size_t)g.newWidth * 3;
    for (uint64_t y = 0; y < h2; y++) {
        const uint64_t sy = y * h / h2;
        const uint64_t sy1 = sy + 1 < h ? sy + 1 : sy;
        const uint64_t fy = y * h - sy * h2;
        const BYTE *lower = rowFor(sy, sy1);
        const BYTE *upper = rowFor(sy1, sy);
        BYTE *dest = out + (size_t)(g.outStride * y);
        if (fy == 0) {
            memcpy(dest, lower, rowBytes);
            continue;
        }
        for (int k = 1; k <= 255; k++) {
            step[255 + k] = (int32_t)(down.Divide((uint32_t)(k * fy)));
            step[255 - k] = -(int32_t)((k * fy + h2 - 1) / h2);
        }
        step[255] = 0;
        for (size_t i = 0; i < rowBytes; i++)
            dest[i] = (BYTE)(lower[i] + step[255 + upper[i] - lower[i]]);
    }
    free(columns);
    free(rows);
    return true;
}
} // namespace

int ResampleAspect(PBITMAPINFO2 *outInfo, PBITMAPINFOHEADER2 outHeader, PBYTE *outBits,
                   const BITMAPINFO2 *srcInfo, const BITMAPINFOHEADER2 *srcHeader,
                   const BYTE *srcBits, ULONG newWidth, ULONG newHeight)
{
    *outInfo = NULL;
    *outBits = NULL;
    SetOutputHeader(outHeader, newWidth, newHeight);

    const ULONG outStride = BitmapStride(24, 1, newWidth);
    const uint64_t outSize = (uint64_t)outStride * newHeight;
    const ULONG srcWidth = srcHeader->cx;
    const ULONG srcHeight = srcHeader->cy;
    const ULONG planes = srcHeader->cPlanes != 0 ? srcHeader->cPlanes : 1;
    const ULONG bitCount = srcHeader->cBitCount != 0 ? srcHeader->cBitCount : 1;
    const ULONG srcStride = BitmapStride(bitCount, planes, srcWidth);
    // An empty output or source has nothing to sample; an unrepresentable
    // size cannot be indexed.
    if (newWidth == 0 || newHeight == 0 || outStride == 0 || outSize > 0xFFFFFFFFu
        || srcWidth == 0 || srcHeight == 0 || srcStride == 0)
        return 0;

    PBITMAPINFO2 info = (PBITMAPINFO2)calloc(1, kInfoBlockSize);
    if (info == NULL)
        return 0;
    SetOutputHeader((BITMAPINFOHEADER2 *)info, newWidth, newHeight);

    // Cleared once: this also sets every row's padding.
    BYTE *out = (BYTE *)PmAllocateBlock((size_t)outSize);
    if (out == NULL) {
        free(info);
        return 0;
    }
    memset(out, 0, (size_t)outSize);

    // A field of 0 stands for 1 in the stride, but the reader sized the block
    // by the fields as they are: a zero depth comes with no pixel bytes.
    const bool noPixelBytes = srcHeader->cPlanes == 0 || srcHeader->cBitCount == 0;
    const ULONG bytesPerPixel = noPixelBytes ? 0 : (bitCount * planes) / 8;
    const BYTE *table = (const BYTE *)srcInfo + kHeader2Size;
    const Geometry g = {srcWidth, srcHeight, newWidth, newHeight, srcStride, outStride, bytesPerPixel};
    if (!ResampleByRows(g, srcBits, table, out))
        ResamplePlain(g, srcBits, table, out);

    *outInfo = info;
    *outBits = out;
    return 1;
}
