// Bilinear resampling to square pixels, in integer arithmetic, always to a
// 24-bit picture.
#include "picture_readers.h"

#include "aspect_kernels.h"
#include "pm_cpu.h"
#include "pm_memory.h"
#include "pm_work_shares.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numeric>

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

// The rule as it reads: every output byte from its four source samples. Kept
// for when the row tables cannot be had.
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

// The pair for the weights f and D - f of a blend divided by D; false where
// the products would not be exact.
bool MakeMultipliers(uint64_t f, uint64_t d, Multiplier *up, Multiplier *down)
{
    if (255 * (d / std::gcd(f, d)) > (UINT64_C(1) << 24))
        return false;
    const uint64_t t = ((f << 24) + d - 1) / d, u = (((d - f) << 24) + d - 1) / d;
    *up = {(uint16_t)(t >> 16), (uint16_t)(t & 0xFFFF)};
    *down = {(uint16_t)(u >> 16), (uint16_t)(u & 0xFFFF)};
    return true;
}

// Every out[i] = (upper[i] * f + lower[i] * (d - f)) / d, for the weights no
// multiplier is exact for.
void BlendRowsDividing(const BYTE *lower, const BYTE *upper, BYTE *out, size_t n, uint64_t f,
                       uint64_t d)
{
    for (size_t i = 0; i < n; i++)
        out[i] = (BYTE)Blend(upper[i], f, lower[i], d - f, d);
}

struct Column {
    uint32_t at0, at1; // byte offsets of columns sx and sx1 in a 24-bit row
    uint32_t weight1;  // of column sx1
};

// What every output row shares: read only while the rows are made.
struct Plan {
    Geometry g;
    const BYTE *srcBits, *table;
    BYTE *out;
    AspectKernels kernels;
    // Across, where the width changes.
    Column *columns;
    ULONG quickColumns; // the first columns, whose 4 bytes at at1 lie in the row
    RowWeights across;  // per byte; null where not every column is exact
    ShuffledGroups shuffled;
};

// Output bytes from the first across, one by one.
void BlendAcrossBytes(const Plan &p, const BYTE *src, BYTE *into, size_t first)
{
    const RowWeights &w = p.across;
    for (size_t i = first; i < (size_t)p.g.newWidth * 3; i++) {
        const Column &c = p.columns[i / 3];
        const size_t k = i % 3;
        into[i] = BlendByte(src[c.at0 + k], src[c.at1 + k], w.upHi[i], w.upLo[i], w.downHi[i],
                            w.downLo[i]);
    }
}

// Bytes of one output row's width, plus room for 4-byte stores at its end.
size_t RowBuffer(const Geometry &g)
{
    return (size_t)g.newWidth * 3 + 4;
}

// Output rows go in runs of a few pages, taken in turn by the threads making
// them, so that a thread that starts late makes fewer. The block is memory
// files, and faults in one file take turns on its locks: runs taken one after
// another lie in different files, a lane of runs per file.
struct Runs {
    ULONG rowsPerRun, count, lanes, perLane;
    std::atomic<uint64_t> next;
};

// What one thread keeps while it makes rows: two source rows blended across,
// kept while consecutive output rows read them, and its own buffers.
struct Band {
    const Plan *plan;
    Runs *runs;
    BYTE *buffers[2];
    BYTE *expanded, *gathered[2]; // a palette row made 24-bit; columns sx, sx1
    const BYTE *rows[2];
    uint64_t rowOf[2];
};

