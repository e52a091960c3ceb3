// Base types, handles, message-parameter packing and the bitmap records of the
// PM layer. Handles are 32-bit values, as the platform defines them, so that the
// drag records keep their documented sizes; MPARAM and MRESULT are pointer-sized
// because message parameters carry pointers.
#ifndef PM_PM_TYPES_H
#define PM_PM_TYPES_H

#include <cstddef>
#include <cstdint>

typedef uint8_t BYTE;
// A signed char whatever the platform's plain char is, and a type distinct from it: a CHAR array
// does not convert to PSZ without a cast.
typedef int8_t CHAR;
typedef uint8_t UCHAR;
typedef int16_t SHORT;
typedef uint16_t USHORT;
// Fixed at 32 bits because the C long has 64 on many 64-bit systems, which would change the size
// of every record built from it.
typedef int32_t LONG;
typedef uint32_t ULONG;
// An integer, not a C++ bool: a flag test such as 0x30 & 0x10 is stored as 16, so test for
// non-zero rather than comparing with TRUE.
typedef uint32_t BOOL;
typedef char *PSZ;
typedef const char *PCSZ;
typedef char *PCH;
typedef void *PVOID;
typedef BYTE *PBYTE;
typedef LONG *PLONG;
typedef ULONG *PULONG;
typedef USHORT *PUSHORT;
typedef BOOL *PBOOL;
typedef ULONG APIRET;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define EXPENTRY
#define APIENTRY

// The handle types below are all this one integer type, so the compiler cannot tell an HPS from an
// HWND passed by mistake, nor overload on them.
typedef ULONG LHANDLE;
typedef LHANDLE HWND;
typedef LHANDLE HAB;
typedef LHANDLE HMQ;
typedef LHANDLE HPS;
typedef LHANDLE HDC;
typedef LHANDLE HBITMAP;
typedef LHANDLE HSTR;
typedef LHANDLE HPOINTER;
typedef LHANDLE HMODULE;
typedef LHANDLE HRGN;
typedef HWND *PHWND;

#define NULLHANDLE ((LHANDLE)0)

typedef void *MPARAM;
typedef void *MRESULT;
typedef MPARAM *PMPARAM;

typedef MRESULT(EXPENTRY *PFNWP)(HWND, ULONG, MPARAM, MPARAM);

// Message-parameter packing.
#define MPVOID ((MPARAM)0)
#define MPFROMP(p) ((MPARAM)(void *)(p))
#define MPFROMHWND(h) ((MPARAM)(uintptr_t)(ULONG)(h))
// The UCHAR step keeps a negative char to one byte: -1 becomes 0xFF, where a direct cast to USHORT
// would give 0xFFFF.
#define MPFROMCHAR(c) ((MPARAM)(uintptr_t)(USHORT)(UCHAR)(c))
#define MPFROMSHORT(s) ((MPARAM)(uintptr_t)(USHORT)(s))
// The first value takes the low half: (3, 5) packs to 0x00050003. Without the USHORT casts a
// negative s1 would spread its sign bits over s2.
#define MPFROM2SHORT(s1, s2) \
    ((MPARAM)(uintptr_t)((ULONG)(USHORT)(s1) | ((ULONG)(USHORT)(s2) << 16)))
#define MPFROMSH2CH(s, c1, c2) \
    ((MPARAM)(uintptr_t)((ULONG)(USHORT)(s) | ((ULONG)(UCHAR)(c1) << 16) | ((ULONG)(UCHAR)(c2) << 24)))
// Zero-extends: on a 64-bit system -1 becomes 0x00000000FFFFFFFF, while MRFROMLONG sign-extends it
// to all ones. LONGFROMMP and LONGFROMMR drop the upper half, so both come back alike.
#define MPFROMLONG(l) ((MPARAM)(uintptr_t)(ULONG)(l))

#define PVOIDFROMMP(mp) ((void *)(mp))
#define HWNDFROMMP(mp) ((HWND)(ULONG)(uintptr_t)(mp))
#define CHAR1FROMMP(mp) ((UCHAR)((uintptr_t)(mp)))
#define CHAR2FROMMP(mp) ((UCHAR)((uintptr_t)(mp) >> 8))
#define CHAR3FROMMP(mp) ((UCHAR)((uintptr_t)(mp) >> 16))
#define CHAR4FROMMP(mp) ((UCHAR)((uintptr_t)(mp) >> 24))
// The result is unsigned: a packed -1 reads as 65535. Cast to SHORT where the value may be
// negative, such as a mouse coordinate.
#define SHORT1FROMMP(mp) ((USHORT)(uintptr_t)(mp))
#define SHORT2FROMMP(mp) ((USHORT)((uintptr_t)(mp) >> 16))
#define LONGFROMMP(mp) ((ULONG)(uintptr_t)(mp))

#define MRFROMP(p) ((MRESULT)(void *)(p))
#define MRFROMSHORT(s) ((MRESULT)(uintptr_t)(USHORT)(s))
#define MRFROM2SHORT(s1, s2) \
    ((MRESULT)(uintptr_t)((ULONG)(USHORT)(s1) | ((ULONG)(USHORT)(s2) << 16)))
