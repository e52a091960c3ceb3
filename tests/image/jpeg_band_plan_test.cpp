// How many bands a JPEG picture takes on how many cores, and which lines each
// band decodes.
#include "jpeg_band_plan.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// For the tables and the failures' messages.
static bool operator==(const JpegBandLines &a, const JpegBandLines &b)
{
    return a.origin == b.origin && a.skip == b.skip && a.keepFrom == b.keepFrom && a.end == b.end
           && a.segment == b.segment && a.last == b.last;
}

static std::ostream &operator<<(std::ostream &out, const JpegBandLines &l)
{
    return out << "{origin " << l.origin << ", skip " << l.skip << ", keep " << l.keepFrom << " to " << l.end
               << ", segment " << l.segment << (l.last ? ", last}" : "}");
}

namespace {

const uint64_t kNoRestarts = 0;

// A baseline picture's layout as the library gives it, in iMCU rows of
// mcuLines lines and MCUs mcuColumns pixels wide.
JpegScanLayout Baseline(ULONG width, ULONG height, ULONG mcuColumns, ULONG mcuLines, uint64_t restartInterval)
{
    JpegScanLayout layout = {};
    layout.width = width;
    layout.height = height;
    layout.iMcuLines = mcuLines;
    layout.iMcuRows = (height + mcuLines - 1) / mcuLines;
    layout.mcusPerRow = (width + mcuColumns - 1) / mcuColumns;
    layout.mcus = layout.mcusPerRow * layout.iMcuRows;
    layout.restartInterval = restartInterval;
    layout.allComponentsInScan = true;
    return layout;
}

// 4:2:0 with a photo's bytes a pixel, or with noise's.
JpegScanLayout Photo(ULONG width, ULONG height, uint64_t restartInterval = kNoRestarts)
{
    return Baseline(width, height, 16, 16, restartInterval);
}
uint64_t PhotoBytes(ULONG width, ULONG height)
{
    return (uint64_t)width * height * 14 / 100;
}
uint64_t NoiseBytes(ULONG width, ULONG height)
{
    return (uint64_t)width * height * 12 / 10;
}

JpegScanLayout Progressive(JpegScanLayout layout)
{
    layout.progressive = true;
    return layout;
}
JpegScanLayout Arithmetic(JpegScanLayout layout)
{
    layout.arithmetic = true;
    return layout;
}
JpegScanLayout FirstOfScans(JpegScanLayout layout)
{
    layout.allComponentsInScan = false;
    return layout;
}

TEST(JpegBandPlan, BandCountSuitsThePictureAndTheCores)
{
    // 2000 x 1500: 3 MP, 125 MCUs in each of 94 iMCU rows. 6000 x 4000: 24
    // MP, 375 MCUs in each of 250 rows.
    const struct {
        const char *name;
        JpegScanLayout layout;
        uint64_t fileBytes;
        int cores;
        int bands;
    } cases[] = {
        {"too few pixels for two bands", Photo(800, 600), PhotoBytes(800, 600), 8, 1},
        {"just enough pixels for two", Photo(1000, 1000, 63), PhotoBytes(1000, 1000), 8, 2},
        {"one core", Photo(2000, 1500), PhotoBytes(2000, 1500), 1, 1},
        // Without restart markers bands take at most half the cores, rounded
        // up: two cores give one band.
        {"no restarts, 2 cores", Photo(2000, 1500), PhotoBytes(2000, 1500), 2, 1},
        {"no restarts, 3 cores", Photo(2000, 1500), PhotoBytes(2000, 1500), 3, 2},
        {"no restarts, 8 cores", Photo(2000, 1500), PhotoBytes(2000, 1500), 8, 4},
        {"no restarts, 9 cores", Photo(2000, 1500), PhotoBytes(2000, 1500), 9, 5},
        {"a band for every 500000 pixels at most", Photo(2000, 1500), PhotoBytes(2000, 1500), 64, 6},
        // Skipping costs more of a line the more bytes a pixel takes: past the
        // fifth band, the last would be under 2% of the first.
        {"noise, no restarts, 32 cores", Photo(2000, 1500), NoiseBytes(2000, 1500), 32, 5},
        {"noise, no restarts, 8 cores", Photo(2000, 1500), NoiseBytes(2000, 1500), 8, 4},
        {"a restart every iMCU row, 8 cores", Photo(6000, 4000, 375), PhotoBytes(6000, 4000), 8, 8},
        {"a restart every iMCU row, 9 cores", Photo(6000, 4000, 375), PhotoBytes(6000, 4000), 9, 9},
        {"a restart every 3 MCUs, 8 cores", Photo(6000, 4000, 3), PhotoBytes(6000, 4000), 8, 8},
        {"restarts, 64 cores: 32 bands at most", Photo(6000, 4000, 375), PhotoBytes(6000, 4000), 64, 32},
        {"a restart interval longer than the picture", Photo(6000, 4000, 100000), PhotoBytes(6000, 4000), 8, 4},
        {"no restarts, no file size", Photo(6000, 4000), 0, 8, 4},
        {"progressive", Progressive(Photo(6000, 4000, 375)), PhotoBytes(6000, 4000), 8, 1},
        {"arithmetic coding", Arithmetic(Photo(6000, 4000, 375)), PhotoBytes(6000, 4000), 8, 1},
        {"one scan for each component", FirstOfScans(Photo(6000, 4000, 375)), PhotoBytes(6000, 4000), 8, 1},
        // Each band keeps 4 iMCU rows of its own at least.
        {"8 iMCU rows: two bands", Photo(40000, 128, 2500), PhotoBytes(40000, 128), 8, 2},
        {"7 iMCU rows: one band", Photo(40000, 112, 2500), PhotoBytes(40000, 112), 8, 1},
        {"3 iMCU rows: one band", Photo(40000, 48, 2500), PhotoBytes(40000, 48), 8, 1},
        {"one iMCU row", Photo(100000, 16, 6250), PhotoBytes(100000, 16), 8, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JpegBandCount(c.layout, c.fileBytes, c.cores), c.bands);
    }
}

TEST(JpegBandPlan, BandsAskedForAreHeldToWhatThePictureTakes)
{
    const struct {
        const char *name;
        JpegScanLayout layout;
        int asked;
        int bands; // 0: one decompressor
    } cases[] = {
        {"none asked", Photo(203, 150), 0, 0},
        {"one asked", Photo(203, 150), 1, 0},
        {"two asked", Photo(203, 150), 2, 2},
        {"as many as iMCU rows", Photo(203, 160), 10, 10},
        {"more than iMCU rows", Photo(203, 150), 16, 10},
        {"more than 32", Photo(203, 1000), 40, 32},
        {"one iMCU row", Photo(300, 16), 5, 0},
        {"two iMCU rows", Photo(300, 17), 5, 2},
        {"progressive", Progressive(Photo(203, 150)), 5, 0},
        {"arithmetic coding", Arithmetic(Photo(203, 150)), 5, 0},
        {"one scan for each component", FirstOfScans(Photo(203, 150)), 5, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JpegBandsFor(c.layout, c.asked), c.bands);
    }
}

std::vector<JpegBandLines> Plan(const JpegScanLayout &layout, uint64_t fileBytes, int count)
{
    std::vector<JpegBandLines> bands((size_t)count);
    PlanJpegBands(layout, fileBytes, count, bands.data());
    return bands;
}

TEST(JpegBandPlan, EachBandDecodesTheRowAboveItsOwn)
{
    // 203 x 150 in 4:2:0: 13 MCUs in each of 10 iMCU rows of 16 lines.
    const struct {
        const char *name;
        JpegScanLayout layout;
        uint64_t fileBytes;
        std::vector<JpegBandLines> bands;
    } cases[] = {
        {"a restart every iMCU row: equal bands, each from the marker above",
         Photo(203, 150, 13),
         0,
         {{0, 0, 0, 80, 0, false}, {64, 0, 80, 150, 4, true}}},
        {"a restart every 3 iMCU rows: from the marker above, skipping to the row above",
         Photo(203, 150, 39),
         0,
         {{0, 0, 0, 80, 0, false}, {48, 16, 80, 150, 1, true}}},
        {"a restart every 3 iMCU rows, 3 bands",
         Photo(203, 150, 39),
         0,
         {{0, 0, 0, 48, 0, false}, {0, 32, 48, 96, 0, false}, {48, 32, 96, 150, 1, true}}},
        // Skipping a row still costs about a tenth of decoding it, so the
        // bands shrink down the picture.
        {"no restarts: every band skips from the top",
         Photo(203, 1600),
         0,
         {{0, 0, 0, 576, 0, false}, {0, 560, 576, 1120, 0, false}, {0, 1104, 1120, 1600, 0, true}}},
        // Skipping costs nearly what decoding does: the first band takes all
        // it can, the rest keep a row each.
        {"no restarts, skipping almost as dear as decoding",
         Photo(203, 160),
         (uint64_t)203 * 160 * 1000,
         {{0, 0, 0, 128, 0, false}, {0, 112, 128, 144, 0, false}, {0, 128, 144, 160, 0, true}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Plan(c.layout, c.fileBytes, (int)c.bands.size()), c.bands);
    }
}

// Whatever the picture, the bands' own lines follow on from each other over
// the whole picture, and each band's decoder starts at the top or at a
// restart marker and reaches the row above its own.
TEST(JpegBandPlan, BandsCoverThePictureOnce)
{
    const JpegScanLayout layouts[] = {
        Photo(203, 150),         Photo(203, 150, 13),  Photo(203, 150, 5),  Photo(203, 150, 1),
        Photo(203, 150, 9000),   Photo(2000, 1500),    Photo(2000, 1500, 125), Photo(1, 200, 1),
        Baseline(130, 77, 16, 8, 26), Baseline(100, 100, 8, 8, 3), Baseline(64, 17, 8, 8, 8),
    };
    for (const JpegScanLayout &layout : layouts) {
        for (uint64_t fileBytes : {(uint64_t)0, (uint64_t)layout.width * layout.height}) {
            for (int count = 2; count <= JpegBandsFor(layout, kMostJpegBands); count++) {
                SCOPED_TRACE(testing::Message() << layout.width << " x " << layout.height << ", restart interval "
                                                << layout.restartInterval << ", " << fileBytes << " bytes, "
                                                << count << " bands");
                const std::vector<JpegBandLines> bands = Plan(layout, fileBytes, count);
                EXPECT_EQ(bands[0].origin, 0u);
                EXPECT_EQ(bands[0].skip, 0u);
                EXPECT_EQ(bands[0].keepFrom, 0u);
                EXPECT_EQ(bands.back().end, layout.height);
                for (size_t b = 0; b < bands.size(); b++) {
                    SCOPED_TRACE(testing::Message() << "band " << b << " " << bands[b]);
                    EXPECT_EQ(bands[b].last, b + 1 == bands.size());
                    EXPECT_LT(bands[b].keepFrom, bands[b].end);
                    if (b + 1 < bands.size()) {
                        EXPECT_EQ(bands[b].end, bands[b + 1].keepFrom);
                    }
                    EXPECT_EQ(bands[b].keepFrom % layout.iMcuLines, 0u);
                    if (b > 0) {
                        EXPECT_EQ(bands[b].origin + bands[b].skip, bands[b].keepFrom - layout.iMcuLines);
                    }
                    EXPECT_EQ(bands[b].origin % layout.iMcuLines, 0u);
                    if (layout.restartInterval == 0) {
                        EXPECT_EQ(bands[b].origin, 0u);
                    } else {
                        EXPECT_EQ(bands[b].segment * layout.restartInterval,
                                  bands[b].origin / layout.iMcuLines * layout.mcusPerRow);
                    }
                }
            }
        }
    }
}

TEST(JpegBandPlan, BandsFromRestartMarkersCanStartAtTheTopInstead)
{
    std::vector<JpegBandLines> bands = Plan(Photo(203, 150, 39), 0, 3);
    EXPECT_TRUE(JpegBandsResume(bands.data(), 3));
    StartJpegBandsAtTop(bands.data(), 3);
    const std::vector<JpegBandLines> fromTop = {
        {0, 0, 0, 48, 0, false}, {0, 32, 48, 96, 0, false}, {0, 80, 96, 150, 0, true}};
    EXPECT_EQ(bands, fromTop);
    EXPECT_FALSE(JpegBandsResume(bands.data(), 3));
    EXPECT_FALSE(JpegBandsResume(Plan(Photo(203, 150), 0, 3).data(), 3));
}

TEST(JpegBandPlan, RestartMarkersComeBetweenIntervals)
{
    const struct {
        const char *name;
        JpegScanLayout layout;
        uint64_t markers;
    } cases[] = {
        {"130 MCUs in intervals of 13", Photo(208, 160, 13), 9},
        {"130 MCUs in intervals of 12: the last one short", Photo(208, 160, 12), 10},
        {"one MCU an interval", Photo(208, 160, 1), 129},
        {"an interval longer than the picture", Photo(208, 160, 9000), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JpegRestartsExpected(c.layout), c.markers);
    }
}

} // namespace
