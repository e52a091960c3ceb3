// The image document: construction, Attach, SetPath and Load with its info line,
// and the scroll-bar state the viewer starts with.
#include "viewer_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace viewer_test;

// The viewer runs with no file in every test here. That provides the anchor block for documents a
// test makes itself, and a document in viewerApp that is already attached.
class Document : public ViewerSession {
protected:
    void SetUp() override
    {
        ViewerSession::SetUp();
        Start(nullptr);
    }

    static std::string InfoLine(const ImageDocument &doc)
    {
        // The buffer has the size the document uses for its text: 1024 bytes, so a line holds 1023
        // characters at most.
        char line[IMAGE_DOCUMENT_TEXT_SIZE];
        doc.FormatInfoLine(line, sizeof line);
        return line;
    }

    static BITMAPINFOHEADER2 BitmapHeader(HBITMAP bitmap)
    {
        BITMAPINFOHEADER2 header;
        memset(&header, 0, sizeof header);
        // The query reads cbFix to learn how much of the header it may fill, so it has to be set
        // before the call.
        header.cbFix = sizeof header;
        EXPECT_TRUE(GpiQueryBitmapInfoHeader(bitmap, &header));
        return header;
    }
};

TEST_F(Document, StartsEmptyWithTheScrollBarDefaults)
{
    ImageDocument doc;
    EXPECT_EQ(doc.pictureDc, NULLHANDLE);
    EXPECT_EQ(doc.picturePs, NULLHANDLE);
    EXPECT_EQ(doc.pictureBitmap, NULLHANDLE);
    EXPECT_EQ(doc.zoom, 1);
    EXPECT_EQ(doc.width, 0u);
    EXPECT_EQ(doc.bitCount, 0);
    EXPECT_EQ(doc.hab, NULLHANDLE);
    EXPECT_EQ(doc.sourceKind, SOURCE_NONE);
    // The path buffer exists from construction on, so SetPath has somewhere to copy to before
    // anything is attached.
    EXPECT_NE(doc.path, nullptr);
    EXPECT_EQ(doc.displayWidth, 0);
    EXPECT_EQ(doc.colourBits, 0);

    ScrollBarState bars;
    EXPECT_EQ(bars.client, NULLHANDLE);
    EXPECT_EQ(bars.vertScroll, NULLHANDLE);
    EXPECT_EQ(bars.horzScroll, NULLHANDLE);
    // The bars' thickness comes from the system values at construction, not from bar windows,
    // which do not exist yet.
    EXPECT_EQ(bars.vertScrollCx, WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL));
    EXPECT_EQ(bars.horzScrollCy, WinQuerySysValue(HWND_DESKTOP, SV_CYHSCROLL));
    EXPECT_EQ(bars.clientCx, 0);
    EXPECT_EQ(bars.viewCy, 0);
    EXPECT_EQ(bars.vertPos, 0);
    EXPECT_EQ(bars.horzPos, 0);
    EXPECT_EQ(bars.vertScrollId, 1);
    EXPECT_EQ(bars.horzScrollId, 2);
}

TEST_F(Document, AttachOpensTheMemoryContextOnceAnAnchorBlockIsKnown)
{
    ImageDocument doc;
    doc.Attach(NULLHANDLE);
    EXPECT_EQ(doc.pictureDc, NULLHANDLE);

    doc.Attach(hab);
    EXPECT_NE(doc.pictureDc, NULLHANDLE);
    EXPECT_NE(doc.picturePs, NULLHANDLE);
    EXPECT_EQ(doc.hab, hab);

    // Once open, nothing is opened or reset, and no anchor block is forgotten.
    const HDC dc = doc.pictureDc;
    const HPS ps = doc.picturePs;
    // These values match no loaded picture. They serve as marks: if either Attach below opened the
    // context again or reset the document, they would be gone.
    doc.width = 10;
    doc.height = 20;
    doc.planes = 1;
    doc.bitCount = 8;
    doc.Attach(hab);
    doc.Attach(NULLHANDLE);
    EXPECT_EQ(doc.pictureDc, dc);
    EXPECT_EQ(doc.picturePs, ps);
    EXPECT_EQ(doc.width, 10u);
    EXPECT_EQ(doc.height, 20u);
    EXPECT_EQ(doc.planes, 1);
    EXPECT_EQ(doc.bitCount, 8);
    EXPECT_EQ(doc.hab, hab);
}

TEST_F(Document, SetPathCopiesAndNullChangesNothing)
{
    ImageDocument doc;
    doc.SetPath(nullptr);
    EXPECT_EQ(doc.sourceKind, SOURCE_NONE);

    std::string name = "pictures/one.jpg";
    doc.SetPath(name.c_str());
    // Changing the caller's string afterwards shows that the document holds a copy.
    name[0] = 'X';
    EXPECT_STREQ(doc.path, "pictures/one.jpg");
    EXPECT_EQ(doc.sourceKind, SOURCE_FILE);

    doc.SetPath(nullptr);
    EXPECT_STREQ(doc.path, "pictures/one.jpg");
    EXPECT_EQ(doc.sourceKind, SOURCE_FILE);

    // An empty path is still a path: it makes the source SOURCE_FILE, whereas null leaves both the
    // text and the source as they were.
    doc.SetPath("");
    EXPECT_STREQ(doc.path, "");
    EXPECT_EQ(doc.sourceKind, SOURCE_FILE);

    // 1023 characters and the terminating null fill the buffer exactly, so this is the longest
    // path that still counts as a file.
    const std::string longest(1023, 'p');
    doc.SetPath(longest.c_str());
    EXPECT_EQ(doc.path, longest);
    EXPECT_EQ(doc.sourceKind, SOURCE_FILE);
}

