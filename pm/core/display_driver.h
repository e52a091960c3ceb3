// The display driver interface: one plain table of operations. The core owns
// every decision of the window system; a driver only shows the pixels of
// top-level windows and turns native input into the calls at the end of this
// file, and drags into those of drag_offer.h. Every slot may be left null, which means "nothing to do".
//
// All coordinates are PM's: desktop coordinates have their origin at the lower-
// left corner of the desktop with y upwards; window coordinates are relative to
// the window's lower-left corner. The desktop is where the driver lets the layer
// place windows (the X11 driver: the usable part of one monitor). Drivers
// convert to their own system.
#ifndef PM_DISPLAY_DRIVER_H
#define PM_DISPLAY_DRIVER_H

#include "pm_display.h"
#include "pm_types.h"

#include <cstdint>

// Kinds of top-level window, for drivers that tell window managers about them.
enum PmWindowKind : ULONG {
    PmWindowFrame = 0,    // an ordinary frame window
    PmWindowPopup = 1,    // a menu or other popup: no window-manager involvement
    PmWindowDialog = 2,   // a modal dialog of its owner
};

struct PmWindowInfo {
    PmWindowKind kind;
    HWND owner;          // top-level owner for dialogs and popups, or 0
    BOOL taskList;       // listed in the task list (FCF_TASKLIST)
};

// A 32 x 32 (or other size) icon as 0xAARRGGBB pixels, top row first.
struct PmIconImage {
    LONG width;
    LONG height;
    const uint32_t *pixels;
};

struct DisplayDriver {
    const char *name;

    // Connects to the display. Returns false when there is none; the driver then
    // writes no message itself: the core reports it, as PMERR_NO_DISPLAY, or as
    // PMERR_DISPLAY_UNUSABLE after the driver has called PmDisplayUnusable.
    bool (*open)(void);
    void (*close)(void);
    // The desktop's size, asked at start-up and whenever SV_CXSCREEN or
    // SV_CYSCREEN is queried. A driver may then put the desktop's origin
    // elsewhere on its screen; it reports the new desktop positions of its
    // windows with PmInputMoved before it returns.
    void (*screenSize)(LONG *cx, LONG *cy);
    // The screen's whole scale factor (2 where it has twice the usual 96 dots
    // an inch), asked once after open; null means 1.
    LONG (*screenScale)(void);

    // Top-level windows. A driver window is created hidden at the given desktop
    // rectangle; the returned value identifies it in every later call.
    void *(*createWindow)(HWND hwnd, const RECTL *rect, const PmWindowInfo *info);
    void (*destroyWindow)(void *window);
    void (*setWindowRect)(void *window, const RECTL *rect);
    void (*showWindow)(void *window, bool show);
    void (*raiseWindow)(void *window, bool activate);
    void (*setTitle)(void *window, const char *utf8);
    void (*setIcon)(void *window, const PmIconImage *icon);
    // Shows the rectangle (window coordinates) of the window's pixels: width x
    // height pixels of 0x00RRGGBB, top row first, stride bytes apart.
    void (*present)(void *window, const uint32_t *pixels, LONG width, LONG height, int stride,
                    const RECTL *rect);
    // The pointer is captured by a window of this top-level window (menus grab it
    // so that a click anywhere reaches them), or released with null.
    void (*setCapture)(void *window);
    // Lets the window manager move the window with the pointer; false when the
    // driver cannot, and the core then moves the window itself.
    bool (*beginMove)(void *window, LONG screenX, LONG screenY);

    // Handles native input, calling the Pm... functions below. With block set it
    // waits until at least one input has been handled. Returns false when the
    // display can give no more input, which ends the message loop.
    bool (*waitInput)(bool block);
};

const DisplayDriver *PmCurrentDisplayDriver();
// What the program set with PmSetProgramName, or the layer's own neutral names.
const char *PmProgramName();
const char *PmProgramWindowClass();

// Input from drivers. Keys go to the focus window.
struct PmKeyEvent {
    USHORT vk;          // VK_ code, or 0 for a plain character key
    ULONG character;    // Unicode code point of a printable key, or 0
    UCHAR scancode;     // hardware key code, or 0
    USHORT modifiers;   // KC_SHIFT, KC_CTRL, KC_ALT held
    bool up;            // released
    bool repeat;        // an auto-repeated press
};
void PmInputKey(const PmKeyEvent &key);

enum PmPointerAction : ULONG { PmPointerMove, PmPointerDown, PmPointerUp };
// Pointer at a desktop point; button 1 to 3 for PmPointerDown and PmPointerUp.
void PmInputPointer(PmPointerAction action, int button, LONG x, LONG y, USHORT modifiers);

void PmInputExpose(HWND topLevel, const RECTL *rect);
void PmInputCloseRequest(HWND topLevel);
void PmInputMoved(HWND topLevel, LONG x, LONG y);
// The desktop has shrunk under the frames sized to it, as when the window
// system tells of what it adds around a frame only once the frame is shown.
// A frame wider or taller than the desktop is made as wide or tall as the
// desktop and put at its left or bottom edge; it keeps its other side.
void PmInputDesktopShrunk();
void PmInputActivate(HWND topLevel);
// The window system has given the keyboard to another program's window.
void PmInputDeactivate(HWND topLevel);
// The connection to the display has gone: input ends, and WinGetLastError
// reports PMERR_DISPLAY_LOST. Only records that, so a driver may call it from
// inside any of its operations.
void PmInputDisplayLost();
// From open, before it fails: the display was reached, but cannot be drawn on.
void PmDisplayUnusable();

#endif
