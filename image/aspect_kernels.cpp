// The choice of the resampler's kernels.
#include "aspect_kernels.h"

#include "pm_cpu.h"

// Order is preference, as the search takes the first match. The avx2 set needs the SSE2 bit too
// because BlendRowsAvx2 hands its tail to BlendRowsSse2.
const AspectKernelChoice kAspectKernelChoices[] = {
#if defined(__x86_64__) || defined(__i386__)
    {"avx2", PM_CPU_AVX2 | PM_CPU_SSE2, {BlendRowsAvx2, ExpandPaletteAvx2, BlendShuffledAvx2}},
    {"sse2", PM_CPU_SSE2, {BlendRowsSse2, ExpandPalettePlain, NULL}},
#endif
    {"plain", 0, {BlendRowsPlain, ExpandPalettePlain, NULL}},
};
const size_t kAspectKernelChoiceCount = sizeof kAspectKernelChoices / sizeof kAspectKernelChoices[0];

const AspectKernels &AspectKernelsFor(ULONG features)
{
    size_t i = 0;
    // No bound is needed: the last entry needs 0, which any features satisfy.
    while ((features & kAspectKernelChoices[i].needs) != kAspectKernelChoices[i].needs)
        i++;
    return kAspectKernelChoices[i].kernels;
}
