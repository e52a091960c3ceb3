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

// What the reader writes to the standard error stream, caught in a memory
// file while the object lives. The file is written from its start for each
// input and read up to where the writing ended; what lies beyond is an
// earlier input's.
class CaughtMessages {
public:
    CaughtMessages()
    {
        static int messages = -1;
        // The fuzzer may have closed the stream's descriptor; it is left as found.
        static const int saved = dup(2);
        if (messages < 0) {
            messages = memfd_create("jpeg-bands-messages", 0);
            if (messages < 0) {
                perror("memfd_create");
                abort();
            }
        }
        fd_ = messages;
        saved_ = saved;
        fflush(stderr);
        if (lseek(fd_, 0, SEEK_SET) != 0 || dup2(fd_, 2) < 0)
            abort();
    }
    ~CaughtMessages()
    {
        fflush(stderr);
        if (saved_ >= 0)
            dup2(saved_, 2);
        else
            close(2);
    }
    CaughtMessages(const CaughtMessages &) = delete;
    CaughtMessages &operator=(const CaughtMessages &) = delete;

    // Where the messages written so far end.
    off_t End() const
    {
        fflush(stderr);
        const off_t end = lseek(fd_, 0, SEEK_CUR);
        if (end < 0)
            abort();
        return end;
    }

    // The messages up to end, the first from up to from and the rest after.
    void Read(off_t from, off_t end, std::string &first, std::string &rest) const
    {
        std::string all((size_t)end, '\0');
        if (end > 0 && pread(fd_, &all[0], (size_t)end, 0) != end)
            abort();
        first.assign(all, 0, (size_t)from);
        rest.assign(all, (size_t)from, std::string::npos);
    }

private:
    int fd_;
    int saved_;
};

void Decode(const char *path, int bands, Decoded &d)
{
    memset(&d.attrs, 0, sizeof d.attrs);
    memset(&d.header, 0, sizeof d.header);
    d.bits = nullptr;
    d.info = nullptr;
    d.result = ReadJpegFileInBands(&d.attrs, path, &d.bits, &d.header, &d.info, bands, &d.bandsUsed);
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

// Pictures larger than this are left out: a few bytes can claim millions of
// pixels, and decoding their empty rows twice would take the fuzzer's time
// from everything else. Bands divide small pictures by the same rules.
const uint64_t kMostPixels = uint64_t(1) << 18;

// The pixels that the first frame header declares, walking the marker
// segments before it; 0 where none is found.
uint64_t DeclaredPixels(const uint8_t *data, size_t size)
{
    size_t at = 2;
    while (at + 4 <= size) {
        if (data[at] != 0xFF || data[at + 1] == 0xFF) {
            at++;
            continue;
        }
        const uint8_t code = data[at + 1];
        if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC) {
            if (at + 9 > size)
                return 0;
            const uint64_t height = (uint64_t)(data[at + 5] << 8 | data[at + 6]);
            const uint64_t width = (uint64_t)(data[at + 7] << 8 | data[at + 8]);
            return width * height;
        }
        if (code == 0xD8 || code == 0x01 || (code >= 0xD0 && code <= 0xD7)) {
            at += 2;
            continue;
        }
        at += 2 + (size_t)(data[at + 2] << 8 | data[at + 3]);
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (DeclaredPixels(data, size) > kMostPixels)
        return 0;
    const char *path = MemoryFileWith(data, size);
    const int bands = 2 + (int)(size % 7);
    Decoded one, banded;
    {
        CaughtMessages caught;
        Decode(path, 1, one);
        const off_t between = caught.End();
        Decode(path, bands, banded);
        caught.Read(between, caught.End(), one.messages, banded.messages);
    }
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
