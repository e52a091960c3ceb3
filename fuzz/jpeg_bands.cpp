// ReadJpegFile's bands against its one decompressor on any bytes: the same
// result, the same rows and the same messages, or an abort.
#include "fuzz_input_file.h"
#include "jpeg_bands.h"
#include "pm_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Decoded {
    int result;
    int bandsUsed;
    std::string messages;
    ImageAttributes attrs;
    BITMAPINFOHEADER2 header;
    PBYTE bits;
    PBITMAPINFO2 info;
};

// Reads the file with what the reader writes to the standard error stream
// caught in a memory file.
void Decode(const char *path, int bands, Decoded &d)
{
    static int messages = -1;
    if (messages < 0) {
        messages = memfd_create("jpeg-bands-messages", 0);
        if (messages < 0) {
            perror("memfd_create");
            abort();
        }
    }
    memset(&d.attrs, 0, sizeof d.attrs);
    memset(&d.header, 0, sizeof d.header);
    d.bits = nullptr;
    d.info = nullptr;
    fflush(stderr);
    // The fuzzer may have closed the stream's descriptor; it is left as found.
    const int saved = dup(2);
    if (ftruncate(messages, 0) != 0 || lseek(messages, 0, SEEK_SET) != 0 || dup2(messages, 2) < 0)
        abort();
    d.result = ReadJpegFileInBands(&d.attrs, path, &d.bits, &d.header, &d.info, bands, &d.bandsUsed);
    fflush(stderr);
    if (saved >= 0) {
        dup2(saved, 2);
        close(saved);
    } else {
        close(2);
    }
    const off_t size = lseek(messages, 0, SEEK_END);
    d.messages.resize(size > 0 ? (size_t)size : 0);
    if (size > 0 && pread(messages, &d.messages[0], (size_t)size, 0) != size)
        abort();
}

void Release(Decoded &d)
{
    if (d.result == 1) {
        PmFreeBlock(d.bits);
        free(d.info);
    }
}

void Differ(const char *what)
{
    fprintf(stderr, "==jpeg bands== the bands give other %s than one decompressor\n", what);
    abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *path = MemoryFileWith(data, size);
    const int bands = 2 + (int)(size % 7);
    Decoded one, banded;
    Decode(path, 1, one);
    Decode(path, bands, banded);
    if (banded.result != one.result)
        Differ("a result");
    if (banded.messages != one.messages)
        Differ("messages");
    if (one.result == 1) {
        if (memcmp(&banded.attrs, &one.attrs, sizeof one.attrs) != 0)
            Differ("attributes");
        if (memcmp(&banded.header, &one.header, sizeof one.header) != 0)
            Differ("a header");
        if (memcmp(banded.info, one.info, kHeader2Size) != 0)
            Differ("an info block");
        if (memcmp(banded.bits, one.bits, one.header.cbImage) != 0)
            Differ("rows");
    }
    Release(one);
    Release(banded);
    return 0;
}
