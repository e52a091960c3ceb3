// One whole viewer session on the headless display, for the memory checkers:
// start with a BMP, paint, open and dismiss the About box, drop a JPEG, close
// with Enter. Exits with 0 when every step happened as the viewer promises.
#include "../support/bmp_file.h"
#include "headless_display.h"
#include "jpeg_fixtures.h"
#include "viewer_app.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace pelmark_test;

bool Save(const std::string &path, const std::vector<uint8_t> &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && written;
}

int Fail(const char *what)
{
    fprintf(stderr, "headless_session: %s\n", what);
    return 1;
}

} // namespace

int main()
{
    const std::string prefix = "/tmp/pelmark-session-" + std::to_string(getpid());
    const std::string bmpPath = prefix + "-start.bmp";
    const std::string jpegPath = prefix + "-dropped.jpg";

    BmpFile bmp;
    bmp.width = 200;
    bmp.height = 150;
    bmp.pixels = Pattern(600 * 150);
    JpegFixture jpeg;
    jpeg.width = 120;
    jpeg.height = 90;
    jpeg.samples = Gradient(jpeg.width, jpeg.height, 3);
    if (!Save(bmpPath, bmp.Bytes()) || !jpeg.Write(jpegPath))
        return Fail("cannot write the pictures");

    HeadlessDisplay display(1024, 768);
    int step = 0;
    bool aboutShown = false;
    display.SetIdleHandler([&]() {
        switch (step++) {
        case 0: { // the first paint is done: open the system menu
            const HWND systemMenu = WinWindowFromID(viewerApp.frameWindow, FID_SYSMENU);
            SWP button = {};
            WinQueryWindowPos(systemMenu, &button);
            POINTL centre = {button.cx / 2, button.cy / 2};
            WinMapWindowPoints(systemMenu, HWND_DESKTOP, &centre, 1);
            display.Click(centre.x, centre.y);
            return true;
        }
        case 1: // About This, by its mnemonic
            display.TypeCharacter('a');
            return true;
        case 2: // waiting inside the About box
            for (HWND window : display.TopLevelWindows())
                aboutShown = aboutShown
                             || (window != viewerApp.frameWindow && display.IsShown(window));
            display.TypeKey(VK_NEWLINE);
            return true;
        case 3: {
            const RECTL frame = display.WindowRect(viewerApp.frameWindow);
            const LONG x = (frame.xLeft + frame.xRight) / 2;
            const LONG y = (frame.yBottom + frame.yTop) / 2;
            display.DragOverFiles({jpegPath}, DO_DEFAULT, x, y);
            display.Drop(x, y);
            return true;
        }
        case 4:
            display.TypeKey(VK_NEWLINE);
            return true;
        default: // Enter did not end the loop
            return false;
        }
    });

    char program[] = "pelmark";
    std::vector<char *> argv = {program, const_cast<char *>(bmpPath.c_str()), nullptr};
    const int status = PelmarkMain(2, argv.data());
    display.SetIdleHandler(nullptr);
    unlink(bmpPath.c_str());
    unlink(jpegPath.c_str());

    if (status != 0)
        return Fail("the viewer's exit status is not 0");
    if (!aboutShown)
        return Fail("the About box was not shown");
    if (step != 5)
        return Fail("the session did not end on Enter");
    if (viewerApp.document.width != 120 || viewerApp.document.height != 90)
        return Fail("the dropped picture was not loaded");
    return 0;
}
