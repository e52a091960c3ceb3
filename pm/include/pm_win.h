// Window services of the PM layer: anchor block, message queue, window classes,
// windows, frames, menus, message boxes, painting and system values.
#ifndef PM_PM_WIN_H
#define PM_PM_WIN_H

#include "pm_types.h"

// Special window handles.
#define HWND_DESKTOP ((HWND)1)
// These small numbers share the HWND type with real windows, so no real window may have a handle
// from 1 to 4.
#define HWND_OBJECT ((HWND)2)
// Stands for a place in the stacking order, not a window: it is passed as hwndInsertBehind.
#define HWND_TOP ((HWND)3)
#define HWND_BOTTOM ((HWND)4)

// Messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_ENABLE 0x0004
#define WM_SHOW 0x0005
#define WM_MOVE 0x0006
#define WM_SIZE 0x0007
#define WM_ADJUSTWINDOWPOS 0x0008
#define WM_SETWINDOWPARAMS 0x000A
#define WM_QUERYWINDOWPARAMS 0x000B
#define WM_ACTIVATE 0x000D
#define WM_SETFOCUS 0x000F
#define WM_COMMAND 0x0020
#define WM_SYSCOMMAND 0x0021
#define WM_HELP 0x0022
#define WM_PAINT 0x0023
#define WM_CLOSE 0x0029
#define WM_QUIT 0x002A
#define WM_CONTROL 0x0030
#define WM_VSCROLL 0x0031
#define WM_HSCROLL 0x0032
#define WM_INITMENU 0x0033
#define WM_MENUSELECT 0x0034
#define WM_MENUEND 0x0035
#define WM_INITDLG 0x003B
#define WM_ERASEBACKGROUND 0x004F
#define WM_MOUSEMOVE 0x0070
#define WM_BUTTON1DOWN 0x0071
#define WM_BUTTON1UP 0x0072
#define WM_BUTTON1DBLCLK 0x0073
#define WM_BUTTON2DOWN 0x0074
#define WM_BUTTON2UP 0x0075
#define WM_BUTTON2DBLCLK 0x0076
#define WM_BUTTON3DOWN 0x0077
#define WM_BUTTON3UP 0x0078
#define WM_BUTTON3DBLCLK 0x0079
#define WM_CHAR 0x007A
// Programs number their own messages from here up; the messages defined in these headers stay
// below it.
#define WM_USER 0x1000

// Menu messages.
#define MM_INSERTITEM 0x0180
#define MM_DELETEITEM 0x0181
#define MM_QUERYITEM 0x0182
#define MM_SETITEM 0x0183
#define MM_QUERYITEMCOUNT 0x0184
#define MM_STARTMENUMODE 0x0185
#define MM_ENDMENUMODE 0x0186
#define MM_SETITEMTEXT 0x018A
#define MM_QUERYITEMTEXT 0x018B
#define MM_SETITEMATTR 0x0192
#define MM_QUERYITEMATTR 0x0193
// The item messages are not numbered in the order listed: this one lies below MM_SETITEMATTR, so
// do not test for them as a range.
#define MM_ITEMIDFROMPOSITION 0x0190
#define MM_ITEMPOSITIONFROMID 0x0191

// Scroll-bar messages.
#define SBM_SETSCROLLBAR 0x01A0
#define SBM_SETPOS 0x01A1
#define SBM_QUERYPOS 0x01A2
#define SBM_QUERYRANGE 0x01A3
#define SBM_SETTHUMBSIZE 0x01A6

// Scroll-bar notifications (WM_VSCROLL, WM_HSCROLL: SHORT2FROMMP(mp2)).
#define SB_LINEUP 1
#define SB_LINEDOWN 2
// The horizontal codes reuse the vertical numbers: 1 is a line up in WM_VSCROLL and a line left in
// WM_HSCROLL. One switch cannot list both names.
#define SB_LINELEFT 1
#define SB_LINERIGHT 2
#define SB_PAGEUP 3
#define SB_PAGEDOWN 4
#define SB_PAGELEFT 3
#define SB_PAGERIGHT 4
#define SB_SLIDERTRACK 5
#define SB_SLIDERPOSITION 6
#define SB_ENDSCROLL 7

