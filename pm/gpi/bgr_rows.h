// Rows of blue, green, red bytes as the layer's 32-bit pixels.
#ifndef PM_BGR_ROWS_H
#define PM_BGR_ROWS_H

#include "pm_types.h"

#include <cstdint>

// Writes count pixels 0x00RRGGBB, each xor flip (0, or 0x00FFFFFF to invert),
// from the 3 x count bytes at src, which is read no further. dst needs no
// alignment.
void ExpandBgrRow(const BYTE *src, void *dst, LONG count, uint32_t flip);

#endif
