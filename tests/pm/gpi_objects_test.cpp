/*
 * Exercises the objects behind the Gpi and Dev calls: pixel surfaces, memory device contexts,
 * presentation spaces and bitmaps. Objects depend on each other in order: a context is opened
 * first, a presentation space is created on it, and a bitmap is then created and selected into
 * that space. Tests on the fixture start with the first two in place, and its teardown deletes
 * only the bitmap still selected in ps_, so a test must delete the others itself. Many checks use
 * handles that are stale, of the wrong kind or already in use, and expect an error value with no
 * effect on the live objects.
 */
#include "gpi_test_support.h"

namespace {

constexpr uint32_t U = kUnsetPixel;

TEST(SurfaceTest, AllocateRefusesImpossibleSizesAndStaysEmpty)
{
    Surface surface;
    // Starts from a filled 3 x 2 surface, so the refusals below also show that a failed Allocate
    // drops the pixels held before.
    ASSERT_TRUE(surface.Allocate(3, 2, 7));
    EXPECT_EQ(surface.Pixel(2, 1), 7u);

    EXPECT_FALSE(surface.Allocate(-1, 5, 0));
    EXPECT_TRUE(surface.IsEmpty());
    // 65536 * 32769 is 2147549184, which is 65536 more than 2^31.
    EXPECT_FALSE(surface.Allocate(65536, 32769, 0));  // just over 2^31 pixels
    // The true product is near 2^62, and its low 32 bits are just 1, so a size check done in 32
    // bits would take this for a one-pixel surface.
    EXPECT_FALSE(surface.Allocate(0x7FFFFFFF, 0x7FFFFFFF, 0));
    EXPECT_TRUE(surface.IsEmpty());
    // A size of zero succeeds although the surface is empty, so callers must tell refusal by the
    // return value and not by IsEmpty.
    EXPECT_TRUE(surface.Allocate(0, 0, 0));
    EXPECT_TRUE(surface.IsEmpty());
}

TEST(SurfaceTest, FillUsesPmCoordinatesAndClips)
{
    Surface surface;
    ASSERT_TRUE(surface.Allocate(3, 3, 0));
    // Rectangles leave out their right and top edges and y counts upwards. This one clips to x 0
    // to 1 and y 0, the bottom row, which is last in memory.
    surface.Fill(RECTL{-2, -2, 2, 1}, 5);
    // Clips to the single pixel (2, 2), which lies at index (3 - 1 - 2) * 3 + 2 = 2.
    surface.Fill(RECTL{2, 2, 9, 9}, 6);
    EXPECT_EQ(std::vector<uint32_t>(surface.Data(), surface.Data() + 9),
              (std::vector<uint32_t>{0, 0, 6,  // top row first in memory
                                     0, 0, 0,  //
                                     5, 5, 0}));
}

TEST(DeviceContextTest, OnlyMemoryContextsWithAnAnchorBlockOpen)
{
    EXPECT_EQ(DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, NULLHANDLE), NULLHANDLE);
    EXPECT_EQ(DevOpenDC(kTestHab, OD_QUEUED, "*", 0, nullptr, NULLHANDLE), NULLHANDLE);
    HDC dc = DevOpenDC(kTestHab, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
    ASSERT_NE(dc, NULLHANDLE);
    EXPECT_NE(DevCloseDC(dc), 0u);
    // Closing ends the handle's life, so a second close finds nothing and returns 0.
    EXPECT_EQ(DevCloseDC(dc), 0u);
    EXPECT_EQ(DevCloseDC(0), 0u);
}

class GpiObjectsTest : public MemoryPsTest {};

TEST_F(GpiObjectsTest, PresentationSpaceBelongsToOneMemoryContext)
{
    EXPECT_EQ(GpiQueryDevice(ps_), dc_);
    SIZEL page{0, 0};
    // dc_ already carries ps_, and a context takes one presentation space at a time.
    EXPECT_EQ(GpiCreatePS(kTestHab, dc_, &page, PU_PELS | GPIA_ASSOC), NULLHANDLE);
    EXPECT_EQ(GpiCreatePS(kTestHab, 0x20FFFFFF, &page, PU_PELS | GPIA_ASSOC), NULLHANDLE);
    EXPECT_EQ(GpiCreatePS(0, dc_, &page, PU_PELS | GPIA_ASSOC), NULLHANDLE);
}

TEST_F(GpiObjectsTest, HandlesOfOneKindAreNotTakenForAnother)
{
    SelectNewBitmap(2, 2);
    // The handles passed in this test belong to live objects, so each refusal comes from their
    // kind and not from their being unknown.
    EXPECT_EQ(GpiSetBitmap(ps_, dc_), HBM_ERROR);
    EXPECT_EQ(GpiSetBitmap(bitmap_, bitmap_), HBM_ERROR);
    EXPECT_FALSE(GpiDeleteBitmap(ps_));
    EXPECT_FALSE(GpiDestroyPS(bitmap_));
    EXPECT_FALSE(GpiDestroyPS(dc_));
    EXPECT_EQ(DevCloseDC(ps_), 0u);
    EXPECT_EQ(FindBitmap(ps_), nullptr);
    EXPECT_EQ(FindPresentationSpace(dc_), nullptr);
    EXPECT_EQ(FindDeviceContext(bitmap_), nullptr);
}

TEST_F(GpiObjectsTest, CreateBitmapReadsOnlyTheCallersHeader)
{
    // Old 12-byte header and a 16-byte one, each followed by an unreadable page.
    BITMAPINFOHEADER old{12, 7, 5, 1, 8};
    // The block ends right at the unreadable page, so reading a thirteenth byte, as the newer
    // header layout would invite, crashes the test.
    GuardedBlock oldHeader(std::vector<BYTE>(reinterpret_cast<BYTE *>(&old),
                                             reinterpret_cast<BYTE *>(&old) + sizeof old));
    BITMAPINFOHEADER2 full = BitmapHeader(3, 4, 24);
    // Sixteen bytes reach just past cBitCount, so the compression and all later fields are absent
    // and must not be read.
    full.cbFix = 16;
    GuardedBlock shortHeader(std::vector<BYTE>(reinterpret_cast<BYTE *>(&full),
                                               reinterpret_cast<BYTE *>(&full) + 16));

    for (const GuardedBlock *header : {&oldHeader, &shortHeader}) {
        HBITMAP hbm = GpiCreateBitmap(
            ps_, reinterpret_cast<const BITMAPINFOHEADER2 *>(header->Data()), 0, nullptr, nullptr);
        ASSERT_NE(hbm, NULLHANDLE);
        BITMAPINFOHEADER2 query{};
        query.cbFix = sizeof query;
        ASSERT_TRUE(GpiQueryBitmapInfoHeader(hbm, &query));
        const Surface &pixels = FindBitmap(hbm)->PixelsForDrawing();
        EXPECT_EQ(ULONG(pixels.Width()), query.cx);
        EXPECT_EQ(ULONG(pixels.Height()), query.cy);
        // Without CBM_INIT a new bitmap's pixels read as the unset colour.
        EXPECT_EQ(pixels.Pixel(0, 0), U);
        EXPECT_TRUE(GpiDeleteBitmap(hbm));
    }

    BITMAPINFOHEADER2 query{};
    query.cbFix = sizeof(BITMAPINFOHEADER);
    HBITMAP hbm = GpiCreateBitmap(ps_, reinterpret_cast<const BITMAPINFOHEADER2 *>(oldHeader.Data()), 0,
                                  nullptr, nullptr);
    ASSERT_TRUE(GpiQueryBitmapInfoHeader(hbm, &query));
    BITMAPINFOHEADER answer;
    // With cbFix at 12 the answer comes in the old layout, where cx and cy are 16 bits wide, so it
    // has to be read through the old struct. In the newer layout cPlanes starts at byte 12, the
    // first one that must stay untouched.
    std::memcpy(&answer, &query, sizeof answer);
    EXPECT_EQ(answer.cx, 7);
    EXPECT_EQ(answer.cy, 5);
    EXPECT_EQ(answer.cBitCount, 8);
    EXPECT_EQ(query.cPlanes, 0);  // nothing past the 12 bytes asked for
    GpiDeleteBitmap(hbm);
}

TEST_F(GpiObjectsTest, CreateBitmapSizes)
{
    EXPECT_EQ(GpiCreateBitmap(ps_, nullptr, 0, nullptr, nullptr), NULLHANDLE);
    // A bitmap without pixels is still a real object with a handle that must be deleted.
    BITMAPINFOHEADER2 empty = BitmapHeader(0, 0);
    HBITMAP hbm = GpiCreateBitmap(ps_, &empty, 0, nullptr, nullptr);
    EXPECT_NE(hbm, NULLHANDLE);
    EXPECT_TRUE(GpiDeleteBitmap(hbm));
    // 0x10000 * 0x10000 is 2^32, which wraps to 0 in 32 bits and would then pass for the empty
    // bitmap accepted above.
    BITMAPINFOHEADER2 huge = BitmapHeader(0x10000, 0x10000);
    EXPECT_EQ(GpiCreateBitmap(ps_, &huge, 0, nullptr, nullptr), NULLHANDLE);
    // Read as a signed 32-bit number this width is -1.
    BITMAPINFOHEADER2 wide = BitmapHeader(0xFFFFFFFF, 1);
    EXPECT_EQ(GpiCreateBitmap(ps_, &wide, 0, nullptr, nullptr), NULLHANDLE);
}

TEST_F(GpiObjectsTest, CreateBitmapWithInitialBits)
{
    std::vector<BYTE> info = MakeInfo(InfoFields(2, 2, 24));
    // Each row is two blue, green, red triples plus two padding bytes, 8 in all, bottom row first.
    // Pixel (1, 0) is therefore the triple 2, 0, 0, giving 0x000002, and the second row starts
    // with 3.
    std::vector<BYTE> rows = Bytes({1, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0, 4, 0, 0, 0, 0});
    BITMAPINFOHEADER2 header = BitmapHeader(2, 2);
    HBITMAP hbm = GpiCreateBitmap(ps_, &header, CBM_INIT, rows.data(), AsInfo(info));
    ASSERT_NE(hbm, NULLHANDLE);
    EXPECT_EQ(FindBitmap(hbm)->PixelsForDrawing().Pixel(1, 0), 2u);
    EXPECT_EQ(FindBitmap(hbm)->PixelsForDrawing().Pixel(0, 1), 3u);

    // The bits are passed again, but without CBM_INIT they are ignored.
    HBITMAP plain = GpiCreateBitmap(ps_, &header, 0, rows.data(), AsInfo(info));
    EXPECT_EQ(FindBitmap(plain)->PixelsForDrawing().Pixel(1, 0), U);
    GpiDeleteBitmap(hbm);
    GpiDeleteBitmap(plain);
}

TEST_F(GpiObjectsTest, SetBitmapReturnsThePreviousSelection)
{
    BITMAPINFOHEADER2 header = BitmapHeader(2, 2);
    HBITMAP first = GpiCreateBitmap(ps_, &header, 0, nullptr, nullptr);
    HBITMAP second = GpiCreateBitmap(ps_, &header, 0, nullptr, nullptr);

    // NULLHANDLE here means success with nothing selected before; failure is HBM_ERROR, so the two
    // must not be mixed up.
    EXPECT_EQ(GpiSetBitmap(ps_, first), NULLHANDLE);
    EXPECT_EQ(GpiSetBitmap(ps_, second), first);
    // Selecting another bitmap also clears the old one's back link, which leaves it free to be
    // deleted or selected elsewhere.
    EXPECT_EQ(FindBitmap(first)->selectedIn, NULLHANDLE);
    EXPECT_FALSE(GpiDeleteBitmap(second));  // still selected
    // Selecting NULLHANDLE only deselects, and that is what allows the deletion below.
    EXPECT_EQ(GpiSetBitmap(ps_, NULLHANDLE), second);
    EXPECT_EQ(GpiSetBitmap(ps_, NULLHANDLE), NULLHANDLE);
    EXPECT_TRUE(GpiDeleteBitmap(second));

    // Deleted: every later use fails quietly.
    EXPECT_FALSE(GpiDeleteBitmap(second));
    EXPECT_EQ(GpiSetBitmap(ps_, second), HBM_ERROR);
    BITMAPINFOHEADER2 query{};
    query.cbFix = sizeof query;
    EXPECT_FALSE(GpiQueryBitmapInfoHeader(second, &query));
    EXPECT_TRUE(GpiDeleteBitmap(first));
}

TEST_F(GpiObjectsTest, BitmapSelectedElsewhereCannotBeSelected)
{
    SelectNewBitmap(2, 2);
    HDC otherDc = DevOpenDC(kTestHab, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
    SIZEL page{0, 0};
    HPS other = GpiCreatePS(kTestHab, otherDc, &page, PU_PELS | GPIA_ASSOC);

    // A bitmap can be selected in one presentation space at a time, and a refused attempt leaves
    // the existing selection as it was.
    EXPECT_EQ(GpiSetBitmap(other, bitmap_), HBM_ERROR);
    EXPECT_EQ(FindBitmap(bitmap_)->selectedIn, ps_);

    // Destroying the presentation space lets go of its bitmap.
    EXPECT_TRUE(GpiDestroyPS(ps_));
    EXPECT_FALSE(GpiDestroyPS(ps_));
    EXPECT_EQ(GpiSetBitmap(other, bitmap_), NULLHANDLE);
    EXPECT_EQ(GpiSetBitmap(other, NULLHANDLE), bitmap_);

    // The first context is free again for a new presentation space.
    ps_ = GpiCreatePS(kTestHab, dc_, &page, PU_PELS | GPIA_ASSOC);
    // The new handle is kept in ps_ so that the fixture's teardown has a live presentation space
    // to destroy.
    EXPECT_NE(ps_, NULLHANDLE);
    GpiDestroyPS(other);
    DevCloseDC(otherDc);
    // The bitmap is no longer selected in ps_, so the teardown would not delete it.
    EXPECT_TRUE(GpiDeleteBitmap(bitmap_));
}

// Does without the fixture because the release ends every handle a fixture would hold.
TEST(ReleaseAllGraphicsTest, LaterCallsOnOldHandlesFailQuietly)
{
    HDC dc = DevOpenDC(kTestHab, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
    SIZEL page{0, 0};
    HPS ps = GpiCreatePS(kTestHab, dc, &page, PU_PELS | GPIA_ASSOC);
    BITMAPINFOHEADER2 header = BitmapHeader(2, 2);
    HBITMAP hbm = GpiCreateBitmap(ps, &header, 0, nullptr, nullptr);
    // The bitmap stays selected, so the release has to cope with objects that still refer to each
    // other.
    GpiSetBitmap(ps, hbm);

    ReleaseAllGraphics();

    EXPECT_EQ(FindDeviceContext(dc), nullptr);
    EXPECT_EQ(FindPresentationSpace(ps), nullptr);
    EXPECT_EQ(FindBitmap(hbm), nullptr);
    // HBM_ERROR, not NULLHANDLE, shows that the presentation space itself is gone and not merely
    // without a bitmap.
    EXPECT_EQ(GpiSetBitmap(ps, NULLHANDLE), HBM_ERROR);
    EXPECT_FALSE(GpiDeleteBitmap(hbm));
    EXPECT_FALSE(GpiDestroyPS(ps));
    EXPECT_EQ(DevCloseDC(dc), 0u);
    POINTL points[3] = {{0, 0}, {1, 1}, {0, 0}};
    EXPECT_EQ(GpiBitBlt(ps, ps, 3, points, ROP_SRCCOPY, BBO_AND), GPI_ERROR);
    std::vector<BYTE> info = MakeInfo(InfoFields(1, 1, 24));
    BYTE row[4] = {};
    EXPECT_EQ(GpiSetBitmapBits(ps, 0, 1, row, AsInfo(info)), GPI_ALTERROR);

    // New objects get new handles.
    HDC again = DevOpenDC(kTestHab, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
    // A reused value would let a stale handle reach the new context.
    EXPECT_NE(again, dc);
    DevCloseDC(again);
}

}  // namespace

namespace {

TEST_F(GpiObjectsTest, TextBoxGrowsWithTheCountedCharactersOnly)
{
    POINTL one[TXTBOX_COUNT], two[TXTBOX_COUNT];
    // The strings run on past the counts given, 4 of 6 and 8 of 10 characters, so the count and
    // not the terminator sets the length.
    ASSERT_TRUE(GpiQueryTextBox(ps_, 4, "WWWWxx", TXTBOX_COUNT, one));
    ASSERT_TRUE(GpiQueryTextBox(ps_, 8, "WWWWWWWWxx", TXTBOX_COUNT, two));
    const LONG width = one[TXTBOX_TOPRIGHT].x - one[TXTBOX_TOPLEFT].x;
    EXPECT_GT(width, 0);
    EXPECT_GT(two[TXTBOX_TOPRIGHT].x - two[TXTBOX_TOPLEFT].x, width);
    EXPECT_GT(one[TXTBOX_TOPLEFT].y, one[TXTBOX_BOTTOMLEFT].y);
    // The concat point is where a following string would start, so it shares its x with the right
    // edge.
    EXPECT_EQ(one[TXTBOX_CONCAT].x, one[TXTBOX_BOTTOMRIGHT].x);

    // Only as many points as asked for are written.
    POINTL first[2] = {{-7, -7}, {-7, -7}};
    // With a count of 1 just the top left corner is written, and the second point keeps its marker
    // of -7.
    ASSERT_TRUE(GpiQueryTextBox(ps_, 4, "WWWW", 1, first));
    EXPECT_EQ(first[0].y, one[TXTBOX_TOPLEFT].y);
    EXPECT_EQ(first[1].x, -7);

    EXPECT_FALSE(GpiQueryTextBox(dc_, 4, "WWWW", TXTBOX_COUNT, one));
    EXPECT_FALSE(GpiQueryTextBox(ps_, 4, nullptr, TXTBOX_COUNT, one));
    EXPECT_FALSE(GpiQueryTextBox(ps_, -1, "WWWW", TXTBOX_COUNT, one));
}

}
