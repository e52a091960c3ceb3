// The layer's state for the one thread that uses it.
#ifndef PM_LAYER_STATE_H
#define PM_LAYER_STATE_H

#include "display_driver.h"
#include "pm_win.h"
#include "region.h"

#include <deque>
#include <map>
#include <string>

struct Window;

struct WindowClass {
    std::string name;
    PFNWP proc = nullptr;
    ULONG style = 0;
    ULONG cbWindowData = 0;
    // What a close request from the window system does to a top-level window
    // of the class; without one it is posted WM_CLOSE.
    void (*closeRequest)(HWND topLevel) = nullptr;
};

// A presentation space handed out by WinBeginPaint or WinGetPS, until it is released.
struct OpenPaint {
    HWND window;
    Region region;   // top-level coordinates
};

// Input as the driver reported it, before it is given to a window.
struct RawInput {
    bool key = false;
    PmKeyEvent keyEvent{};
    PmPointerAction action = PmPointerMove;
    int button = 0;
    LONG x = 0, y = 0;          // desktop coordinates
    USHORT modifiers = 0;
};

// Takes the next input and makes it a message for the window it goes to;
// false when no input is waiting. Input for no window is dropped on the way.
bool TakeInputMessage(PQMSG pqmsg);

struct LayerState {
    HAB hab = 0;
    HMQ hmq = 0;
    const DisplayDriver *driver = nullptr;
    LONG screenCx = 0;
    LONG screenCy = 0;
    LONG scale = 1;                // the screen's, for the layer's own sizes and text
    std::deque<QMSG> posted;
    std::deque<RawInput> input;    // keys and pointer, routed when retrieved
    bool inputEnded = false;       // the driver has no more input
    HWND focus = 0;
    HWND active = 0;
    HWND capture = 0;
    std::map<ULONG, HWND> keysDown;   // key identity -> window that got the press
    HWND dragTarget = 0;              // the window the drag is over
    MRESULT dragAnswer = 0;           // dragTarget's last answer to DM_DRAGOVER
    ULONG messageTime = 0;
    ULONG paintsBegun = 0;         // WinBeginPaint calls so far
    std::map<HPS, OpenPaint> openPaints;
    std::map<std::string, WindowClass> classes;   // the program's own, by name
    int dispatchDepth = 0;         // window procedures running
};

LayerState &Layer();
bool LayerInitialised();
// Asks the driver for the desktop's size again: it may place the desktop
// elsewhere (another monitor, a panel gone) between placements.
void QueryScreenSize();

// Keeps a PMERR_ code for WinGetLastError.
void RecordError(USHORT code);
void ClearLastError();

// Tears everything down: windows, queue, graphics, strings, the driver.
void ResetLayer();

// Driver calls with the do-nothing defaults.
void DriverCreateWindow(Window *w);
void DriverDestroyWindow(Window *w);
void DriverSetRect(Window *w);
void DriverShow(Window *w, bool show);
void DriverRaise(Window *w, bool activate);
void DriverSetTitle(Window *w);
bool DriverBeginMove(Window *w, LONG screenX, LONG screenY);
void DriverSetCapture(Window *topLevelOrNull);

// Presents every top-level window's changed pixels.
void FlushDisplay();
// Calls the driver's input wait; false when the driver has no more input.
bool WaitForInput(bool block);
// The driver has said it has no more input: a WM_QUIT from WinGetMsg since
// then was made by the layer, not posted.
bool InputEnded();

#endif