// Source row sy blended across to the new width: in into, or the source row
// itself where the width stays.
const BYTE *BlendAcross(Band &band, uint64_t sy, BYTE *into)
{
    const Plan &p = *band.plan;
    const Geometry &g = p.g;
    const BYTE *src = p.srcBits + (size_t)g.srcStride * sy;
    // Same width: every column's weight is all on column sx, which is x.
    if (g.newWidth == g.srcWidth) {
        if (g.bytesPerPixel == 3)
            return src;
        p.kernels.expandPalette(src, p.table, g.newWidth, into);
        return into;
    }
    if (g.bytesPerPixel == 1) {
        p.kernels.expandPalette(src, p.table, g.srcWidth, band.expanded);
        src = band.expanded;
    }
    if (p.shuffled.pairs != 0) {
        BlendAcrossBytes(p, src, into, p.kernels.blendShuffled(p.shuffled, p.across, src, into));
        return into;
    }
    BYTE *a = band.gathered[0], *b = band.gathered[1];
    ULONG x = 0;
    for (; x < p.quickColumns; x++) {
        memcpy(a + 3 * (size_t)x, src + p.columns[x].at0, 4);
        memcpy(b + 3 * (size_t)x, src + p.columns[x].at1, 4);
    }
    for (; x < g.newWidth; x++) {
        memcpy(a + 3 * (size_t)x, src + p.columns[x].at0, 3);
        memcpy(b + 3 * (size_t)x, src + p.columns[x].at1, 3);
    }
    const size_t n = (size_t)g.newWidth * 3;
    if (p.across.upHi != NULL) {
        p.kernels.blendRows(a, b, into, n, p.across);
        return into;
    }
    for (size_t i = 0; i < n; i++)
        into[i] = (BYTE)Blend(b[i], p.columns[i / 3].weight1, a[i],
                              g.newWidth - p.columns[i / 3].weight1, g.newWidth);
    return into;
}

// Source row sy blended across, from the two kept unless made again; the
// kept row keep is not given up for it. With into, a row made again goes
// there instead of into a buffer of the band's own.
const BYTE *RowFor(Band &band, uint64_t sy, uint64_t keep, BYTE *into = NULL)
{
    for (int i = 0; i < 2; i++)
        if (band.rowOf[i] == sy)
            return band.rows[i];
    int i = band.rowOf[0] == keep ? 1 : 0;
    if (band.rowOf[1 - i] == UINT64_MAX)
        i = 1 - i;
    band.rows[i] = BlendAcross(band, sy, into != NULL ? into : band.buffers[i]);
    band.rowOf[i] = sy;
    return band.rows[i];
}

// Output rows [first, end).
void MakeRows(Band &band, ULONG first, ULONG end)
{
    const Plan &p = *band.plan;
    const Geometry &g = p.g;
    const uint64_t h = g.srcHeight, h2 = g.newHeight;
    const size_t rowBytes = (size_t)g.newWidth * 3;
    for (uint64_t y = first; y < end; y++) {
        BYTE *dest = p.out + (size_t)g.outStride * y;
        const uint64_t sy = y * h / h2;
        const uint64_t sy1 = sy + 1 < h ? sy + 1 : sy;
        const uint64_t fy = y * h - sy * h2; // weight of row sy1
        if (fy == 0) {
            // The row itself: made straight into its place where it is not kept.
            const BYTE *row = RowFor(band, sy, sy, dest);
            if (row != dest)
                memcpy(dest, row, rowBytes);
        } else {
            const BYTE *lower = RowFor(band, sy, sy1);
            const BYTE *upper = RowFor(band, sy1, sy);
            RowWeights down = {NULL, NULL, NULL, NULL, {0, 0}, {0, 0}};
            if (MakeMultipliers(fy, h2, &down.up, &down.down))
                p.kernels.blendRows(lower, upper, dest, rowBytes, down);
            else
                BlendRowsDividing(lower, upper, dest, rowBytes, fy, h2);
        }
    }
}

const size_t kBytesPerRun = size_t(128) << 10;

void PlanRuns(const Geometry &g, Runs &runs)
{
    const size_t rowBytes = g.outStride, bytes = rowBytes * g.newHeight;
    runs.rowsPerRun = rowBytes >= kBytesPerRun ? 1 : (ULONG)(kBytesPerRun / rowBytes);
    runs.count = (ULONG)((g.newHeight + (uint64_t)runs.rowsPerRun - 1) / runs.rowsPerRun);
    const size_t lanes = (bytes + kPmBlockSegment - 1) / kPmBlockSegment;
    runs.lanes = (ULONG)(lanes < runs.count ? lanes : runs.count);
    runs.perLane = (runs.count + runs.lanes - 1) / runs.lanes;
    runs.next.store(0, std::memory_order_relaxed);
}