// Button messages and notifications.
#define BM_CLICK 0x0120
#define BN_CLICKED 1

// Window styles.
#define WS_VISIBLE 0x80000000UL
// The WS_ styles keep to the upper 16 bits, which leaves the lower 16 to each window class:
// WS_DISABLED | BS_DEFAULT is 0x40000400, and neither disturbs the other.
#define WS_DISABLED 0x40000000UL
#define WS_CLIPCHILDREN 0x20000000UL
#define WS_CLIPSIBLINGS 0x10000000UL
#define WS_PARENTCLIP 0x08000000UL
#define WS_SAVEBITS 0x04000000UL
#define WS_SYNCPAINT 0x02000000UL
#define WS_MINIMIZED 0x01000000UL
#define WS_MAXIMIZED 0x00800000UL
#define WS_GROUP 0x00010000UL
#define WS_TABSTOP 0x00020000UL

// Class styles.
#define CS_MOVENOTIFY 0x00000001UL
#define CS_SIZEREDRAW 0x00000004UL
#define CS_HITTEST 0x00000008UL
#define CS_PUBLIC 0x00000010UL
#define CS_FRAME 0x00000020UL
// From here to CS_SYNCPAINT the bits equal those of the WS_ styles of the same names, so they can
// be carried from a class into a window's style unchanged. The lower CS_ bits have no such twin.
#define CS_CLIPCHILDREN 0x20000000UL
#define CS_CLIPSIBLINGS 0x10000000UL
#define CS_PARENTCLIP 0x08000000UL
#define CS_SAVEBITS 0x04000000UL
#define CS_SYNCPAINT 0x02000000UL

// Preregistered window classes.
#define WC_FRAME ((PSZ)(uintptr_t)0xffff0001UL)
// The WC_ names are numbers cast to pointers, not strings: reading through one would touch address
// 0xffff0002. Code that takes a class name must check for these values before it compares or
// copies text.
#define WC_COMBOBOX ((PSZ)(uintptr_t)0xffff0002UL)
#define WC_BUTTON ((PSZ)(uintptr_t)0xffff0003UL)
#define WC_MENU ((PSZ)(uintptr_t)0xffff0004UL)
#define WC_STATIC ((PSZ)(uintptr_t)0xffff0005UL)
#define WC_ENTRYFIELD ((PSZ)(uintptr_t)0xffff0006UL)
#define WC_LISTBOX ((PSZ)(uintptr_t)0xffff0007UL)
#define WC_SCROLLBAR ((PSZ)(uintptr_t)0xffff0008UL)
#define WC_TITLEBAR ((PSZ)(uintptr_t)0xffff0009UL)

// Scroll-bar styles.
#define SBS_HORZ 0L
// SBS_HORZ is 0 and cannot be tested as a bit: a bar is horizontal when this bit is clear.
#define SBS_VERT 1L

// Button styles.
#define BS_PUSHBUTTON 0L
#define BS_DEFAULT 0x0400L

// Frame-creation flags.
#define FCF_TITLEBAR 0x00000001UL
#define FCF_SYSMENU 0x00000002UL
#define FCF_MENU 0x00000004UL
#define FCF_SIZEBORDER 0x00000008UL
#define FCF_MINBUTTON 0x00000010UL
#define FCF_MAXBUTTON 0x00000020UL
// Both buttons at once: 0x10 | 0x20. A non-zero result of flags & FCF_MINMAX means at least one of
// them, not both.
#define FCF_MINMAX 0x00000030UL
#define FCF_VERTSCROLL 0x00000040UL
#define FCF_HORZSCROLL 0x00000080UL
#define FCF_DLGBORDER 0x00000100UL
#define FCF_BORDER 0x00000200UL
#define FCF_SHELLPOSITION 0x00000400UL
#define FCF_TASKLIST 0x00000800UL
#define FCF_NOBYTEALIGN 0x00001000UL
#define FCF_NOMOVEWITHOWNER 0x00002000UL
#define FCF_ICON 0x00004000UL
#define FCF_ACCELTABLE 0x00008000UL
#define FCF_SYSMODAL 0x00010000UL
// The sum of title bar, system menu, menu and size border (0x0F), both buttons (0x30), shell
// position and task list (0x0C00), and icon and accelerator table (0xC000). Scroll bars (0xC0) are
// not included, and a program that has no menu, icon or accelerator resources must take those bits
// out.
#define FCF_STANDARD 0x0000CC3FUL