TEST_F(Document, BlankPictureForTheEmptyPath)
{
    ImageDocument &doc = viewerApp.document;
    doc.SetPath("");
    doc.Load();
    EXPECT_EQ(doc.width, 640u);
    EXPECT_EQ(doc.height, 128u);
    EXPECT_EQ(doc.planes, 1);
    EXPECT_EQ(doc.bitCount, 24);
    EXPECT_EQ(doc.displayWidth, 640);
    EXPECT_EQ(doc.displayHeight, 128);
    EXPECT_EQ(doc.colourBits, 24);
    ASSERT_NE(doc.pictureBitmap, NULLHANDLE);
    const BITMAPINFOHEADER2 header = BitmapHeader(doc.pictureBitmap);
    EXPECT_EQ(header.cx, 640u);
    EXPECT_EQ(header.cy, 128u);
    EXPECT_EQ(header.cPlanes, 1);
    EXPECT_EQ(header.cBitCount, 24);
    EXPECT_EQ(InfoLine(doc), " (x=640 , y=128, colour bit=24)");
}

TEST_F(Document, PathTooLongForTheBufferIsNeverOpened)
{
    StandInReaderScope standIn;
    ImageDocument &doc = viewerApp.document;
    // Loading the blank picture first gives the document attributes to fall back on; the 640 by
    // 128 checked below comes from here.
    doc.SetPath("");
    doc.Load();

    // Cut to 1023 characters the name would still end in ".bmp".
    std::string path = TempPath("");
    // The padding brings the path to 1019 characters and ".bmp" to 1023, and the last nine lie
    // past the cut. Opening the cut name would therefore reach the BMP reader, which bmpCalls
    // would show.
    path += std::string(1019 - path.size(), 'd') + ".bmp" + "/more.bmp";
    doc.SetPath(path.c_str());
    EXPECT_EQ(doc.sourceKind, SOURCE_UNFIT_FILE);
    EXPECT_EQ(std::string(doc.path), path.substr(0, 1023));

    doc.Load();
    EXPECT_EQ(standIn.readers.bmpCalls, 0);
    // The fallback of the kept attributes, as for a file that cannot be read.
    EXPECT_EQ(doc.displayWidth, 640);
    EXPECT_EQ(doc.displayHeight, 128);
    const std::string line = InfoLine(doc);
    EXPECT_EQ(line.size(), 1023u);
    EXPECT_EQ(line, path.substr(0, 1023));
}

TEST_F(Document, InfoLineIsCutToFitItsBuffer)
{
    StandInReaderScope standIn;
    ImageDocument &doc = viewerApp.document;
    // The path takes 1004 of the 1023 characters, which leaves 19 for the size text: it breaks off
    // after " (x=12345 , y=2, co".
    const std::string path = std::string(1000, 'n') + ".bmp";
    standIn.readers.picture.width = 12345;
    standIn.readers.picture.height = 2;
    doc.SetPath(path.c_str());
    doc.Load();
    EXPECT_EQ(standIn.readers.bmpCalls, 1);
    const std::string full = path + " (x=12345 , y=2, colour bit=24)";
    EXPECT_EQ(InfoLine(doc), full.substr(0, 1023));
}

TEST_F(Document, DisplaySizeFollowsTheZoom)
{
    // A positive zoom multiplies, zero counts as one, and a negative zoom divides and drops the
    // fraction: at -3, 640 becomes 213 and 128 becomes 42. The picture's own width stays 640
    // throughout.
    struct {
        LONG zoom;
        LONG width, height;
    } cases[] = {{1, 640, 128}, {2, 1280, 256}, {0, 640, 128}, {-3, 213, 42}};
    ImageDocument &doc = viewerApp.document;
    doc.SetPath("");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zoom);
        doc.zoom = c.zoom;
        doc.Load();
        EXPECT_EQ(doc.displayWidth, c.width);
        EXPECT_EQ(doc.displayHeight, c.height);
        EXPECT_EQ(doc.width, 640u);
    }
}

TEST_F(Document, WithoutAPathBufferNothingIsWrittenOrRead)
{
    ImageDocument doc;
    // The document owns this array. The pointer has to be cleared along with it, or SetPath would
    // write into freed memory instead of finding no buffer.
    delete[] doc.path;
    doc.path = nullptr;
    doc.Attach(hab);
    doc.SetPath("a.bmp");
    EXPECT_EQ(doc.sourceKind, SOURCE_NONE);
    doc.Load();
    EXPECT_EQ(doc.displayWidth, 0);
    // With no buffer the path prints as nothing, and the sizes are still the zeros from
    // construction.
    EXPECT_EQ(InfoLine(doc), " (x=0 , y=0, colour bit=0)");
}

}
