// Choosing what the layer runs on: before WinInitialize a program picks the
// display driver and says how window systems should list its windows.
#ifndef PM_PM_DISPLAY_H
#define PM_PM_DISPLAY_H

struct DisplayDriver;

// The driver the next WinInitialize opens; without one it fails with
// PMERR_NO_DISPLAY.
void PmSetDisplayDriver(const DisplayDriver *driver);
// The X11 driver, in the layer's x11 driver library.
const DisplayDriver *PmX11DisplayDriver();

// The program's name and the class of its frame windows, as X11 puts them in
// WM_CLASS. The layer copies both.
void PmSetProgramName(const char *name, const char *windowClass);

#endif
