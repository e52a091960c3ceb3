#include "jpeg_band_plan.h"

#include <cmath>
#include <numeric>

namespace {

// A band for every so many pixels at most: each band's decompressor costs
// its thread, its set-up and its row above, which in smaller bands outweigh
// what the band saves.
const uint64_t kPixelsPerBand = 500000;
// Each band's own rows outweigh the row above them that it decodes again.
const ULONG kLeastBandRows = 4;
// Where bands skip to their start, no band smaller than this share of the
// first.
const double kLeastBandShare = 0.02;

// Restart markers open a whole iMCU row every period rows; 0: never.
uint64_t RestartPeriod(const JpegScanLayout &layout)
{
    const uint64_t interval = layout.restartInterval;
    const uint64_t period = interval == 0 ? 0 : interval / std::gcd(interval, layout.mcusPerRow);
    return period < layout.iMcuRows ? period : 0;
}

// The share of a line's cost that skipping it still takes: the entropy
// decoding, which grows with the bytes a pixel takes in the file, and a
// little for every block. A line decoded costs that, the rest of the
// decoding and the faulting in of its row's fresh pages while the other
// bands fault theirs. The costs are in nanoseconds a pixel.
double SkipShare(const JpegScanLayout &layout, uint64_t fileBytes)
{
    const double bytesPerPixel = (double)fileBytes / ((double)layout.width * layout.height);
    return (0.66 + 6.9 * bytesPerPixel) / (2.0 + 7.6 * bytesPerPixel + 4.5);
}

// The first iMCU row of each band, and the row count after the last. Where
// bands skip to their start, each skips all that the bands above it decode,
// so the bands shrink down the picture for every band to take as long: with
// a skip share h of a row's cost, band i starts at the share (1 - q^i) / (1 -
// q^n) of the rows, q = 1 - h. Where restart markers let each band start
// near its own rows, the bands are equal.
void LayBands(ULONG rows, int count, double skipShare, bool skipping, ULONG *first)
{
    const double q = 1.0 - skipShare;
    const double all = 1.0 - pow(q, count);
    for (int b = 0; b < count; b++) {
        ULONG row = skipping && all > 0 ? (ULONG)((double)rows * (1.0 - pow(q, b)) / all)
                                        : (ULONG)((uint64_t)b * rows / (uint64_t)count);
        if (b > 0 && row <= first[b - 1])
            row = first[b - 1] + 1;
        if (row > rows - (ULONG)(count - b))
            row = rows - (ULONG)(count - b);
        first[b] = row;
    }
    first[count] = rows;
}

} // namespace

bool JpegDivides(const JpegScanLayout &layout)
{
    return !layout.progressive && !layout.arithmetic && layout.allComponentsInScan && layout.iMcuRows >= 2;
}

int JpegBandCount(const JpegScanLayout &layout, uint64_t fileBytes, int cores)
{
    const uint64_t most = (uint64_t)layout.width * layout.height / kPixelsPerBand;
    if (!JpegDivides(layout) || most < 2)
        return 1;
    int count = cores < kMostJpegBands ? cores : kMostJpegBands;
    if (RestartPeriod(layout) == 0) {
        // Past the band whose rows come to a few percent of the first's,
        // another band saves less than its overlap costs; and past half the
        // cores, bands that all decode the same data above them and fault in
        // pages of the same memory file slow each other more than they gain.
        const double q = 1.0 - SkipShare(layout, fileBytes);
        int useful = 1;
        for (double left = q; useful < (count + 1) / 2 && left > kLeastBandShare; left *= q)
            useful++;
        count = useful;
    }
    if ((uint64_t)count > most)
        count = (int)most;
    const ULONG rows = layout.iMcuRows / kLeastBandRows;
    if ((ULONG)count > rows)
        count = rows > 1 ? (int)rows : 1;
    return count;
}

int JpegBandsFor(const JpegScanLayout &layout, int asked)
{
    if (!JpegDivides(layout))
        return 0;
    int count = asked < kMostJpegBands ? asked : kMostJpegBands;
    if ((ULONG)count > layout.iMcuRows)
        count = (int)layout.iMcuRows;
    return count < 2 ? 0 : count;
}

void PlanJpegBands(const JpegScanLayout &layout, uint64_t fileBytes, int count, JpegBandLines *bands)
{
    const uint64_t period = RestartPeriod(layout);
    ULONG first[kMostJpegBands + 1];
    LayBands(layout.iMcuRows, count, SkipShare(layout, fileBytes), period == 0, first);
    for (int b = 0; b < count; b++) {
        JpegBandLines *band = &bands[b];
        const ULONG above = first[b] == 0 ? 0 : first[b] - 1;
        const ULONG start = period == 0 ? 0 : (ULONG)(above - above % period);
        band->origin = start * layout.iMcuLines;
        band->skip = (above - start) * layout.iMcuLines;
        band->keepFrom = first[b] * layout.iMcuLines;
        band->last = b == count - 1;
        band->end = band->last ? layout.height : first[b + 1] * layout.iMcuLines;
        band->segment = period == 0 ? 0 : start * layout.mcusPerRow / layout.restartInterval;
    }
}

bool JpegBandsResume(const JpegBandLines *bands, int count)
{
    for (int b = 0; b < count; b++)
        if (bands[b].segment != 0)
            return true;
    return false;
}

void StartJpegBandsAtTop(JpegBandLines *bands, int count)
{
    for (int b = 0; b < count; b++) {
        bands[b].skip += bands[b].origin;
        bands[b].origin = 0;
        bands[b].segment = 0;
    }
}

uint64_t JpegRestartsExpected(const JpegScanLayout &layout)
{
    const uint64_t interval = layout.restartInterval;
    return (layout.mcus + interval - 1) / interval - 1;
}
