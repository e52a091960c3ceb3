// LoadFile: the reader chosen by the suffix, the aspect correction, the direct
// and the resampled installation, and the fallback.
#include "viewer_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace viewer_test;

class LoadFile : public ViewerSession {
protected:
    void SetUp() override
    {
        ViewerSession::SetUp();
        Start(nullptr);
    }

    ImageDocument &Doc() { return viewerApp.document; }

    static bool QueryHeader(HBITMAP bitmap, BITMAPINFOHEADER2 *header)
    {
        memset(header, 0, sizeof *header);
        // GpiQueryBitmapInfoHeader reads cbFix to learn how much of the structure to fill, so it
        // has to be set after the memset and before the call.
        header->cbFix = sizeof *header;
        return GpiQueryBitmapInfoHeader(bitmap, header) != FALSE;
    }

    // The bitmap selected into the document's presentation space.
    HBITMAP SelectedBitmap()
    {
        // GpiSetBitmap hands back the bitmap it replaces, so deselecting reveals the current one.
        // It must be selected again at once, or the document would be left with an empty
        // presentation space.
        HBITMAP selected = GpiSetBitmap(Doc().picturePs, NULLHANDLE);
        GpiSetBitmap(Doc().picturePs, selected);
        return selected;
    }

    // Checks that the document's handle is the bitmap really selected and that its header has the
    // given format. A failed ASSERT leaves this helper and not the calling test.
    void ExpectBitmap(ULONG cx, ULONG cy, USHORT planes, USHORT bitCount)
    {
        ASSERT_NE(Doc().pictureBitmap, NULLHANDLE);
        EXPECT_EQ(SelectedBitmap(), Doc().pictureBitmap);
        BITMAPINFOHEADER2 header;
        ASSERT_TRUE(QueryHeader(Doc().pictureBitmap, &header));
        EXPECT_EQ(header.cx, cx);
        EXPECT_EQ(header.cy, cy);
        EXPECT_EQ(header.cPlanes, planes);
        EXPECT_EQ(header.cBitCount, bitCount);
    }

    void SetAttributes(ULONG width, ULONG height, USHORT planes, USHORT bitCount)
    {
        Doc().width = width;
        Doc().height = height;
        Doc().planes = planes;
        Doc().bitCount = bitCount;
    }
};

struct SuffixCase {
    const char *path;
    int bmpCalls;
    int jpgCalls;
};

// The rows cover names shorter than a suffix, such as "bmp", and a name that is nothing but the
// suffix. The literal with 0x0E is split because the b of "bmp" would otherwise be read as another
// hex digit. Setting bit 0x20 without a range check would turn 0x0E into 0x2E, which is '.'.
const SuffixCase suffixCases[] = {
    {"PHOTO.JPG", 0, 1},
    {"Scan.Bmp", 1, 0},
    {"a.bmp", 1, 0},
    {"dir.x/A.jPg", 0, 1},
    {".bmp", 1, 0},
    {"photo.jpeg", 0, 0},
    {"a.b", 0, 0},
    {"bmp", 0, 0},
    {"x.jpe", 0, 0},
    {"x.dib", 0, 0},
    {"a.bmp.txt", 0, 0},
    {"a.bmp/", 0, 0},
    {"a bmp", 0, 0},
    // Folding is for A to Z only: 0x0E is not '.', 0xC2 is no letter.
    {"a\x0E" "bmp", 0, 0},
    {"a.\xC2mp", 0, 0},
};

TEST_F(LoadFile, ChoosesTheReaderByTheLastFourCharacters)
{
    StandInReaderScope standIn;
    for (const SuffixCase &c : suffixCases) {
        SCOPED_TRACE(c.path);
        // The counts add up over calls, so they are cleared for each row; the path is cleared so
        // that a stale one cannot match.
        standIn.readers.bmpCalls = 0;
        standIn.readers.jpgCalls = 0;
        standIn.readers.lastPath.clear();
        Doc().LoadFile(c.path);
        EXPECT_EQ(standIn.readers.bmpCalls, c.bmpCalls);
        EXPECT_EQ(standIn.readers.jpgCalls, c.jpgCalls);
        if (c.bmpCalls + c.jpgCalls > 0) {
            EXPECT_EQ(standIn.readers.lastPath, c.path);
        }
    }
}

