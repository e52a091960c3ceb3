// The plain steps of a row, and the choice of the kernel ahead of them.
#include "bgr_rows.h"

#include "pm_cpu.h"

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "the pixel rows are little-endian and are read with plain loads");

namespace {

// Returning 0 says no pixels were written, so ExpandThrough starts its plain steps at the first
// pixel.
LONG NoWideSteps(const BYTE *, BYTE *, LONG, uint32_t) { return 0; }

void Store(BYTE *dst, uint32_t pixel) { std::memcpy(dst, &pixel, sizeof pixel); }

inline void ExpandThrough(BgrRowKernel *kernel, const BYTE *src, void *to, LONG count, uint32_t flip)
{
    BYTE *dst = static_cast<BYTE *>(to);
    // Twenty pixels through ExpandBgrAvx2 give x = 16, and one four-pixel step below finishes the
    // row. A zero or negative count skips the kernel and both loops.
    LONG x = count > 0 ? kernel(src, dst, count, flip) : 0;
    src += 3 * size_t(x);
    dst += 4 * size_t(x);
    // Four pixels from three words: B0 G0 R0 B1 | G1 R1 B2 G2 | R2 B3 G3 R3.
    for (; x + 4 <= count; x += 4, src += 12, dst += 16) {
        uint32_t a, b, c;
        std::memcpy(&a, src, 4);
        std::memcpy(&b, src + 4, 4);
        std::memcpy(&c, src + 8, 4);
        Store(dst, (a & 0x00FFFFFF) ^ flip);
        // The second pixel straddles two words: its blue is the top byte of a, its green and red
        // the low half of b.
        Store(dst + 4, (a >> 24 | (b & 0xFFFF) << 8) ^ flip);
        Store(dst + 8, (b >> 16 | (c & 0xFF) << 16) ^ flip);
        Store(dst + 12, (c >> 8) ^ flip);
    }
    // Single bytes here, since a four-byte load of the last pixel would pass the row's end.
    for (; x < count; ++x, src += 3, dst += 4)
        Store(dst, (uint32_t(src[2]) << 16 | uint32_t(src[1]) << 8 | src[0]) ^ flip);
}

}  // namespace

const BgrRowKernelChoice kBgrRowKernels[] = {
#if defined(__x86_64__) || defined(__i386__)
    {"avx2", PM_CPU_AVX2, ExpandBgrAvx2},
    {"ssse3", PM_CPU_SSSE3, ExpandBgrSsse3},
#endif
    {"plain", 0, NoWideSteps},
};
const size_t kBgrRowKernelCount = sizeof kBgrRowKernels / sizeof kBgrRowKernels[0];

BgrRowKernel *BgrRowKernelFor(ULONG features)
{
    size_t i = 0;
    // Needs no bounds check: the last entry needs no bits, so it matches any features.
    while ((features & kBgrRowKernels[i].needs) != kBgrRowKernels[i].needs)
        i++;
    return kBgrRowKernels[i].kernel;
}

void ExpandBgrRowWith(BgrRowKernel *kernel, const BYTE *src, void *dst, LONG count, uint32_t flip)
{
    ExpandThrough(kernel, src, dst, count, flip);
}

void ExpandBgrRow(const BYTE *src, void *dst, LONG count, uint32_t flip)
{
    // Chosen on the first call and reused for later rows.
    static BgrRowKernel *const kernel = BgrRowKernelFor(PmCpuFeatures());
    ExpandThrough(kernel, src, dst, count, flip);
}
