// The processor's instruction sets that fast kernels are written for. Each
// part with such kernels picks them by these bits, once; its plain kernels
// serve where none is had.
#ifndef PM_PM_CPU_H
#define PM_PM_CPU_H

#include "pm_types.h"

#define PM_CPU_SSE2 0x0001u
#define PM_CPU_SSSE3 0x0002u
#define PM_CPU_AVX2 0x0004u

// The PM_CPU_* bits of the instruction sets this processor runs; none off x86.
ULONG PmCpuFeatures(void);

#endif