// Frame-window ids.
#define FID_SYSMENU 0x8002
// Frame-control ids overlap the system commands: 0x8003 is also SC_MAXIMIZE and 0x8004 is also
// SC_CLOSE. Only the message or call that carries the number tells which is meant.
#define FID_TITLEBAR 0x8003
#define FID_MINMAX 0x8004
#define FID_MENU 0x8005
#define FID_VERTSCROLL 0x8006
#define FID_HORZSCROLL 0x8007
#define FID_CLIENT 0x8008

// WinQueryWindow relations.
#define QW_NEXT 0
#define QW_PREV 1
#define QW_TOP 2
#define QW_BOTTOM 3
#define QW_OWNER 4
#define QW_PARENT 5
#define QW_NEXTTOP 6
#define QW_PREVTOP 7
#define QW_FRAMEOWNER 8

// WinSetWindowPos flags.
#define SWP_SIZE 0x0001
// Each bit says which arguments of WinSetWindowPos count: with SWP_MOVE alone, x and y are used
// while cx, cy and hwndInsertBehind are ignored.
#define SWP_MOVE 0x0002
#define SWP_ZORDER 0x0004
#define SWP_SHOW 0x0008
#define SWP_HIDE 0x0010
#define SWP_NOREDRAW 0x0020
#define SWP_NOADJUST 0x0040
#define SWP_ACTIVATE 0x0080
#define SWP_DEACTIVATE 0x0100

// Heights and y come before widths and x, the reverse of the arguments of WinSetWindowPos. Fill it
// by field name: a positional initializer in x, y, cx, cy order compiles but mixes up position and
// size.
typedef struct _SWP {
    ULONG fl;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    HWND hwndInsertBehind;
    HWND hwnd;
    ULONG ulReserved1;
    ULONG ulReserved2;
} SWP, *PSWP;

// System values.
#define SV_CXBORDER 8
#define SV_CYBORDER 9
#define SV_CXDLGFRAME 10
#define SV_CYDLGFRAME 11
#define SV_CYTITLEBAR 14
#define SV_CXSCREEN 20
#define SV_CYSCREEN 21
#define SV_CXVSCROLL 22
#define SV_CYHSCROLL 23
#define SV_CYMENU 30
#define SV_CXICON 38
#define SV_CYICON 39

// Keyboard: WM_CHAR flags in the low 16 bits of mp1; the repeat count in the
// third byte and the scan code in the fourth; mp2 holds the character in its
// low 16 bits and the virtual key in its high 16 bits.
#define KC_NONE 0x0000
// For example, a first press of a character key with scan code 0x1E gives mp1 =
// MPFROMSH2CH(KC_CHAR, 1, 0x1E) = 0x1E010001. SHORT1FROMMP reads the flags back, CHAR3FROMMP the
// count and CHAR4FROMMP the scan code.
#define KC_CHAR 0x0001
// The virtual key in mp2 has a meaning only when this flag is set; the same holds for KC_CHAR and
// the character.
#define KC_VIRTUALKEY 0x0002
#define KC_SCANCODE 0x0004
#define KC_SHIFT 0x0008
#define KC_CTRL 0x0010
#define KC_ALT 0x0020
// Set on release, so a press is a WM_CHAR without this bit. A handler that does not check it acts
// twice for each keystroke.
#define KC_KEYUP 0x0040
#define KC_PREVDOWN 0x0080
#define KC_LONEKEY 0x0100
#define KC_DEADKEY 0x0200
#define KC_COMPOSITE 0x0400
#define KC_INVALIDCOMP 0x0800

