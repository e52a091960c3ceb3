// A screen of twice the usual dots an inch: the layer's frames, title bars,
// menus, message boxes and text come out twice as large, and what a program
// blits into its client stays one pixel to a device pixel.
#include "gpi_test_support.h"
#include "headless_display.h"
#include "look.h"
#include "pm.h"

#include <algorithm>
#include <optional>

namespace {

constexpr uint32_t kClientColour = 0x00FF0000;
constexpr LONG kClientCx = 200, kClientCy = 100;
// The picture the client blits at kPictureAt: distinct pixels, bottom row first.
constexpr LONG kPictureCx = 4, kPictureCy = 3;
constexpr POINTL kPictureAt{2, 1};

uint32_t PicturePixel(LONG x, LONG y) { return 0x00102030u + uint32_t(y * kPictureCx + x) * 0x00050301u; }

// The picture in a memory presentation space.
struct Picture : MemoryBitmap {
    Picture() : MemoryBitmap(kPictureCx, kPictureCy)
    {
        std::vector<BYTE> rows;
        for (LONG y = 0; y < kPictureCy; ++y)
            for (LONG x = 0; x < kPictureCx; ++x)
                for (int shift : {0, 8, 16})
                    rows.push_back(BYTE(PicturePixel(x, y) >> shift));
        const std::vector<BYTE> info = MakeInfo(InfoFields(kPictureCx, kPictureCy, 24));
        GpiSetBitmapBits(Ps(), 0, kPictureCy, rows.data(), AsInfo(info));
    }
};

const Picture *picture = nullptr;

MRESULT EXPENTRY PictureClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg != WM_PAINT)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    RECTL all;
    WinQueryWindowRect(hwnd, &all);
    HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    WinFillRect(hps, &all, LONG(kClientColour));
    POINTL points[3] = {kPictureAt, {kPictureAt.x + kPictureCx, kPictureAt.y + kPictureCy}, {0, 0}};
    GpiBitBlt(hps, picture->Ps(), 3, points, ROP_SRCCOPY, BBO_IGNORE);
    WinEndPaint(hps);
    return 0;
}

RECTL DesktopRectOf(HWND hwnd)
{
    SWP swp;
    WinQueryWindowPos(hwnd, &swp);
    POINTL p{0, 0};
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &p, 1);
    return RECTL{p.x, p.y, p.x + swp.cx, p.y + swp.cy};
}

LONG Width(const RECTL &r) { return r.xRight - r.xLeft; }
LONG Height(const RECTL &r) { return r.yTop - r.yBottom; }

// Pixels of the colour in the screen's column x, from y = from up to below to.
LONG RowsOf(const HeadlessScreen &screen, LONG x, LONG from, LONG to, uint32_t colour)
{
    LONG rows = 0;
    for (LONG y = from; y < to; ++y)
        rows += screen.ScreenPixel(x, y) == colour;
    return rows;
}

// The box around every pixel in the rectangle that is not the background.
RECTL InkedBox(const HeadlessScreen &screen, const RECTL &r, uint32_t background)
{
    RECTL ink{r.xRight, r.yTop, r.xLeft, r.yBottom};
    for (LONG y = r.yBottom; y < r.yTop; ++y)
        for (LONG x = r.xLeft; x < r.xRight; ++x)
            if (screen.ScreenPixel(x, y) != background)
                ink = RECTL{std::min(ink.xLeft, x), std::min(ink.yBottom, y), std::max(ink.xRight, x + 1),
                            std::max(ink.yTop, y + 1)};
    return ink;
}

struct Measured {
    LONG svTitleBar = 0, svMenu = 0, svBorder = 0, svDialogFrame = 0, svIcon = 0;
    LONG titleRow = 0;            // the frame's height over its client's
    LONG paintedTitleRows = 0;    // rows of the active title colour above the client
    RECTL titleInk{};             // of the title text
    RECTL pullDown{};             // the system menu's, open
    LONG highlightedRows = 0;     // of its Close item under the pointer
    RECTL box{}, boxClient{}, boxButton{};   // of the message box
    bool pictureExact = false;    // the client's blit landed pixel for pixel
};

