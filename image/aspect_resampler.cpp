// Bilinear resampling to square pixels, in integer arithmetic, always to a
// 24-bit picture.
#include "picture_readers.h"

#include <cstdlib>
#include <cstring>

namespace {

const ULONG kHeader2Size = 64;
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

// Blends two bytes by weights that sum to scale. 64-bit so that wide or tall
// pictures cannot wrap the products.
uint64_t Blend(uint64_t a, uint64_t weightA, uint64_t b, uint64_t weightB, uint64_t scale)
{
    return (a * weightA + b * weightB) / scale;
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
    BYTE *out = (BYTE *)calloc(1, (size_t)outSize);
    if (out == NULL) {
        free(info);
        return 0;
    }

    // A field of 0 stands for 1 in the stride, but the reader sized the block
    // by the fields as they are: a zero depth comes with no pixel bytes.
    const bool noPixelBytes = srcHeader->cPlanes == 0 || srcHeader->cBitCount == 0;
    const ULONG bytesPerPixel = noPixelBytes ? 0 : (bitCount * planes) / 8;
    const BYTE *table = (const BYTE *)srcInfo + kHeader2Size;
    const uint64_t w = srcWidth, h = srcHeight, w2 = newWidth, h2 = newHeight;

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

    *outInfo = info;
    *outBits = out;
    return 1;
}
