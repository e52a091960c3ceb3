#include "pm_cpu.h"

namespace {

ULONG ProbeCpuFeatures()
{
    ULONG features = 0;
#if defined(__x86_64__) || defined(__i386__)
    // The probe may come before the constructors that would set it up.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("sse2"))
        features |= PM_CPU_SSE2;
    if (__builtin_cpu_supports("ssse3"))
        features |= PM_CPU_SSSE3;
    if (__builtin_cpu_supports("avx2"))
        features |= PM_CPU_AVX2;
#endif
    return features;
}

}  // namespace

ULONG PmCpuFeatures(void)
{
    static const ULONG features = ProbeCpuFeatures();
    return features;
}