// One session on a screen of the scale: a frame with title bar, system menu
// and icon around a client that blits the picture, its system menu opened, and
// a message box.
Measured Measure(LONG scale)
{
    Measured m;
    HeadlessDisplay display(1024, 768);
    display.SetScale(scale);
    HAB hab = WinInitialize(0);
    EXPECT_NE(hab, 0u);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    std::optional<Picture> shown(std::in_place);
    picture = &*shown;
    WinRegisterClass(hab, "PictureClient", PictureClientProc, CS_SIZEREDRAW, 0);
    m.svTitleBar = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    m.svMenu = WinQuerySysValue(HWND_DESKTOP, SV_CYMENU);
    m.svBorder = WinQuerySysValue(HWND_DESKTOP, SV_CXBORDER);
    m.svDialogFrame = WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME);
    m.svIcon = WinQuerySysValue(HWND_DESKTOP, SV_CXICON);

    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_ICON;
    HWND client = 0;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "PictureClient", "Hg", 0, 0, 1, &client);
    RECTL r{0, 0, kClientCx, kClientCy};
    WinCalcFrameRect(frame, &r, FALSE);
    m.titleRow = Height(r) - kClientCy;
    WinSetWindowPos(frame, HWND_TOP, 0, 0, Width(r), Height(r),
                    SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW | SWP_ACTIVATE);
    display.RunUntilIdle();

    const RECTL frameRect = display.WindowRect(frame);
    m.paintedTitleRows = RowsOf(display, frameRect.xRight - 3, 0, frameRect.yTop, kActiveTitle);
    m.titleInk = InkedBox(display, DesktopRectOf(WinWindowFromID(frame, FID_TITLEBAR)), kActiveTitle);

    const RECTL at = DesktopRectOf(client);
    m.pictureExact = true;
    for (LONG y = -1; y <= kPictureCy; ++y)
        for (LONG x = -1; x <= kPictureCx; ++x) {
            const bool inside = x >= 0 && y >= 0 && x < kPictureCx && y < kPictureCy;
            const uint32_t want = inside ? PicturePixel(x, y) : kClientColour;
            m.pictureExact &= display.ScreenPixel(at.xLeft + kPictureAt.x + x, at.yBottom + kPictureAt.y + y) == want;
        }

    const RECTL button = DesktopRectOf(WinWindowFromID(frame, FID_SYSMENU));
    display.Click((button.xLeft + button.xRight) / 2, (button.yBottom + button.yTop) / 2);
    display.RunUntilIdle();
    HWND pullDown = 0;
    for (HWND w : display.TopLevelWindows())
        if (w != frame && display.IsShown(w))
            pullDown = w;
    EXPECT_NE(pullDown, 0u);
    m.pullDown = display.WindowRect(pullDown);
    // Close is the bottom item, above the pull-down's border of 2.
    display.MovePointer((m.pullDown.xLeft + m.pullDown.xRight) / 2, m.pullDown.yBottom + 2 * scale + m.svMenu / 2);
    display.RunUntilIdle();
    m.highlightedRows = RowsOf(display, m.pullDown.xRight - 3 * scale, m.pullDown.yBottom, m.pullDown.yTop, kHighlight);
    display.TypeKey(VK_ESC);
    display.RunUntilIdle();

    display.SetIdleHandler([&]() {
        for (HWND w : display.TopLevelWindows())
            if (w != frame && w != pullDown && display.IsShown(w)) {
                HWND boxClient = WinWindowFromID(w, FID_CLIENT);
                m.box = display.WindowRect(w);
                m.boxClient = DesktopRectOf(boxClient);
                m.boxButton = DesktopRectOf(WinWindowFromID(boxClient, MBID_OK));
            }
        display.TypeKey(VK_NEWLINE);
        return true;
    });
    WinMessageBox(HWND_DESKTOP, client, "Hg line one\nHg line two\n", "Caption", 0, MB_OK | MB_INFORMATION);
    display.SetIdleHandler(nullptr);

    WinDestroyWindow(frame);
    shown.reset();
    picture = nullptr;
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return m;
}

// Text laid out by hinted fonts is about, not exactly, twice as large.
::testing::AssertionResult AboutTwice(LONG doubled, LONG single)
{
    if (single > 0 && doubled >= single * 7 / 4 && doubled <= single * 9 / 4)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << doubled << " is not about twice " << single;
}

TEST(ScreenScale, TwiceTheDotsAnInchDrawTheLayersWindowsTwiceAsLarge)
{
    const Measured one = Measure(1), two = Measure(2);

    EXPECT_EQ(one.svTitleBar, kTitleBarHeight);
    EXPECT_EQ(two.svTitleBar, 2 * kTitleBarHeight);
    EXPECT_EQ(two.svMenu, 2 * one.svMenu);
    EXPECT_EQ(two.svBorder, 2 * one.svBorder);
    EXPECT_EQ(two.svDialogFrame, 2 * one.svDialogFrame);
    EXPECT_EQ(two.svIcon, 2 * one.svIcon);

    EXPECT_EQ(two.titleRow, 2 * kTitleBarHeight);
    EXPECT_EQ(one.paintedTitleRows, kTitleBarHeight);
    EXPECT_EQ(two.paintedTitleRows, 2 * kTitleBarHeight);
    EXPECT_TRUE(AboutTwice(Height(two.titleInk), Height(one.titleInk)));
    EXPECT_TRUE(AboutTwice(Width(two.titleInk), Width(one.titleInk)));

    EXPECT_EQ(Height(two.pullDown), 2 * Height(one.pullDown));
    EXPECT_TRUE(AboutTwice(Width(two.pullDown), Width(one.pullDown)));
    EXPECT_EQ(one.highlightedRows, kMenuItemHeight);
    EXPECT_EQ(two.highlightedRows, 2 * kMenuItemHeight);

    EXPECT_EQ(Width(two.boxButton), 2 * Width(one.boxButton));
    EXPECT_EQ(Height(two.boxButton), 2 * Height(one.boxButton));
    EXPECT_EQ(Width(two.box) - Width(two.boxClient), 2 * (Width(one.box) - Width(one.boxClient)));
    EXPECT_EQ(Height(two.box) - Height(two.boxClient), 2 * (Height(one.box) - Height(one.boxClient)));
    EXPECT_TRUE(AboutTwice(Width(two.boxClient), Width(one.boxClient)));
    EXPECT_TRUE(AboutTwice(Height(two.boxClient), Height(one.boxClient)));

    EXPECT_TRUE(one.pictureExact);
    EXPECT_TRUE(two.pictureExact);
}

}  // namespace