// Virtual keys are numbers of their own, not character codes: VK_TAB is 0x06 while the ASCII tab
// is 0x09.
#define VK_BUTTON1 0x01
#define VK_BUTTON2 0x02
#define VK_BUTTON3 0x03
#define VK_BREAK 0x04
#define VK_BACKSPACE 0x05
#define VK_TAB 0x06
#define VK_BACKTAB 0x07
#define VK_NEWLINE 0x08
#define VK_SHIFT 0x09
#define VK_CTRL 0x0A
#define VK_ALT 0x0B
#define VK_ALTGRAF 0x0C
#define VK_PAUSE 0x0D
#define VK_CAPSLOCK 0x0E
#define VK_ESC 0x0F
#define VK_SPACE 0x10
#define VK_PAGEUP 0x11
#define VK_PAGEDOWN 0x12
#define VK_END 0x13
#define VK_HOME 0x14
#define VK_LEFT 0x15
#define VK_UP 0x16
#define VK_RIGHT 0x17
#define VK_DOWN 0x18
#define VK_PRINTSCRN 0x19
#define VK_INSERT 0x1A
#define VK_DELETE 0x1B
#define VK_SCRLLOCK 0x1C
#define VK_NUMLOCK 0x1D
#define VK_ENTER 0x1E
#define VK_SYSRQ 0x1F
// The function keys run without a gap, so key n is VK_F1 + n - 1: F12 is 0x20 + 11 = 0x2B. VK_F1
// has the value of an ASCII space, which is why the virtual key and the character must not be
// mixed.
#define VK_F1 0x20
#define VK_F2 0x21
#define VK_F3 0x22
#define VK_F4 0x23
#define VK_F5 0x24
#define VK_F6 0x25
#define VK_F7 0x26
#define VK_F8 0x27
#define VK_F9 0x28
#define VK_F10 0x29
#define VK_F11 0x2A
#define VK_F12 0x2B
#define VK_F13 0x2C
#define VK_F14 0x2D
#define VK_F15 0x2E
#define VK_F16 0x2F
#define VK_F17 0x30
#define VK_F18 0x31
#define VK_F19 0x32
#define VK_F20 0x33
#define VK_F21 0x34
#define VK_F22 0x35
#define VK_F23 0x36
#define VK_F24 0x37

// WM_COMMAND sources (SHORT1FROMMP(mp2)).
#define CMDSRC_PUSHBUTTON 1
#define CMDSRC_MENU 2
#define CMDSRC_ACCELERATOR 3
#define CMDSRC_OTHER 0

// System commands.
#define SC_SIZE 0x8000
#define SC_MOVE 0x8001
#define SC_MINIMIZE 0x8002
#define SC_MAXIMIZE 0x8003
#define SC_CLOSE 0x8004
#define SC_RESTORE 0x8008
#define SC_TASKMANAGER 0x8011
#define SC_SYSMENU 0x800A
#define SC_HIDE 0x8010

// Menus.
#define MIT_END ((SHORT)(-1))
// Four names share -1, and the call that returned it decides the meaning. The value travels as 16
// bits: SHORT1FROMMR gives 65535, which is not equal to -1, so cast the result to SHORT before
// comparing.
#define MIT_NONE ((SHORT)(-1))
#define MIT_MEMERROR ((SHORT)(-1))
#define MIT_ERROR ((SHORT)(-1))
// MIT_FIRST and MIT_LAST need different values from MIT_END because all three can be given as a
// position; ordinary positions count from 0.
#define MIT_FIRST ((SHORT)(-2))
#define MIT_LAST ((SHORT)(-3))

#define MIS_TEXT 0x0001
#define MIS_BITMAP 0x0002
#define MIS_SEPARATOR 0x0004
#define MIS_OWNERDRAW 0x0008
#define MIS_SUBMENU 0x0010
#define MIS_SYSCOMMAND 0x0040
#define MIS_HELP 0x0080
#define MIS_STATIC 0x0100
#define MIS_BREAK 0x0400

// Attributes belong in afAttribute and styles in afStyle. Both fields are unsigned 16-bit, so
// MIA_HILITED, the top bit, does not turn negative.
#define MIA_NODISMISS 0x0020
#define MIA_FRAMED 0x1000
#define MIA_CHECKED 0x2000
#define MIA_DISABLED 0x4000
#define MIA_HILITED 0x8000

#define MS_ACTIONBAR 0x00000001L
#define MS_TITLEBUTTON 0x00000002L
#define MS_VERTICALFLIP 0x00000004L