#define MRFROMLONG(l) ((MRESULT)(intptr_t)(LONG)(l))
#define PVOIDFROMMR(mr) ((void *)(mr))
#define SHORT1FROMMR(mr) ((USHORT)(uintptr_t)(mr))
#define SHORT2FROMMR(mr) ((USHORT)((uintptr_t)(mr) >> 16))
#define LONGFROMMR(mr) ((ULONG)(uintptr_t)(mr))

// The shift binds tighter than the or, so h alone moves up: (0x1234, 0x5678) gives 0x56781234.
#define MAKEULONG(l, h) ((ULONG)(((USHORT)(l)) | ((ULONG)((USHORT)(h))) << 16))
#define MAKELONG(l, h) ((LONG)MAKEULONG(l, h))
#define MAKEUSHORT(l, h) ((USHORT)(((UCHAR)(l)) | ((USHORT)((UCHAR)(h))) << 8))
#define LOUCHAR(w) ((UCHAR)(w))
#define HIUCHAR(w) ((UCHAR)(((USHORT)(w) >> 8) & 0xff))
#define LOUSHORT(l) ((USHORT)((ULONG)(l)))
#define HIUSHORT(l) ((USHORT)(((ULONG)(l) >> 16) & 0xffff))

// Geometry. PM's coordinates have their origin at the lower-left corner and
// y grows upwards; a rectangle's right and top edges are exclusive.
typedef struct _POINTL {
    LONG x;
    LONG y;
} POINTL, *PPOINTL;

typedef struct _POINTS {
    SHORT x;
    SHORT y;
} POINTS, *PPOINTS;

// Bottom comes before right and top, which matters to positional initializers: {0, 0, 10, 5}
// covers x 0 to 9 and y 0 to 4.
typedef struct _RECTL {
    LONG xLeft;
    LONG yBottom;
    LONG xRight;
    LONG yTop;
} RECTL, *PRECTL;

typedef struct _SIZEL {
    LONG cx;
    LONG cy;
} SIZEL, *PSIZEL;

// Bitmap records.
typedef struct _RGB {
    BYTE bBlue;
    BYTE bGreen;
    BYTE bRed;
} RGB, *PRGB;

// Blue comes first in memory, so on a little-endian machine an entry with fcOptions 0 reads as the
// 32-bit value 0x00RRGGBB.
typedef struct _RGB2 {
    BYTE bBlue;
    BYTE bGreen;
    BYTE bRed;
    BYTE fcOptions;
} RGB2, *PRGB2;

// The short 12-byte header; cbFix, first in both forms, tells it from the 64-byte one. Its 16-bit
// cx and cy stop at 65535.
typedef struct _BITMAPINFOHEADER {
    ULONG cbFix;
    USHORT cx;
    USHORT cy;
    USHORT cPlanes;
    USHORT cBitCount;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER;

typedef struct _BITMAPINFOHEADER2 {
    ULONG cbFix;
    ULONG cx;
    ULONG cy;
    USHORT cPlanes;
    USHORT cBitCount;
    ULONG ulCompression;
    ULONG cbImage;
    ULONG cxResolution;
    ULONG cyResolution;
    ULONG cclrUsed;
    ULONG cclrImportant;
    USHORT usUnits;
    USHORT usReserved;
    USHORT usRecording;
    USHORT usRendering;
    ULONG cSize1;
    ULONG cSize2;
    ULONG ulColorEncoding;
    ULONG ulIdentifier;
} BITMAPINFOHEADER2, *PBITMAPINFOHEADER2;

// Repeats the fields of BITMAPINFOHEADER2 and adds the first colour entry. A longer table needs
// memory beyond sizeof: 256 colours take 64 + 256 * 4 = 1088 bytes.
typedef struct _BITMAPINFO2 {
    ULONG cbFix;
    ULONG cx;
    ULONG cy;
    USHORT cPlanes;
    USHORT cBitCount;
    ULONG ulCompression;
    ULONG cbImage;
    ULONG cxResolution;
    ULONG cyResolution;
    ULONG cclrUsed;
    ULONG cclrImportant;
    USHORT usUnits;
    USHORT usReserved;
    USHORT usRecording;
    USHORT usRendering;
    ULONG cSize1;
    ULONG cSize2;
    ULONG ulColorEncoding;
    ULONG ulIdentifier;
    RGB2 argbColor[1];
} BITMAPINFO2, *PBITMAPINFO2;

static_assert(sizeof(BITMAPINFOHEADER2) == 64, "BITMAPINFOHEADER2 is 64 bytes");
static_assert(offsetof(BITMAPINFO2, argbColor) == 64, "the colour table follows the header");
static_assert(sizeof(RGB2) == 4, "RGB2 entries are 4 bytes");

// Bitmap compression values of ulCompression.
#define BCA_UNCOMP 0L
#define BCA_RLE8 1L
#define BCA_RLE4 2L
#define BCA_BITFIELDS 3L
// The same number as BCA_BITFIELDS, so ulCompression alone cannot tell the two apart and one
// switch cannot hold a case for each.
#define BCA_HUFFMAN1D 3L
#define BCA_RLE24 4L

#endif