// The next run's rows; false once every run is taken.
bool TakeRun(Runs &runs, ULONG *first, ULONG *end, ULONG height)
{
    for (;;) {
        const uint64_t turn = runs.next.fetch_add(1, std::memory_order_relaxed);
        if (turn >= (uint64_t)runs.lanes * runs.perLane)
            return false;
        const uint64_t run = turn % runs.lanes * runs.perLane + turn / runs.lanes;
        if (run >= runs.count)
            continue; // the last lane is short
        *first = (ULONG)(run * runs.rowsPerRun);
        *end = (ULONG)(run + 1 == runs.count ? height : (run + 1) * runs.rowsPerRun);
        return true;
    }
}

void MakeBand(Band &band)
{
    ULONG first, end;
    while (TakeRun(*band.runs, &first, &end, band.plan->g.newHeight))
        MakeRows(band, first, end);
}

void MakeBandOf(void *bands, int band)
{
    MakeBand(((Band *)bands)[band]);
}

// The per-column tables of a change of width, in one block at plan.columns;
// false where it cannot be had.
bool PlanAcross(Plan &plan, bool shuffles)
{
    const Geometry &g = plan.g;
    const uint64_t w = g.srcWidth, w2 = g.newWidth, n = w2 * 3, groups = shuffles ? n / 8 : 0;
    void *block = malloc(sizeof(Column) * w2 + sizeof(uint32_t) * groups + 4 * sizeof(uint16_t) * n
                         + 32 * groups);
    if (block == NULL)
        return false;
    plan.columns = (Column *)block;
    uint32_t *groupBase = (uint32_t *)(plan.columns + w2);
    uint16_t *weights = (uint16_t *)(groupBase + groups);
    plan.across = {weights, weights + n, weights + 2 * n, weights + 3 * n, {0, 0}, {0, 0}};
    plan.quickColumns = 0;
    bool exact = true;
    for (uint64_t x = 0; x < w2; x++) {
        const uint64_t sx = x * w / w2;
        const uint64_t sx1 = sx + 1 < w ? sx + 1 : sx;
        Column &c = plan.columns[x];
        c.at0 = (uint32_t)(sx * 3);
        c.at1 = (uint32_t)(sx1 * 3);
        c.weight1 = (uint32_t)(x * w - sx * w2);
        if (sx1 + 1 < w)
            plan.quickColumns = (ULONG)(x + 1);
        Multiplier up, down;
        exact = exact && MakeMultipliers(c.weight1, w2, &up, &down);
        for (int k = 0; exact && k < 3; k++) {
            const size_t i = 3 * x + k;
            weights[i] = up.hi;
            weights[n + i] = up.lo;
            weights[2 * n + i] = down.hi;
            weights[3 * n + i] = down.lo;
        }
    }
    if (!exact) {
        plan.across = {NULL, NULL, NULL, NULL, {0, 0}, {0, 0}};
        return true;
    }
    BYTE *shuffle0 = (BYTE *)(weights + 4 * n), *shuffle1 = shuffle0 + 16 * groups;
    uint64_t quick = 0;
    for (; quick < groups; quick++) {
        const uint32_t base = plan.columns[8 * quick / 3].at0;
        if (base + 16 > 3 * w)
            break;
        bool within = true;
        for (int j = 0; j < 8; j++) {
            const uint64_t i = 8 * quick + j;
            const Column &c = plan.columns[i / 3];
            const uint32_t at0 = c.at0 + i % 3 - base, at1 = c.at1 + i % 3 - base;
            within = within && at1 < 16;
            shuffle0[16 * quick + 2 * j] = (BYTE)at0;
            shuffle1[16 * quick + 2 * j] = (BYTE)at1;
            shuffle0[16 * quick + 2 * j + 1] = shuffle1[16 * quick + 2 * j + 1] = 0x80;
        }
        if (!within)
            break;
        groupBase[quick] = base;
    }
    plan.shuffled = {groupBase, shuffle0, shuffle1, (ULONG)(quick / 2)};
    return true;
}

// Threads of their own make rows where the picture is large enough to pay
// for them, up to one on every core the process may use.
const size_t kBytesPerThread = size_t(512) << 10;
const int kMostBands = 32;
// Enough for a band's few frames, however the build instruments them.
const size_t kBandStack = size_t(256) << 10;