// bitCount is the depth the reader reports and the document keeps, while bitmapBitCount is the
// depth of the installed bitmap. They differ where a picture of less than 24 bits is resampled.
struct AspectCase {
    const char *name;
    ULONG width, height, xResolution, yResolution;
    USHORT bitCount;
    ULONG correctedWidth, correctedHeight, keptXResolution, keptYResolution;
    USHORT bitmapBitCount;
};

// The side with the lower resolution grows by the ratio of the two: 100 wide at 300 by 600 becomes
// 100 * 600 / 300 = 200, and 5 wide at 3 by 4 becomes 20 / 3 = 6. A zero in either resolution
// makes both 1, so nothing is stretched.
const AspectCase aspectCases[] = {
    {"taller pixels widen", 100, 50, 300, 600, 24, 200, 50, 300, 600, 24},
    {"wider pixels heighten", 100, 50, 600, 300, 24, 100, 100, 600, 300, 24},
    {"width truncates", 5, 3, 3, 4, 24, 6, 3, 3, 4, 24},
    {"height truncates", 3, 5, 4, 3, 24, 3, 6, 4, 3, 24},
    {"8-bit source is resampled to 24 bits", 10, 4, 1, 2, 8, 20, 4, 1, 2, 24},
    {"4-bit source is decoded and resampled", 9, 3, 1, 2, 4, 18, 3, 1, 2, 24},
    {"x resolution 0 is square", 100, 50, 0, 600, 8, 100, 50, 1, 1, 8},
    {"y resolution 0 is square", 100, 50, 600, 0, 24, 100, 50, 1, 1, 24},
    {"no resolutions, as a JPEG", 7, 9, 0, 0, 24, 7, 9, 1, 1, 24},
    {"equal resolutions are kept", 100, 50, 2835, 2835, 8, 100, 50, 2835, 2835, 8},
    {"4-bit direct", 9, 3, 72, 72, 4, 9, 3, 72, 72, 4},
};

TEST_F(LoadFile, CorrectsTheAspectAndInstallsTheBitmap)
{
    StandInReaderScope standIn;
    for (const AspectCase &c : aspectCases) {
        SCOPED_TRACE(c.name);
        StandInPicture &p = standIn.readers.picture;
        p.width = c.width;
        p.height = c.height;
        p.xResolution = c.xResolution;
        p.yResolution = c.yResolution;
        p.planes = 1;
        p.bitCount = c.bitCount;
        // The rows share one document, so each load replaces the bitmap of the row before. Its
        // handle is kept to see what became of it.
        const HBITMAP previous = Doc().pictureBitmap;

        Doc().LoadFile("picture.bmp");

        EXPECT_EQ(Doc().width, c.correctedWidth);
        EXPECT_EQ(Doc().height, c.correctedHeight);
        EXPECT_EQ(Doc().xResolution, c.keptXResolution);
        EXPECT_EQ(Doc().yResolution, c.keptYResolution);
        EXPECT_EQ(Doc().planes, 1);
        EXPECT_EQ(Doc().bitCount, c.bitCount);
        ExpectBitmap(c.correctedWidth, c.correctedHeight, 1, c.bitmapBitCount);
        // A new bitmap may get the number of the deleted one; querying that handle would then find
        // the new bitmap, so equal handles are passed over.
        if (previous != NULLHANDLE && previous != Doc().pictureBitmap) {
            BITMAPINFOHEADER2 header;
            EXPECT_FALSE(QueryHeader(previous, &header)) << "the previous bitmap is deleted";
        }
    }
}

TEST_F(LoadFile, InfoLineReportsTheCorrectedSizeAndTheSourceDepth)
{
    StandInReaderScope standIn;
    // The values are width, height, the x and y resolutions, planes, bit count and the reader's
    // result. The width becomes 10 * 2 / 1 = 20, and the title still gives 8 bits although the
    // resampled bitmap has 24.
    standIn.readers.picture = StandInPicture{10, 4, 1, 2, 1, 8, 1};
    Doc().SetPath("scan.BMP");
    viewerApp.LoadPicture();
    EXPECT_EQ(Doc().displayWidth, 20);
    EXPECT_EQ(Doc().displayHeight, 4);
    EXPECT_EQ(Doc().colourBits, 8);
    EXPECT_EQ(WindowText(viewerApp.frameWindow), "scan.BMP (x=20 , y=4, colour bit=8)");
}

