// The rendering-mechanism-and-format parser and the type lists. The first byte
// picks which mechanism and format are asked for; the rest is the string.
#include "rendering_mechanism.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const char *const mechs[] = {nullptr, "DRM_OS2FILE", "DRM_PRINT", "", "x"};
    static const char *const fmts[] = {nullptr, "DRF_UNKNOWN", "DRF_TEXT", ""};
    const char *mech = mechs[data[0] % 5];
    const char *fmt = fmts[(data[0] / 5) % 4];
    const std::string text((const char *)data + 1, size - 1);
    (void)PmRmfOffers(text.c_str(), mech, fmt);
    (void)PmTypeListHas(text.c_str(), "Unknown", (data[0] & 0x80) != 0);
    return 0;
}