// Four 16-bit fields and two 32-bit ones make 16 bytes without padding. hItem is a ULONG and
// cannot hold a pointer on a 64-bit system.
typedef struct _MENUITEM {
    SHORT iPosition;
    USHORT afStyle;
    USHORT afAttribute;
    USHORT id;
    HWND hwndSubMenu;
    ULONG hItem;
} MENUITEM, *PMENUITEM;

// Message box styles and results.
#define MB_OK 0x0000
// The button sets are numbers in the low four bits, not flags: MB_YESNOCANCEL (5) contains the bit
// of MB_OKCANCEL (1). Mask with 0x000F and compare.
#define MB_OKCANCEL 0x0001
#define MB_RETRYCANCEL 0x0002
#define MB_ABORTRETRYIGNORE 0x0003
#define MB_YESNO 0x0004
#define MB_YESNOCANCEL 0x0005
#define MB_CANCEL 0x0006
#define MB_ENTER 0x0007
#define MB_ENTERCANCEL 0x0008
#define MB_NOICON 0x0000
#define MB_CUANOTIFICATION 0x0000
#define MB_ICONQUESTION 0x0010
#define MB_ICONEXCLAMATION 0x0020
// The icons are numbers too, in bits 4 to 6: 0x30 is both lower icon bits together. MB_YESNO |
// MB_ICONQUESTION is 0x0014, which splits into 4 and 0x10 under the masks 0x000F and 0x0070.
#define MB_ICONASTERISK 0x0030
#define MB_ICONHAND 0x0040
#define MB_QUERY MB_ICONQUESTION
#define MB_WARNING MB_ICONEXCLAMATION
#define MB_INFORMATION MB_ICONASTERISK
#define MB_ERROR MB_ICONHAND
#define MB_DEFBUTTON1 0x0000
#define MB_APPLMODAL 0x0000
#define MB_MOVEABLE 0x4000

#define MBID_OK 1
#define MBID_CANCEL 2
// Sixteen bits of ones, not -1: WinMessageBox returns a ULONG, and -1 would compare as 0xFFFFFFFF.
#define MBID_ERROR 0xffff

// Resource types.
#define RT_POINTER 1
#define RT_BITMAP 2

// Message record.
typedef struct _QMSG {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time;
    POINTL ptl;
    ULONG reserved;
} QMSG, *PQMSG;

#define PM_REMOVE 0x0001
#define PM_NOREMOVE 0x0000

// Anchor block and message queue.
HAB APIENTRY WinInitialize(ULONG flOptions);
BOOL APIENTRY WinTerminate(HAB hab);
HMQ APIENTRY WinCreateMsgQueue(HAB hab, LONG cmsg);
BOOL APIENTRY WinDestroyMsgQueue(HMQ hmq);
// FALSE ends the usual message loop. As that can also mean a lost display, a program that cares
// asks WinGetLastError after the loop whether it was PMERR_DISPLAY_LOST.
BOOL APIENTRY WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst,
                        ULONG msgFilterLast);
BOOL APIENTRY WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst,
                         ULONG msgFilterLast, ULONG fl);
MRESULT APIENTRY WinDispatchMsg(HAB hab, PQMSG pqmsg);
// Queues the message and returns before it is handled, so what a pointer in mp1 or mp2 refers to
// must outlive the caller's frame. WinSendMsg returns only with the window procedure's answer, so
// locals will do there.
BOOL APIENTRY WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT APIENTRY WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL APIENTRY WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2);
HMQ APIENTRY WinQueryWindowMsgQueue(HWND hwnd);
HAB APIENTRY WinQueryAnchorBlock(HWND hwnd);
// The error recorded last, as MAKEERRORID(severity, code), or 0 when there is
// none; reading it clears it. Without an anchor block (a failed WinInitialize)
// pass NULLHANDLE.
ULONG APIENTRY WinGetLastError(HAB hab);

