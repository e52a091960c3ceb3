// The whole load: the reader chosen by the suffix (a JPEG start marker picks
// ".jpg", anything else ".bmp"), the aspect correction and the bitmap, through
// GpiSetBitmapBits, in one document on a headless display.
#include "fuzz_input_file.h"
#include "headless_display.h"
#include "image_document.h"

namespace {

struct Session {
    HeadlessDisplay display{64, 64};
    HAB hab = WinInitialize(0);
    HMQ queue = WinCreateMsgQueue(hab, 0);
    ImageDocument document;

    Session() { document.Attach(hab, NULLHANDLE, NULLHANDLE); }
};

// Whether the header claims more pixels than a load can go through in a few
// milliseconds. Such inputs are skipped here: the reader targets cover the
// refusal of large claims, and this target is about what happens after it.
bool ClaimsLargePicture(const uint8_t *data, size_t size, bool jpeg)
{
    const uint64_t cap = 1u << 20;
    auto le = [&](size_t at, int bytes) {
        uint64_t v = 0;
        for (int i = bytes - 1; i >= 0; i--)
            v = v << 8 | (at + i < size ? data[at + i] : 0);
        return v;
    };
    if (!jpeg) {
        const bool core = le(14, 4) == 12;
        uint64_t cx = core ? le(18, 2) : le(18, 4);
        uint64_t cy = core ? le(20, 2) : le(22, 4);
        if (!core && cy >= 0x80000000u)
            cy = 0x100000000u - cy;
        // The aspect correction stretches one side by the resolutions' ratio,
        // in 32 bits as LoadFile works it out. Bytes past a short header read
        // as 0, as the reader widens it.
        const uint64_t headerEnd = 14 + (le(14, 4) < 64 ? le(14, 4) : 64);
        auto field = [&](size_t at) {
            uint32_t v = 0;
            for (int i = 3; i >= 0; i--)
                v = v << 8 | (at + i < headerEnd && at + i < size ? data[at + i] : 0);
            return v;
        };
        const uint32_t xRes = core ? 0 : field(38);
        const uint32_t yRes = core ? 0 : field(42);
        if (xRes != 0 && yRes != 0 && yRes > xRes)
            cx = (uint32_t)(yRes * (uint32_t)cx) / xRes;
        else if (xRes != 0 && yRes != 0 && yRes < xRes)
            cy = (uint32_t)(xRes * (uint32_t)cy) / yRes;
        return cx * cy > cap;
    }
    // Any frame header, whichever the library takes.
    for (size_t i = 0; i + 8 < size; i++) {
        const uint8_t m = data[i + 1];
        if (data[i] == 0xFF && (m & 0xF0) == 0xC0 && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            const uint64_t h = (uint64_t)data[i + 5] << 8 | data[i + 6];
            const uint64_t w = (uint64_t)data[i + 7] << 8 | data[i + 8];
            if (w * h > cap)
                return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Lives until exit, as the viewer's document does.
    static Session *session = new Session;
    const bool jpeg = size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
    if (ClaimsLargePicture(data, size, jpeg))
        return 0;
    session->document.LoadFile(NamedFileWith(jpeg ? ".jpg" : ".bmp", data, size));
    return 0;
}
