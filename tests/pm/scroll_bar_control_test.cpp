// The scroll bar's slider keeps to the trough between the two arrows, however
// short the bar.
#include "window_core_support.h"

#include <vector>

namespace {

// A bar's size and the thumb proportions sent to it. The arrow length is stated here as an
// expectation, and the trough is worked out from it.
struct BarCase {
    const char *what;
    ULONG style;
    LONG cx, cy;
    LONG arrow;     // length of each arrow along the bar
    USHORT visible, total;
};

// The troughs left between the arrows are 28, 6, 0, 2 and 6 pixels long, in the order of the rows:
// the first bar, for example, is 60 long and has two arrows of 16.
const BarCase barCases[] = {
    {"vertical, room for the smallest slider", SBS_VERT, 16, 60, 16, 10, 1000},
    {"vertical, trough shorter than the smallest slider", SBS_VERT, 6, 18, 6, 10, 1000},
    {"vertical, no trough at all", SBS_VERT, 16, 12, 6, 50, 100},
    {"horizontal, trough of two pixels", SBS_HORZ, 22, 10, 10, 1, 2},
    {"horizontal, trough shorter than the smallest slider", SBS_HORZ, 20, 7, 7, 500, 1000},
};

class ScrollBarTest : public WindowCoreTest {
public:
    // The bar's pixels on the screen, bottom row first.
    std::vector<uint32_t> Pixels(const BarCase &c) const
    {
        // Stored row by row, so pixel (x, y) is at index y * cx + x, which the test uses to
        // compare two pictures.
        std::vector<uint32_t> pixels;
        for (LONG y = 0; y < c.cy; ++y)
            for (LONG x = 0; x < c.cx; ++x)
                pixels.push_back(display.ScreenPixel(kX + x, kY + y));
        return pixels;
    }
    // Measures along the bar's own direction, from the bottom or the left. With a length of 60 and
    // arrows of 16, positions 0 to 15 and 44 to 59 belong to the arrows.
    static bool InAnArrow(const BarCase &c, LONG x, LONG y)
    {
        LONG along = c.style & SBS_VERT ? y : x, length = c.style & SBS_VERT ? c.cy : c.cx;
        return along < c.arrow || along >= length - c.arrow;
    }
    // Serves both as the bar's place in the client and as a screen position, which agree only
    // while the client's lower left corner is at the screen's origin.
    static constexpr LONG kX = 10, kY = 10;
};

}  // namespace

TEST_F(ScrollBarTest, SliderStaysBetweenTheArrows)
{
    CreateFrame(200, 100);
    for (const BarCase &c : barCases) {
        SCOPED_TRACE(c.what);
        HWND bar = WinCreateWindow(client, WC_SCROLLBAR, nullptr, WS_VISIBLE | c.style, kX, kY, c.cx, c.cy,
                                   client, HWND_TOP, 5, nullptr, nullptr);
        ASSERT_NE(bar, 0u);
        display.RunUntilIdle();
        // No range yet, so no slider: the arrows as they look alone.
        const std::vector<uint32_t> bare = Pixels(c);
        // These are the two ends of the range set below, where the slider lies against one arrow
        // or the other and would first run over it.
        for (SHORT position : {SHORT(0), SHORT(100)}) {
            WinSendMsg(bar, SBM_SETSCROLLBAR, MPFROMSHORT(position), MPFROM2SHORT(0, 100));
            WinSendMsg(bar, SBM_SETTHUMBSIZE, MPFROM2SHORT(c.visible, c.total), 0);
            display.RunUntilIdle();
            const std::vector<uint32_t> withSlider = Pixels(c);
            bool sliderShown = false;
            for (LONG y = 0; y < c.cy; ++y)
                for (LONG x = 0; x < c.cx; ++x) {
                    const size_t i = size_t(y * c.cx + x);
                    if (InAnArrow(c, x, y))
                        ASSERT_EQ(withSlider[i], bare[i]) << "position " << position << " at " << x << ", " << y;
                    else
                        sliderShown = sliderShown || withSlider[i] != bare[i];
                }
            const LONG trough = (c.style & SBS_VERT ? c.cy : c.cx) - 2 * c.arrow;
            // A slider must show wherever there is a trough, even one of two pixels, and must be
            // absent when the arrows take up the whole bar.
            EXPECT_EQ(sliderShown, trough > 0) << "position " << position;
        }
        // The next bar goes to the same place, so this one has to be gone and the client repainted
        // first.
        WinDestroyWindow(bar);
        display.RunUntilIdle();
    }
}
