// Graphics services of the PM layer: device contexts, presentation spaces,
// bitmaps and bit-block transfer.
#ifndef PM_PM_GPI_H
#define PM_PM_GPI_H

#include "pm_types.h"

// DevOpenDC types.
#define OD_QUEUED 2
#define OD_DIRECT 5
#define OD_INFO 6
#define OD_METAFILE 7
#define OD_MEMORY 8

typedef PSZ *PDEVOPENDATA;

// GpiCreatePS options.
#define PU_ARBITRARY 0x0004L
#define PU_PELS 0x0008L
#define GPIF_DEFAULT 0L
#define GPIF_SHORT 0x0100L
#define GPIF_LONG 0x0200L
#define GPIT_NORMAL 0L
#define GPIT_MICRO 0x1000L
#define GPIA_NOASSOC 0L
#define GPIA_ASSOC 0x4000L

// GpiCreateBitmap options.
#define CBM_INIT 0x0004L

// Raster operations and bit-block options.
#define ROP_SRCCOPY 0x00CCL
#define ROP_SRCPAINT 0x00EEL
#define ROP_SRCAND 0x0088L
#define ROP_NOTSRCCOPY 0x0033L
#define ROP_ZERO 0x0000L
#define ROP_ONE 0x00FFL
#define BBO_OR 0L
#define BBO_AND 1L
#define BBO_IGNORE 2L

#define GPI_ERROR 0L
#define GPI_OK 1L
#define GPI_ALTERROR (-1L)
#define HBM_ERROR ((HBITMAP)-1)

// Colours: 0x00RRGGBB values.
#define CLR_WHITE (-2L)
#define CLR_BLACK (-1L)
#define CLR_BACKGROUND 0L
#define CLR_NEUTRAL 7L

HDC APIENTRY DevOpenDC(HAB hab, LONG lType, PCSZ pszToken, LONG lCount, PDEVOPENDATA pdopData,
                       HDC hdcComp);
HMODULE APIENTRY DevCloseDC(HDC hdc);

HPS APIENTRY GpiCreatePS(HAB hab, HDC hdc, PSIZEL psizlSize, ULONG flOptions);
BOOL APIENTRY GpiDestroyPS(HPS hps);
HDC APIENTRY GpiQueryDevice(HPS hps);

HBITMAP APIENTRY GpiCreateBitmap(HPS hps, const BITMAPINFOHEADER2 *pbmpNew, ULONG flOptions,
                                 const BYTE *pbInitData, const BITMAPINFO2 *pbmiInfoTable);
HBITMAP APIENTRY GpiSetBitmap(HPS hps, HBITMAP hbm);
BOOL APIENTRY GpiDeleteBitmap(HBITMAP hbm);
LONG APIENTRY GpiSetBitmapBits(HPS hps, LONG lScanStart, LONG lScans, const BYTE *pbBuffer,
                               const BITMAPINFO2 *pbmiInfoTable);
// Reads rows of the selected bitmap, bottom row first, in the format that
// pbmiInfoTable's header asks for; returns the number of rows read.
LONG APIENTRY GpiQueryBitmapBits(HPS hps, LONG lScanStart, LONG lScans, PBYTE pbBuffer,
                                 PBITMAPINFO2 pbmiInfoTable);
BOOL APIENTRY GpiQueryBitmapInfoHeader(HBITMAP hbm, PBITMAPINFOHEADER2 pbmpData);
LONG APIENTRY GpiBitBlt(HPS hpsTarget, HPS hpsSource, LONG lCount, const POINTL *aptlPoints,
                        LONG lRop, ULONG flOptions);

// GpiQueryTextBox corners, relative to the point the string would start at.
#define TXTBOX_TOPLEFT 0
#define TXTBOX_BOTTOMLEFT 1
#define TXTBOX_TOPRIGHT 2
#define TXTBOX_BOTTOMRIGHT 3
#define TXTBOX_CONCAT 4
#define TXTBOX_COUNT 5

// The box that lCount1 characters of pchString take in the presentation
// space's font: up to lCount2 of the TXTBOX_ points. FALSE for an unknown
// presentation space.
BOOL APIENTRY GpiQueryTextBox(HPS hps, LONG lCount1, PCSZ pchString, LONG lCount2,
                              PPOINTL aptlPoints);

#endif