int BandCount(const Geometry &g, const Runs &runs)
{
    const int most = runs.count < (ULONG)kMostBands ? (int)runs.count : kMostBands;
    return WorkerCount((uint64_t)g.outStride * g.newHeight, kBytesPerThread, most);
}

// The same bytes as ResamplePlain; false, with nothing written, where the
// tables cannot be had.
bool ResampleByRows(const AspectKernels &kernels, const Geometry &g, const BYTE *srcBits, const BYTE *table,
                    BYTE *out)
{
    Plan plan = {g,    srcBits, table, out, kernels, NULL, 0, {NULL, NULL, NULL, NULL, {0, 0}, {0, 0}},
                 {NULL, NULL,   NULL,  0}};
    if (g.newWidth != g.srcWidth && !PlanAcross(plan, kernels.blendShuffled != NULL))
        return false;
    Runs runs;
    PlanRuns(g, runs);
    const int count = BandCount(g, runs);
    // Per band: two kept rows and two gathered columns, and a palette row.
    const size_t rowBuffer = RowBuffer(g), expanded = (size_t)g.srcWidth * 3 + 4;
    const size_t perBand = 4 * rowBuffer + expanded;
    Band bands[kMostBands];
    BYTE *buffers = (BYTE *)malloc(perBand * count);
    if (buffers == NULL) {
        free(plan.columns);
        return false;
    }
    for (int i = 0; i < count; i++) {
        BYTE *own = buffers + perBand * i;
        Band &band = bands[i];
        band.plan = &plan;
        band.runs = &runs;
        for (int k = 0; k < 2; k++) {
            band.buffers[k] = own + rowBuffer * k;
            band.gathered[k] = own + rowBuffer * (2 + k);
            band.rows[k] = NULL;
            band.rowOf[k] = UINT64_MAX;
        }
        band.expanded = own + 4 * rowBuffer;
    }
    // Where threads cannot be had, the others, and this one, make their rows.
    RunShares(count, MakeBandOf, bands, kBandStack);
    free(buffers);
    free(plan.columns);
    return true;
}

// Sources of any other depth come out white.
void FillWhite(const Geometry &g, BYTE *out)
{
    for (ULONG y = 0; y < g.newHeight; y++)
        memset(out + (size_t)g.outStride * y, 255, (size_t)g.newWidth * 3);
}
} // namespace

int ResampleAspect(PBITMAPINFO2 *outInfo, PBITMAPINFOHEADER2 outHeader, PBYTE *outBits,
                   const BITMAPINFO2 *srcInfo, const BITMAPINFOHEADER2 *srcHeader,
                   const BYTE *srcBits, ULONG newWidth, ULONG newHeight)
{
    static const AspectKernels kernels = AspectKernelsFor(PmCpuFeatures());
    return ResampleAspectWith(kernels, outInfo, outHeader, outBits, srcInfo, srcHeader, srcBits, newWidth,
                              newHeight);
}

int ResampleAspectWith(const AspectKernels &kernels, PBITMAPINFO2 *outInfo, PBITMAPINFOHEADER2 outHeader,
                       PBYTE *outBits, const BITMAPINFO2 *srcInfo, const BITMAPINFOHEADER2 *srcHeader,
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

    // Zero-filled: the row padding is left as it comes.
    BYTE *out = (BYTE *)PmAllocateBlock((size_t)outSize);
    if (out == NULL) {
        free(info);
        return 0;
    }

    // A field of 0 stands for 1 in the stride, but the reader sized the block
    // by the fields as they are: a zero depth comes with no pixel bytes.
    const bool noPixelBytes = srcHeader->cPlanes == 0 || srcHeader->cBitCount == 0;
    const ULONG bytesPerPixel = noPixelBytes ? 0 : (bitCount * planes) / 8;
    const BYTE *table = (const BYTE *)srcInfo + kHeader2Size;
    const Geometry g = {srcWidth, srcHeight, newWidth, newHeight, srcStride, outStride, bytesPerPixel};
    if (bytesPerPixel != 3 && bytesPerPixel != 1)
        FillWhite(g, out);
    else if (!ResampleByRows(kernels, g, srcBits, table, out))
        ResamplePlain(g, srcBits, table, out);

    *outInfo = info;
    *outBits = out;
    return 1;
}