#define SEVERITY_ERROR 0x0008
// Severity goes in the upper half: MAKEERRORID(SEVERITY_ERROR, PMERR_NO_DISPLAY) is 0x00081F01.
// Compare ERRORIDERROR of the result with a PMERR_ code, since the whole id never equals the bare
// code.
#define MAKEERRORID(sev, error) ((ULONG)(((ULONG)(sev) << 16) | (USHORT)(error)))
#define ERRORIDERROR(errorid) ((USHORT)(errorid))
#define ERRORIDSEV(errorid) ((USHORT)((ULONG)(errorid) >> 16))
// WinInitialize found no display to open.
#define PMERR_NO_DISPLAY 0x1F01
// The display went away while the anchor block was in use: the message loop
// has ended without WM_QUIT.
#define PMERR_DISPLAY_LOST 0x1F02
// WinInitialize reached a display that cannot show the window system's
// colours (a grey or monochrome screen, say).
#define PMERR_DISPLAY_UNUSABLE 0x1F03

// Classes and windows.
BOOL APIENTRY WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle,
                               ULONG cbWindowData);
// A window procedure passes on the messages it does not handle and returns this result, so that
// they get their default treatment.
MRESULT APIENTRY WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
HWND APIENTRY WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle,
                              LONG x, LONG y, LONG cx, LONG cy, HWND hwndOwner,
                              HWND hwndInsertBehind, ULONG id, PVOID pCtlData,
                              PVOID pPresParams);
// Makes two windows: the frame is the return value and the client comes back through phwndClient.
// The FCF_ flags are passed by pointer, not by value.
HWND APIENTRY WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags,
                                 PCSZ pszClientClass, PCSZ pszTitle, ULONG styleClient,
                                 HMODULE hmod, ULONG idResources, PHWND phwndClient);
BOOL APIENTRY WinDestroyWindow(HWND hwnd);
BOOL APIENTRY WinIsWindow(HAB hab, HWND hwnd);
BOOL APIENTRY WinIsWindowVisible(HWND hwnd);
BOOL APIENTRY WinIsWindowEnabled(HWND hwnd);
BOOL APIENTRY WinEnableWindow(HWND hwnd, BOOL fEnable);
BOOL APIENTRY WinShowWindow(HWND hwnd, BOOL fShow);
HWND APIENTRY WinQueryWindow(HWND hwnd, LONG cmd);
HWND APIENTRY WinWindowFromID(HWND hwndParent, ULONG id);
USHORT APIENTRY WinQueryWindowUShort(HWND hwnd, LONG index);
ULONG APIENTRY WinQueryWindowULong(HWND hwnd, LONG index);
BOOL APIENTRY WinSetWindowULong(HWND hwnd, LONG index, ULONG ul);
// Window data that holds a pointer goes through the Ptr pair: the ULong calls carry 32 bits and
// would cut a 64-bit pointer. Offsets after it must leave sizeof(PVOID) bytes, not 4.
PVOID APIENTRY WinQueryWindowPtr(HWND hwnd, LONG index);
BOOL APIENTRY WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);
LONG APIENTRY WinQueryClassName(HWND hwnd, LONG cchMax, PCH pch);
HWND APIENTRY WinWindowFromPoint(HWND hwnd, PPOINTL pptl, BOOL fChildren);
BOOL APIENTRY WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt);

// Negative indexes name the window's own fields, which keeps them apart from byte offsets into its
// cbWindowData bytes, counted from QWL_USER (0). The third letter gives the call to use: S for
// UShort, L for ULong, P for Ptr.
#define QWS_ID (-1)
#define QWL_STYLE (-2)
#define QWP_PFNWP (-3)
#define QWL_USER 0

BOOL APIENTRY WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx,
                              LONG cy, ULONG fl);
BOOL APIENTRY WinQueryWindowPos(HWND hwnd, PSWP pswp);
BOOL APIENTRY WinQueryWindowRect(HWND hwnd, PRECTL prclDest);
// Converts in either direction: with fClient TRUE prcl goes in as a frame rectangle and comes out
// as its client area, with FALSE the reverse.
BOOL APIENTRY WinCalcFrameRect(HWND hwndFrame, PRECTL prcl, BOOL fClient);
BOOL APIENTRY WinSetWindowText(HWND hwnd, PCSZ pszText);
LONG APIENTRY WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer);
LONG APIENTRY WinQueryWindowTextLength(HWND hwnd);
LONG APIENTRY WinQuerySysValue(HWND hwndDesktop, LONG iSysValue);