TEST_F(LoadFile, FailedReadKeepsThePreviousAttributes)
{
    StandInReaderScope standIn;
    standIn.readers.picture = StandInPicture{30, 20, 5, 5, 1, 8, 1};
    Doc().LoadFile("first.bmp");
    ExpectBitmap(30, 20, 1, 8);

    // The reader fills in 99 by 99 but reports failure with its last value, 0, so a 99 in the
    // document would show that attributes were taken over before the result was checked. The other
    // two paths fail because no reader matches their suffix.
    standIn.readers.picture = StandInPicture{99, 99, 1, 1, 1, 24, 0};
    for (const char *path : {"second.jpg", "second.jpeg", "a.b"}) {
        SCOPED_TRACE(path);
        Doc().LoadFile(path);
        EXPECT_EQ(Doc().width, 30u);
        EXPECT_EQ(Doc().height, 20u);
        EXPECT_EQ(Doc().xResolution, 5u);
        EXPECT_EQ(Doc().yResolution, 5u);
        EXPECT_EQ(Doc().planes, 1);
        EXPECT_EQ(Doc().bitCount, 8);
        ExpectBitmap(30, 20, 1, 8);
    }
}

TEST_F(LoadFile, FallbackWithoutAPathUsesTheDocumentsAttributes)
{
    // With a null path no reader runs, so the bitmap's size and format can come from these
    // attributes alone.
    SetAttributes(12, 7, 1, 4);
    Doc().LoadFile(nullptr);
    ExpectBitmap(12, 7, 1, 4);

    SetAttributes(640, 128, 1, 24);
    Doc().LoadFile(nullptr);
    ExpectBitmap(640, 128, 1, 24);
}

// Nothing was loaded before, so the attributes the fallback falls back on are still zero.
TEST_F(LoadFile, FirstFailedReadAfterAttachAsksForANothingSizedBitmap)
{
    StandInReaderScope standIn;
    standIn.readers.picture.result = 0;
    Doc().LoadFile("missing.jpg");
    EXPECT_EQ(Doc().width, 0u);
    EXPECT_EQ(Doc().height, 0u);
    EXPECT_EQ(Doc().planes, 0);
    EXPECT_EQ(Doc().bitCount, 0);
    // Whatever the layer made of that request, it is what the document holds.
    if (Doc().pictureBitmap != NULLHANDLE) {
        EXPECT_EQ(SelectedBitmap(), Doc().pictureBitmap);
    }
}

TEST_F(LoadFile, FailedResampleIsTakenAsAFailedRead)
{
    StandInReaderScope standIn;
    standIn.readers.picture = StandInPicture{30, 20, 5, 5, 1, 24, 1};
    Doc().LoadFile("first.bmp");

    // The first picture has equal resolutions and needs no resampling. The second would become 200
    // wide, so it depends on the resampler, and none of its values may reach the document when
    // that fails.
    standIn.sources.resampler = FailingResampler;
    standIn.readers.picture = StandInPicture{100, 50, 300, 600, 1, 8, 1};
    Doc().LoadFile("second.bmp");
    EXPECT_EQ(standIn.readers.bmpCalls, 2);
    EXPECT_EQ(Doc().width, 30u);
    EXPECT_EQ(Doc().height, 20u);
    EXPECT_EQ(Doc().xResolution, 5u);
    EXPECT_EQ(Doc().bitCount, 24);
    ExpectBitmap(30, 20, 1, 24);
}

TEST_F(LoadFile, StretchedSourceTheLayerCannotDecodeIsTakenAsAFailedRead)
{
    StandInReaderScope standIn;
    standIn.readers.picture = StandInPicture{30, 20, 5, 5, 1, 24, 1};
    Doc().LoadFile("first.bmp");

    // The reader succeeds here, as the count of 2 shows, but stretching needs the pixels decoded
    // first and 12 bits is not a depth that can be decoded. The document must look as after the
    // first load.
    standIn.readers.picture = StandInPicture{100, 50, 300, 600, 1, 12, 1};
    Doc().LoadFile("second.bmp");
    EXPECT_EQ(standIn.readers.bmpCalls, 2);
    EXPECT_EQ(Doc().width, 30u);
    EXPECT_EQ(Doc().bitCount, 24);
    ExpectBitmap(30, 20, 1, 24);
}

}
