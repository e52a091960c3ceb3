// ReadBmpFile on any bytes.
#include "fuzz_input_file.h"
#include "picture_readers.h"
#include "pm_memory.h"

#include <cstdlib>

// Passes the input to ReadBmpFile through the memory file, and frees the pixel and info blocks
// only when the result is 1.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ImageAttributes attrs;
    BITMAPINFOHEADER2 header;
    PBYTE bits = nullptr;
    PBITMAPINFO2 info = nullptr;
    if (ReadBmpFile(&attrs, MemoryFileWith(data, size), &bits, &header, &info) == 1) {
        PmFreeBlock(bits);
        free(info);
    }
    return 0;
}
