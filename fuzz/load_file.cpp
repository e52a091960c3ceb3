// The whole load: the reader chosen by the suffix (a JPEG start marker picks
// ".jpg", anything else ".bmp"), the aspect correction and the bitmap, through
// GpiSetBitmapBits, in one document on a headless display.
#include "fuzz_input_file.h"
#include "headless_screen.h"
#include "image_document.h"

namespace {

struct Session {
    HeadlessScreen display{64, 64};
    HAB hab = WinInitialize(0);
    HMQ queue = WinCreateMsgQueue(hab, 0);
    ImageDocument document;

    Session() { document.Attach(hab); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Lives until exit, as the viewer's document does.
    static Session *session = new Session;
    const bool jpeg = size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
    session->document.LoadFile(NamedFileWith(jpeg ? ".jpg" : ".bmp", data, size));
    return 0;
}
