// Rows of blue, green, red bytes as the layer's 32-bit pixels.
#ifndef PM_BGR_ROWS_H
#define PM_BGR_ROWS_H

#include "pm_types.h"

#include <cstdint>

// Writes count pixels 0x00RRGGBB, each xor flip (0, or 0x00FFFFFF to invert),
// from the 3 x count bytes at src, which is read no further. dst needs no
// alignment.
void ExpandBgrRow(const BYTE *src, void *dst, LONG count, uint32_t flip);

// A kernel writes the first pixels of a row as ExpandBgrRow does, in the wide
// steps of one instruction set, and returns how many. It stops short of the
// row's end, whose pixels the plain steps write, so that its loads never pass
// src + 3 x count.
typedef LONG BgrRowKernel(const BYTE *src, BYTE *dst, LONG count, uint32_t flip);

#if defined(__x86_64__) || defined(__i386__)
BgrRowKernel ExpandBgrAvx2;
BgrRowKernel ExpandBgrSsse3;
#endif

// Every kernel, fastest first, each with the PmCpuFeatures bits it needs; the
// last, which leaves the whole row to the plain steps, needs none.
struct BgrRowKernelChoice {
    const char *name;
    ULONG needs;
    BgrRowKernel *kernel;
};
extern const BgrRowKernelChoice kBgrRowKernels[];
extern const size_t kBgrRowKernelCount;

// The first kernel whose instruction sets are all in features.
BgrRowKernel *BgrRowKernelFor(ULONG features);

// ExpandBgrRow through the given kernel, then the plain steps.
void ExpandBgrRowWith(BgrRowKernel *kernel, const BYTE *src, void *dst, LONG count, uint32_t flip);

#endif
