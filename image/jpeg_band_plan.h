// Laying a baseline JPEG picture's iMCU rows out in bands, one decompressor
// each: how many bands a picture takes, and which lines each band decodes.
// Plain arithmetic on what the frame and scan headers declare.
#ifndef IMAGE_JPEG_BAND_PLAN_H
#define IMAGE_JPEG_BAND_PLAN_H

#include "pm_types.h"

#include <cstdint>

const int kMostJpegBands = 32;

// A picture's scan as the library lays it out in MCUs.
struct JpegScanLayout {
    ULONG width;
    ULONG height;
    ULONG iMcuLines; // lines of one iMCU row
    ULONG iMcuRows;
    uint64_t mcusPerRow; // MCUs of one whole iMCU row
    uint64_t mcus;
    uint64_t restartInterval; // in MCUs; 0: no restart markers
    bool progressive;
    bool arithmetic;
    bool allComponentsInScan; // the scan holds every component of the frame
};

// What one band's decompressor does. Its data starts at the picture line
// origin; it skips skip lines, reads and drops the lines above keepFrom and
// keeps the rest up to end.
struct JpegBandLines {
    ULONG origin;
    ULONG skip;
    ULONG keepFrom;
    ULONG end;
    uint64_t segment; // the restart interval its data starts with; 0: the first
    bool last; // reads on to the end of the data, as one decompressor would
};

// Whether the picture can be decoded in bands at all.
bool JpegDivides(const JpegScanLayout &layout);

// How many bands suit the picture, from a file of fileBytes bytes, on cores
// cores: 1 where one decompressor is the better or the only way (small,
// progressive, arithmetic-coded or multi-scan pictures), else up to one per
// core.
int JpegBandCount(const JpegScanLayout &layout, uint64_t fileBytes, int cores);

// How many of the bands asked for the picture takes: 0 where it does not
// divide into two or more.
int JpegBandsFor(const JpegScanLayout &layout, int asked);

// Lays count bands (from JpegBandsFor) out over the picture. Where restart
// markers fall at the start of iMCU rows, a band's data starts at the marker
// above its rows; elsewhere every band starts at the top and skips.
void PlanJpegBands(const JpegScanLayout &layout, uint64_t fileBytes, int count, JpegBandLines *bands);

// Whether a band starts its data at a restart marker.
bool JpegBandsResume(const JpegBandLines *bands, int count);

// Turns a plan's bands that start at a restart marker into bands that start
// at the top and skip to their rows, which reaches every band all the same.
void StartJpegBandsAtTop(JpegBandLines *bands, int count);

// The restart markers that the whole scan holds.
uint64_t JpegRestartsExpected(const JpegScanLayout &layout);

#endif
