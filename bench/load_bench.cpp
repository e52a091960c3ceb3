// In-process timings of the load path, medians over repeats:
//   load_bench read FILE [REPEATS]      the reader alone (by suffix), ms
//   load_bench refuse FILE [REPEATS]    the reader turning the file down, ms
//   load_bench load FILE [REPEATS]      ImageDocument::LoadFile into the bitmap, ms
//   load_bench resample FILE [REPEATS]  ResampleAspect to the file's square-pixel size,
//                                       output bytes per second, and memcpy's of as many bytes
#include "headless_screen.h"
#include "image_document.h"
#include "picture_sources.h"
#include "pm_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

double NowMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Picture {
    ImageAttributes attrs{};
    BITMAPINFOHEADER2 header{};
    PBYTE bits = nullptr;
    PBITMAPINFO2 info = nullptr;

    bool Read(PictureReader reader, const char *path)
    {
        return reader(&attrs, path, &bits, &header, &info) == 1;
    }
    void Free()
    {
        PmFreeBlock(bits);
        free(info);
        bits = nullptr;
        info = nullptr;
    }
};

// Times the reader; it must succeed, or with refused, fail.
int TimeRead(const char *path, int repeats, bool refused = false)
{
    PictureReader reader = FindPictureReader(path);
    if (!reader)
        return 1;
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        Picture picture;
        const double start = NowMs();
        const bool ok = picture.Read(reader, path);
        times.push_back(NowMs() - start);
        picture.Free();
        if (ok == refused)
            return 1;
    }
    std::printf("%.3f\n", Median(times));
    return 0;
}

int TimeLoad(const char *path, int repeats)
{
    HeadlessScreen display(1920, 1080);
    HAB hab = WinInitialize(0);
    if (hab == NULLHANDLE)
        return 1;
    std::vector<double> times;
    {
        ImageDocument document;
        document.Attach(hab);
        for (int i = 0; i < repeats; ++i) {
            const double start = NowMs();
            document.LoadFile(path);
            times.push_back(NowMs() - start);
            // Freed before the next load, so that each starts from the same heap.
            document.width = 0;
            document.height = 0;
            document.LoadFile(nullptr);
        }
    }
    WinTerminate(hab);
    std::printf("%.3f\n", Median(times));
    return 0;
}

int TimeResample(const char *path, int repeats)
{
    PictureReader reader = FindPictureReader(path);
    Picture picture;
    if (!reader || !picture.Read(reader, path))
        return 1;
    // The size LoadFile asks for.
    ULONG newWidth = picture.attrs.width, newHeight = picture.attrs.height;
    const ULONG xRes = picture.attrs.xResolution, yRes = picture.attrs.yResolution;
    if (xRes != 0 && yRes != 0) {
        if (yRes > xRes)
            newWidth = yRes * newWidth / xRes;
        else if (yRes < xRes)
            newHeight = xRes * newHeight / yRes;
    }
    const size_t outBytes = size_t(BitmapStride(24, 1, newWidth)) * newHeight;
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        BITMAPINFOHEADER2 outHeader;
        PBITMAPINFO2 outInfo = nullptr;
        PBYTE outBits = nullptr;
        const double start = NowMs();
        const int ok = ResampleAspect(&outInfo, &outHeader, &outBits, picture.info, &picture.header,
                                      picture.bits, newWidth, newHeight);
        times.push_back(NowMs() - start);
        PmFreeBlock(outBits);
        free(outInfo);
        if (ok != 1)
            return 1;
    }
    std::vector<unsigned char> from(outBytes, 1), to(outBytes, 2);
    std::vector<double> copies;
    for (int i = 0; i < repeats; ++i) {
        from[size_t(i) % outBytes] = (unsigned char)i;
        const double start = NowMs();
        std::memcpy(to.data(), from.data(), outBytes);
        copies.push_back(NowMs() - start);
    }
    picture.Free();
    // Keeps the copy from being left out.
    if (to[size_t(repeats - 1) % outBytes] != (unsigned char)(repeats - 1))
        return 1;
    std::printf("%.0f %.0f %u %u\n", double(outBytes) / (Median(times) / 1e3),
                double(outBytes) / (Median(copies) / 1e3), unsigned(newWidth), unsigned(newHeight));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: load_bench read|refuse|load|resample FILE [REPEATS]\n");
        return 2;
    }
    const std::string what = argv[1];
    const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
    int result = 2;
    if (what == "read")
        result = TimeRead(argv[2], repeats);
    else if (what == "refuse")
        result = TimeRead(argv[2], repeats, true);
    else if (what == "load")
        result = TimeLoad(argv[2], repeats);
    else if (what == "resample")
        result = TimeResample(argv[2], repeats);
    if (result == 1)
        std::fprintf(stderr, "load_bench: %s of %s failed\n", argv[1], argv[2]);
    return result;
}