// Focus and activation.
BOOL APIENTRY WinSetFocus(HWND hwndDesktop, HWND hwndSetFocus);
HWND APIENTRY WinQueryFocus(HWND hwndDesktop);
HWND APIENTRY WinQueryActiveWindow(HWND hwndDesktop);
BOOL APIENTRY WinSetActiveWindow(HWND hwndDesktop, HWND hwnd);
BOOL APIENTRY WinSetCapture(HWND hwndDesktop, HWND hwnd);
HWND APIENTRY WinQueryCapture(HWND hwndDesktop);

// Painting.
HPS APIENTRY WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint);
// Closes what WinBeginPaint opened; a presentation space from WinGetPS goes back through
// WinReleasePS instead.
BOOL APIENTRY WinEndPaint(HPS hps);
HPS APIENTRY WinGetPS(HWND hwnd);
BOOL APIENTRY WinReleasePS(HPS hps);
BOOL APIENTRY WinInvalidateRect(HWND hwnd, const RECTL *prcl, BOOL fIncludeChildren);
BOOL APIENTRY WinValidateRect(HWND hwnd, const RECTL *prcl, BOOL fIncludeChildren);
BOOL APIENTRY WinQueryUpdateRect(HWND hwnd, PRECTL prcl);
BOOL APIENTRY WinUpdateWindow(HWND hwnd);
BOOL APIENTRY WinFillRect(HPS hps, const RECTL *prcl, LONG lColor);

// Rectangles.
BOOL APIENTRY WinSetRect(HAB hab, PRECTL prcl, LONG xLeft, LONG yBottom, LONG xRight, LONG yTop);
BOOL APIENTRY WinIntersectRect(HAB hab, PRECTL prclDst, const RECTL *prclSrc1, const RECTL *prclSrc2);
BOOL APIENTRY WinPtInRect(HAB hab, const RECTL *prcl, const POINTL *pptl);
BOOL APIENTRY WinIsRectEmpty(HAB hab, const RECTL *prcl);

// Message box and resources.
ULONG APIENTRY WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption,
                             ULONG idWindow, ULONG flStyle);
HPOINTER APIENTRY WinLoadPointer(HWND hwndDesktop, HMODULE hmod, ULONG idres);
BOOL APIENTRY WinDestroyPointer(HPOINTER hptr);

// Records passed with window creation and window parameters.
typedef struct _CREATESTRUCT {
    // The fields run in exactly the reverse order of WinCreateWindow's parameters, from
    // pPresParams back to hwndParent, so fill them by name.
    PVOID pPresParams;
    PVOID pCtlData;
    ULONG id;
    HWND hwndInsertBehind;
    HWND hwndOwner;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    ULONG flStyle;
    PSZ pszText;
    // May hold one of the WC_ values instead of a string, so check before reading it as text.
    PSZ pszClass;
    HWND hwndParent;
} CREATESTRUCT, *PCREATESTRUCT;

// Two bytes of padding follow cb so that flCreateFlags is aligned: 2 + 2 + 4 + 2 + 2 = 12 bytes.
// Set cb from sizeof rather than from the sum of the fields.
typedef struct _FRAMECDATA {
    USHORT cb;
    ULONG flCreateFlags;
    USHORT hmodResources;
    USHORT idResources;
} FRAMECDATA, *PFRAMECDATA;

#define WPM_TEXT 0x0001
#define WPM_CCHTEXT 0x0008

// The WPM_ bits in fsStatus say which fields count: WPM_TEXT for pszText, WPM_CCHTEXT for cchText.
// A receiver should leave the others alone.
typedef struct _WNDPARAMS {
    ULONG fsStatus;
    ULONG cchText;
    PSZ pszText;
    ULONG cbPresParams;
    PVOID pPresParams;
    ULONG cbCtlData;
    PVOID pCtlData;
} WNDPARAMS, *PWNDPARAMS;

// Frame messages the frame answers.
#define WM_SETICON 0x004A
#define WM_QUERYICON 0x004B

#endif
