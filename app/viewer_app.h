// The viewer's one application record: the frame and client windows, the
// picture document, the shown region, the command-line path and the state of
// the client's view, with the client's message handlers.
#ifndef APP_VIEWER_APP_H
#define APP_VIEWER_APP_H

#include "image_document.h"
#include "pm.h"
#include "scroll_bar_layout.h"

// Command id of the system menu's About item.
#define IDM_ABOUT 1

// A rectangle of the picture in its pixels, origin at its lower-left corner.
// All 0 when the command line names none.
struct DisplayRegion {
    LONG x;
    LONG y;
    LONG cx;
    LONG cy;
};

struct ViewerApp {
    HAB anchorBlock;
    HWND frameWindow;
    HWND clientWindow;
    ImageDocument document;
    DisplayRegion region;
    // Points into the argument vector; null once handed to the document.
    const char *initialFile;
    ScrollBarState scrollBars;
    // Nonzero until the first paint has loaded the picture.
    LONG firstPaintPending;

    // Leaves region and initialFile alone: the one instance lives in
    // zero-initialised static storage and main sets them.
    ViewerApp();
    ViewerApp(const ViewerApp &) = delete;
    ViewerApp &operator=(const ViewerApp &) = delete;

    // Registers the client class, creates the frame (shown by OnCreate) and
    // hands the document its path. -1 without an anchor block, else 0.
    LONG CreateWindows(HAB hab, PFNWP windowProc);
    LONG DestroyWindows();
    // Sizes the frame so that its client is cx x cy with its lower-left corner
    // at the desktop origin, clamped to the screen, then shows and activates it.
    BOOL SizeFrameToClient(HWND frame, LONG cx, LONG cy);
    // Has the document load its picture, then shows its info line as the
    // frame's title.
    void LoadPicture();

    MRESULT Dispatch(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

    MRESULT OnCreate(HWND frame, HWND client);
    MRESULT OnDestroy(MPARAM mp1, MPARAM mp2);
    MRESULT OnSize(MPARAM mp1, MPARAM mp2);
    MRESULT OnCommand(MPARAM mp1, MPARAM mp2);
    MRESULT OnPaint(MPARAM mp1, MPARAM mp2);
    MRESULT OnVScroll(MPARAM mp1, MPARAM mp2);
    MRESULT OnHScroll(MPARAM mp1, MPARAM mp2);
    MRESULT OnChar(MPARAM mp1, MPARAM mp2);
    MRESULT OnDragLeave(MPARAM mp1, MPARAM mp2);
    MRESULT OnDragOver(MPARAM mp1, MPARAM mp2);
    MRESULT OnDrop(MPARAM mp1, MPARAM mp2);
};

extern ViewerApp viewerApp;

// The frame's title after every paint.
extern const char fixedTitle[];

// The client class's window procedure: every message goes to viewerApp.
MRESULT EXPENTRY ClientWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The whole viewer on the display driver the caller has chosen: its command
// line, its windows and its message loop. Returns the process's exit status.
int PelmarkMain(int argc, char **argv);

#endif
