// LoadFile refuses a correction that would stretch a picture beyond the size
// the readers accept.
#include "picture_file.h"
#include "viewer_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace viewer_test;

// Global because the resampler is installed as a plain function, which can carry no state of its
// own; the test sets it to 0 before it loads.
int resamplerCalls;

int CountingResampler(PBITMAPINFO2 *, PBITMAPINFOHEADER2, PBYTE *, const BITMAPINFO2 *,
                      const BITMAPINFOHEADER2 *, const BYTE *, ULONG, ULONG)
{
    // None of the outputs is written, so the test judges by the count and not by the resulting
    // bitmap.
    ++resamplerCalls;
    return 0;
}

struct StretchCase {
    const char *name;
    ULONG width, height, xResolution, yResolution;
    bool resampled;
};

void PrintTo(const StretchCase &c, std::ostream *os)
{
    *os << c.name;
}

class LoadLimits : public ViewerSession, public ::testing::WithParamInterface<StretchCase> {};

TEST_P(LoadLimits, StretchBeyondTheLimitIsRefused)
{
    Start(nullptr);
    const StretchCase &c = GetParam();
    StandInReaderScope standIn;
    standIn.sources.resampler = CountingResampler;
    resamplerCalls = 0;
    standIn.readers.picture = StandInPicture{c.width, c.height, c.xResolution, c.yResolution, 1, 24, 1};
    viewerApp.document.LoadFile("stretched.bmp");
    // The reader has to run in refused cases too, since the size and resolutions that lead to the
    // refusal come from it.
    EXPECT_EQ(standIn.readers.bmpCalls, 1);
    EXPECT_EQ(resamplerCalls, c.resampled ? 1 : 0);
}

// The limit itself is still accepted. Two pixels at 1 by kMaxPicturePixels / 2 stretch to at most
// kMaxPicturePixels, and one more in the resolution adds two pixels and goes over. 2 * 0x7FFFFFFF
// is 0xFFFFFFFE, so that width does not wrap and must be refused for its size.
INSTANTIATE_TEST_SUITE_P(
    Corrections, LoadLimits,
    ::testing::Values(StretchCase{"Wider", 2, 1, 1, 200000000, false},
                      StretchCase{"Taller", 1, 2, 200000000, 1, false},
                      // A stretched width that only just fits 32 bits.
                      StretchCase{"NearlyThirtyTwoBitsWide", 2, 1, 1, 0x7FFFFFFF, false},
                      StretchCase{"AtTheLimit", 2, 1, 1, ULONG(kMaxPicturePixels / 2), true},
                      StretchCase{"JustOver", 2, 1, 1, ULONG(kMaxPicturePixels / 2) + 1, false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
