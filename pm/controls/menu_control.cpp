// Menus: the system-menu button of a frame (MS_TITLEBUTTON), which owns its
// pull-down, and the pull-down itself, a popup child of the desktop.
#include "control_pointer.h"
#include "controls.h"
#include "frame_control.h"
#include "look.h"
#include "painter.h"
#include "pm.h"
#include "pointer_images.h"

#include <algorithm>
#include <cctype>

namespace {

// These sizes are in unscaled units and go through Scaled wherever they are used.
constexpr LONG kMenuBorder = 2;
constexpr LONG kMenuTextMargin = 10;
constexpr LONG kAcceleratorGap = 24;
constexpr LONG kPullDownLeastWidth = 100;

struct MenuEntry {
    MENUITEM item;
    std::string text;
};

// Both kinds of menu use this state. A title button holds a single item whose hwndSubMenu is its
// pull-down; highlighted, open and returnFocus matter only in the pull-down, where -1 means that
// no entry is highlighted.
struct MenuState : ControlState {
    bool titleButton = false;
    std::vector<MenuEntry> items;
    int highlighted = -1;
    bool open = false;            // a pull-down that is showing
    HWND returnFocus = 0;
};

// Gives null for a null window and for one that is not a menu, so the result of FindWindow can be
// passed straight in.
MenuState *StateOf(Window *w) { return w ? dynamic_cast<MenuState *>(w->control.get()) : nullptr; }

// With duplicate ids the first entry wins.
int IndexOf(const MenuState *m, USHORT id)
{
    for (size_t i = 0; i < m->items.size(); ++i)
        if (m->items[i].item.id == id)
            return int(i);
    return -1;
}

bool Selectable(const MenuEntry &e)
{
    return !(e.item.afStyle & (MIS_SEPARATOR | MIS_STATIC)) && !(e.item.afAttribute & MIA_DISABLED);
}

LONG EntryHeight(const MenuEntry &e)
{
    return Scaled((e.item.afStyle & MIS_SEPARATOR) ? kMenuSeparatorHeight : kMenuItemHeight);
}

// The tab divides the two columns: "~Move\tAlt+F7" gives "~Move" and "Alt+F7". Without a tab the
// accelerator is empty.
void SplitAccelerator(const std::string &text, std::string *label, std::string *accelerator)
{
    size_t tab = text.find('\t');
    *label = tab == std::string::npos ? text : text.substr(0, tab);
    *accelerator = tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// The width is that of the widest entry, but not below the minimum. At a scale of 1, a label 60
// wide with an accelerator 40 wide needs 60 + 20 + 4 + 24 + 40 = 148.
SIZEL PullDownSize(const MenuState *m)
{
    LONG width = Scaled(kPullDownLeastWidth), height = 2 * Scaled(kMenuBorder);
    for (const MenuEntry &e : m->items) {
        height += EntryHeight(e);
        if (e.item.afStyle & MIS_SEPARATOR)
            continue;
        std::string label, accel;
        SplitAccelerator(e.text, &label, &accel);
        LONG w = TextWidth(label, true) + 2 * Scaled(kMenuTextMargin) + 2 * Scaled(kMenuBorder);
        if (!accel.empty())
            w += Scaled(kAcceleratorGap) + TextWidth(accel);
        width = std::max(width, w);
    }
    return SIZEL{width, height};
}

// The rectangle of entry index in pull-down coordinates.
RECTL EntryRect(const Window *w, const MenuState *m, int index)
{
    const LONG border = Scaled(kMenuBorder);
    // Entries are stacked downward from the top border while y grows upward. With a height of 100,
    // border 2 and entries 20 high, entry 0 spans 78 to 98 and entry 1 spans 58 to 78. The index
    // must be a valid one.
    LONG top = w->cy - border;
    for (int i = 0; i < index; ++i)
        top -= EntryHeight(m->items[size_t(i)]);
    return RECTL{border, top - EntryHeight(m->items[size_t(index)]), w->cx - border, top};
}

// Separators and disabled entries are found too, so callers check Selectable themselves; the
// border and anything outside give -1.
int EntryAt(const Window *w, const MenuState *m, POINTL at)
{
    for (size_t i = 0; i < m->items.size(); ++i) {
        const RECTL r = EntryRect(w, m, int(i));
        if (WinPtInRect(0, &r, &at))
            return int(i);
    }
    return -1;
}

// Gives the character after the tilde in lower case, so "Mi~nimize" gives n. It is 0 when there is
// no tilde or nothing follows it. The cast is needed because tolower is not defined for negative
// char values.
char MnemonicOf(const std::string &text)
{
    size_t tilde = text.find('~');
    if (tilde == std::string::npos || tilde + 1 >= text.size())
        return 0;
    return char(std::tolower(static_cast<unsigned char>(text[tilde + 1])));
}

void Highlight(HWND hwnd, MenuState *m, int index)
{
    // The pointer sends many moves within one entry; only a change of entry repaints.
    if (m->highlighted == index)
        return;
    m->highlighted = index;
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

// The title button whose pull-down this is, if any.
Window *TitleButtonOf(Window *pullDown)
{
    Window *owner = pullDown ? pullDown->owner : nullptr;
    MenuState *m = StateOf(owner);
    return m && m->titleButton ? owner : nullptr;
}

void ClosePullDown(HWND hwnd)
{
    Window *w = FindWindow(hwnd);
    MenuState *m = StateOf(w);
    if (!m || !m->open)
        return;
    // Marked closed before the steps below, because taking the focus away sends WM_SETFOCUS back
    // to this menu, which would otherwise close it a second time.
    m->open = false;
    m->highlighted = -1;
    // The capture is released only if this menu holds it, so that another window's capture is left
    // alone.
    if (WinQueryCapture(HWND_DESKTOP) == hwnd)
        WinSetCapture(HWND_DESKTOP, 0);
    WinShowWindow(hwnd, FALSE);
    HWND back = m->returnFocus;
    m->returnFocus = 0;
    // The title button draws itself from the open flag of its pull-down, so it has to be repainted
    // here.
    if (Window *button = TitleButtonOf(FindWindow(hwnd)))
        WinInvalidateRect(button->handle, nullptr, FALSE);
    // The focus goes back only if this menu still has it or nobody does; a window that has taken
    // it meanwhile keeps it. The remembered window may be gone by now, and then no window gets the
    // focus.
    if (HWND focus = WinQueryFocus(HWND_DESKTOP); focus == hwnd || focus == 0)
        WinSetFocus(HWND_DESKTOP, FindWindow(back) ? back : 0);
}

void OpenPullDown(HWND buttonHandle, bool fromKeyboard)
{
    Window *button = FindWindow(buttonHandle);
    MenuState *bm = StateOf(button);
    if (!bm || bm->items.empty())
        return;
    HWND pullHandle = bm->items[0].item.hwndSubMenu;
    Window *pull = FindWindow(pullHandle);
    MenuState *m = StateOf(pull);
    if (!m || m->open)
        return;
    SIZEL size = PullDownSize(m);
    LONG bx, by;
    WindowOriginOnDesktop(button, &bx, &by);
    RECTL desktop{};
    WinQueryWindowRect(HWND_DESKTOP, &desktop);
    const LONG screenCx = desktop.xRight, screenCy = desktop.yTop;
    // The menu hangs below the button, its top on the button's lower edge: a button at y 700 puts
    // a menu 150 high at 550. If that falls below the screen, the menu goes above the button,
    // lowered as far as needed to fit under the top.
    LONG x = bx, y = by - size.cy;
    if (y < 0)
        y = std::min(by + button->cy, screenCy - size.cy);
    // A menu taller than the screen starts at the bottom edge.
    if (y < 0)
        y = 0;
    if (x + size.cx > screenCx)
        x = screenCx - size.cx;
    // This check comes last, so a menu wider than the screen keeps its left edge visible.
    if (x < 0)
        x = 0;
    m->open = true;
    m->highlighted = -1;
    // Opened from the keyboard, the menu starts on the first entry that can be chosen; opened with
    // the pointer, it starts with none.
    if (fromKeyboard)
        for (size_t i = 0; i < m->items.size(); ++i)
            if (Selectable(m->items[i])) {
                m->highlighted = int(i);
                break;
            }
    // Taken before WinSetFocus below, or the menu would remember itself as the window to go back
    // to.
    m->returnFocus = WinQueryFocus(HWND_DESKTOP);
    WinSetWindowPos(pullHandle, HWND_TOP, x, y, size.cx, size.cy, SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW);
    // With the capture, a press anywhere outside arrives here too and can close the menu.
    WinSetCapture(HWND_DESKTOP, pullHandle);
    WinSetFocus(HWND_DESKTOP, pullHandle);
    WinInvalidateRect(buttonHandle, nullptr, FALSE);
}

void Choose(HWND hwnd, int index, bool byPointer)
{
    Window *w = FindWindow(hwnd);
    MenuState *m = StateOf(w);
    if (!m || index < 0 || size_t(index) >= m->items.size() || !Selectable(m->items[size_t(index)]))
        return;
    // The item is copied and the frame found before the menu closes, since closing sends messages
    // that could change the entries.
    MENUITEM item = m->items[size_t(index)].item;
    Window *frame = CommandFrameOf(w->owner ? w->owner : w);
    ClosePullDown(hwnd);
    if (!frame)
        return;
    ULONG msg = (item.afStyle & MIS_SYSCOMMAND) ? WM_SYSCOMMAND : WM_COMMAND;
    // Posted after the menu has closed and given up the focus, so the command does not run while
    // the menu is still up.
    WinPostMsg(frame->handle, msg, MPFROMSHORT(item.id), MPFROM2SHORT(CMDSRC_MENU, byPointer ? TRUE : FALSE));
}

// Steps in the given direction, wrapping at the ends, until it meets an entry that can be chosen.
// In the standard system menu, Down from Move (1) skips 2 to 5 and lands on Close (6), and Up from
// Move skips 0 and also lands on 6. It gives up after n steps, so a menu with nothing to choose
// keeps its highlight.
void MoveHighlight(HWND hwnd, MenuState *m, int direction)
{
    int n = int(m->items.size());
    if (n == 0)
        return;
    int i = m->highlighted;
    for (int step = 0; step < n; ++step) {
        // With no highlight, Down starts at the first entry and Up at the last. Adding n keeps the
        // remainder from going negative: from 0 upward in a menu of 7, (0 - 1 + 7) % 7 is 6.
        i = i < 0 ? (direction > 0 ? 0 : n - 1) : (i + direction + n) % n;
        if (Selectable(m->items[size_t(i)])) {
            Highlight(hwnd, m, i);
            return;
        }
    }
}

void AddStandardSystemItems(HWND pullDown)
{
    struct Standard {
        USHORT id;
        const char *text;
        bool enabled;
    };
    static const Standard items[] = {
        {SC_RESTORE, "~Restore\tAlt+F5", false},  {SC_MOVE, "~Move\tAlt+F7", true},
        {SC_SIZE, "~Size\tAlt+F8", false},        {SC_MINIMIZE, "Mi~nimize\tAlt+F9", false},
        {SC_MAXIMIZE, "Ma~ximize\tAlt+F10", false}, {0, nullptr, false},
        {SC_CLOSE, "~Close\tAlt+F4", true},
    };
    for (const Standard &s : items) {
        // The row without text becomes the separator. MIT_END adds each item after the last, so
        // the order of the table is the order on screen.
        MENUITEM mi{MIT_END, USHORT(s.text ? MIS_TEXT | MIS_SYSCOMMAND : MIS_SEPARATOR),
                    USHORT(s.text && !s.enabled ? MIA_DISABLED : 0), s.id, 0, 0};
        WinSendMsg(pullDown, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(s.text));
    }
}

void PaintTitleButton(HWND hwnd, Window *w, MenuState *m)
{
    HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    {
        Painter painter(hps);
        RECTL r = w->Rect();
        painter.Fill(r, kFaceColour);
        // The pushed-in look comes from the pull-down's own flag, so there is no second flag to
        // keep in step.
        bool open = false;
        if (!m->items.empty())
            if (MenuState *pull = StateOf(FindWindow(m->items[0].item.hwndSubMenu)))
                open = pull->open;
        const LONG one = Scaled(1);
        painter.Bevel(r, !open, one);
        Window *frame = CommandFrameOf(w);
        HPOINTER icon = frame ? HPOINTER(LONGFROMMR(WinSendMsg(frame->handle, WM_QUERYICON, 0, 0))) : 0;
        // Leaves a margin of two units on each side: a 20 by 20 button with a unit of 1 gives a 16
        // by 16 icon from 2 to 18.
        LONG side = std::min(r.xRight, r.yTop) - 4 * one;
        RECTL iconRect{(r.xRight - side) / 2, (r.yTop - side) / 2, (r.xRight - side) / 2 + side,
                       (r.yTop - side) / 2 + side};
        // Without an icon, a bar three units high is drawn instead, if there is room for it: in
        // that same button it spans 4 to 16 across and 9 to 12 up.
        if (const IconImage *image = FindPointer(icon); image && side > 0)
            painter.Icon(iconRect, *image);
        else if (side > 4 * one)
            painter.Fill(RECTL{iconRect.xLeft + 2 * one, r.yTop / 2 - one, iconRect.xRight - 2 * one,
                               r.yTop / 2 + 2 * one},
                         kBlackEdge);
    }
    WinEndPaint(hps);
}

void PaintPullDown(HWND hwnd, Window *w, MenuState *m)
{
    HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    {
        Painter painter(hps);
        const LONG one = Scaled(1);
        painter.Fill(w->Rect(), kFaceColour);
        painter.Frame(w->Rect(), kBlackEdge, one);
        painter.Bevel(RECTL{one, one, w->cx - one, w->cy - one}, true, one);
        for (size_t i = 0; i < m->items.size(); ++i) {
            const MenuEntry &e = m->items[i];
            RECTL r = EntryRect(w, m, int(i));
            if (e.item.afStyle & MIS_SEPARATOR) {
                // The separator is a dark line with a light one directly below it, which looks
                // like a groove.
                LONG mid = (r.yBottom + r.yTop) / 2;
                painter.Fill(RECTL{r.xLeft + 2 * one, mid, r.xRight - 2 * one, mid + one}, kDarkEdge);
                painter.Fill(RECTL{r.xLeft + 2 * one, mid - one, r.xRight - 2 * one, mid}, kLightEdge);
                continue;
            }
            bool hot = int(i) == m->highlighted;
            bool disabled = e.item.afAttribute & MIA_DISABLED;
            if (hot)
                painter.Fill(r, kHighlight);
            // Disabled comes first, so an entry disabled while it is highlighted still has the
            // disabled text colour.
            uint32_t colour = disabled ? kDisabledText : hot ? kHighlightText : kTextColour;
            std::string label, accel;
            SplitAccelerator(e.text, &label, &accel);
            // Label and accelerator share this rectangle, one at each end; PullDownSize has left
            // the gap between them.
            RECTL text{r.xLeft + Scaled(kMenuTextMargin), r.yBottom, r.xRight - Scaled(kMenuTextMargin), r.yTop};
            painter.Text(text, label, colour, TextLeft, true);
            if (!accel.empty())
                painter.Text(text, accel, colour, TextRight);
        }
    }
    WinEndPaint(hps);
}

// Answers the item messages for title buttons and pull-downs alike. The low word of mp1 is an item
// id in most of them. When the id is not found here, a nonzero high word in the delete, item and
// attribute messages extends the search to the submenus, so a system command can be reached
// through the title button.
MRESULT ItemMessage(HWND hwnd, MenuState *m, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case MM_INSERTITEM: {
        auto *mi = static_cast<const MENUITEM *>(mp1);
        if (!mi)
            return MRFROMSHORT(MIT_ERROR);
        // The text is used only for MIS_TEXT items; others are stored with an empty one.
        MenuEntry e{*mi, mp2 && (mi->afStyle & MIS_TEXT) ? static_cast<const char *>(mp2) : ""};
        // A negative position, or one past the end, appends the item.
        size_t at = mi->iPosition < 0 || size_t(mi->iPosition) > m->items.size() ? m->items.size()
                                                                                 : size_t(mi->iPosition);
        m->items.insert(m->items.begin() + long(at), e);
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return MRFROMSHORT(at);
    }
    case MM_DELETEITEM: {
        int i = IndexOf(m, SHORT1FROMMP(mp1));
        if (i >= 0) {
            // A submenu goes together with the item that opens it.
            if (m->items[size_t(i)].item.afStyle & MIS_SUBMENU)
                WinDestroyWindow(m->items[size_t(i)].item.hwndSubMenu);
            m->items.erase(m->items.begin() + i);
        } else if (SHORT2FROMMP(mp1)) {
            for (MenuEntry &e : m->items)
                if (e.item.hwndSubMenu)
                    WinSendMsg(e.item.hwndSubMenu, MM_DELETEITEM, mp1, mp2);
        }
        return MRFROMSHORT(m->items.size());
    }
    case MM_QUERYITEM:
    case MM_SETITEM: {
        auto *mi = static_cast<MENUITEM *>(mp2);
        int i = IndexOf(m, SHORT1FROMMP(mp1));
        if (i < 0) {
            if (SHORT2FROMMP(mp1))
                for (MenuEntry &e : m->items)
                    if (e.item.hwndSubMenu && WinSendMsg(e.item.hwndSubMenu, msg, mp1, mp2))
                        return MRFROMLONG(TRUE);
            return MRFROMLONG(FALSE);
        }
        if (!mi)
            return MRFROMLONG(FALSE);
        if (msg == MM_QUERYITEM) {
            *mi = m->items[size_t(i)].item;
            // Inserting and deleting shift the entries, so the position is taken from the current
            // index and not from the stored item.
            mi->iPosition = SHORT(i);
        } else {
            // Everything in the item is replaced except its place and its text: MM_SETITEM does
            // not reorder the menu.
            MENUITEM keep = *mi;
            keep.iPosition = SHORT(i);
            m->items[size_t(i)].item = keep;
            WinInvalidateRect(hwnd, nullptr, FALSE);
        }
        return MRFROMLONG(TRUE);
    }
    case MM_QUERYITEMCOUNT:
        return MRFROMSHORT(m->items.size());
    case MM_ITEMIDFROMPOSITION: {
        // The cast makes 0xFFFF into -1, which the check below refuses.
        SHORT pos = SHORT(SHORT1FROMMP(mp1));
        if (pos < 0 || size_t(pos) >= m->items.size())
            return MRFROMSHORT(MIT_ERROR);
        return MRFROMSHORT(m->items[size_t(pos)].item.id);
    }
    case MM_ITEMPOSITIONFROMID: {
        int i = IndexOf(m, SHORT1FROMMP(mp1));
        return MRFROMSHORT(i < 0 ? MIT_NONE : SHORT(i));
    }
    case MM_QUERYITEMTEXT: {
        int i = IndexOf(m, SHORT1FROMMP(mp1));
        LONG room = SHORT2FROMMP(mp1);
        char *buffer = static_cast<char *>(mp2);
        if (i < 0 || !buffer || room <= 0)
            return MRFROMSHORT(0);
        const std::string &text = m->items[size_t(i)].text;
        // The room includes the final zero: "~Move" with room for 5 is copied as "~Mov" and 4 is
        // returned.
        LONG n = std::min<LONG>(LONG(text.size()), room - 1);
        text.copy(buffer, size_t(n));
        buffer[n] = 0;
        return MRFROMSHORT(n);
    }
    case MM_SETITEMTEXT: {
        int i = IndexOf(m, SHORT1FROMMP(mp1));
        if (i < 0)
            return MRFROMLONG(FALSE);
        m->items[size_t(i)].text = mp2 ? static_cast<const char *>(mp2) : "";
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return MRFROMLONG(TRUE);
    }
    case MM_SETITEMATTR:
    case MM_QUERYITEMATTR: {
        int i = IndexOf(m, SHORT1FROMMP(mp1));
        if (i < 0) {
            if (SHORT2FROMMP(mp1))
                for (MenuEntry &e : m->items) {
                    // The submenu is checked for the id first, because a query can rightly answer
                    // 0 and that must not look like "not found".
                    MenuState *sub = StateOf(FindWindow(e.item.hwndSubMenu));
                    if (sub && IndexOf(sub, SHORT1FROMMP(mp1)) >= 0)
                        return WinSendMsg(e.item.hwndSubMenu, msg, mp1, mp2);
                }
            return MRFROMLONG(FALSE);
        }
        USHORT &attr = m->items[size_t(i)].item.afAttribute;
        if (msg == MM_QUERYITEMATTR)
            return MRFROMSHORT(attr & SHORT1FROMMP(mp2));
        USHORT mask = SHORT1FROMMP(mp2), data = SHORT2FROMMP(mp2);
        // Only the bits in mask change: attributes 0101 with mask 0011 and data 0010 become 0110.
        attr = USHORT((attr & ~mask) | (data & mask));
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return MRFROMLONG(TRUE);
    }
    default:
        return nullptr;
    }
}

// The item messages, MM_INSERTITEM to MM_QUERYITEMATTR, less the two that
// open and close a menu.
bool IsItemMessage(ULONG msg)
{
    // The two menu-mode messages are left to TitleButtonMessage and PullDownMessage, which act on
    // them differently.
    return msg >= MM_INSERTITEM && msg <= MM_QUERYITEMATTR && msg != MM_STARTMENUMODE && msg != MM_ENDMENUMODE;
}

// A title button makes its pull-down, with the standard system items, when it
// is created.
void CreateMenuState(HWND hwnd, Window *w)
{
    auto state = std::make_unique<MenuState>();
    state->titleButton = (w->style & MS_TITLEBUTTON) != 0;
    w->control = std::move(state);
    if (w->top)
        w->top->info.kind = PmWindowPopup;
    // The pull-down made below has the same class but not MS_TITLEBUTTON, so its own creation
    // stops here and does not make another.
    if (!StateOf(w)->titleButton)
        return;
    // A child of the desktop can reach beyond the frame. The button owns it, which is how
    // TitleButtonOf and CommandFrameOf find their way back. It stays hidden until OpenPullDown
    // shows it.
    HWND pull = WinCreateWindow(HWND_DESKTOP, WC_MENU, "", 0, 0, 0, 0, 0, hwnd, HWND_TOP, FID_SYSMENU, nullptr,
                                nullptr);
    if (!pull)
        return;
    AddStandardSystemItems(pull);
    MENUITEM button{0, MIS_SUBMENU | MIS_SYSCOMMAND | MIS_BITMAP, 0, SC_SYSMENU, pull, 0};
    StateOf(FindWindow(hwnd))->items.push_back(MenuEntry{button, ""});
}

MRESULT TitleButtonMessage(HWND hwnd, Window *w, MenuState *m, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_DESTROY:
        // The pull-down is a child of the desktop and not of the button, so it is destroyed here.
        for (MenuEntry &e : m->items)
            if (e.item.hwndSubMenu)
                WinDestroyWindow(e.item.hwndSubMenu);
        return 0;
    case WM_PAINT:
        PaintTitleButton(hwnd, w, m);
        return 0;
    case WM_BUTTON1DOWN:
        // The frame is activated before the menu opens, so that the focus OpenPullDown remembers
        // is the one in this frame.
        if (Window *frame = CommandFrameOf(w))
            WinSetActiveWindow(HWND_DESKTOP, frame->handle);
        OpenPullDown(hwnd, false);
        return MRFROMLONG(TRUE);
    case MM_STARTMENUMODE:
        OpenPullDown(hwnd, true);
        return MRFROMLONG(TRUE);
    case MM_ENDMENUMODE:
        if (!m->items.empty())
            ClosePullDown(m->items[0].item.hwndSubMenu);
        return MRFROMLONG(TRUE);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

struct MenuKey {
    USHORT vk;
    void (*act)(HWND hwnd, MenuState *m);
};

const MenuKey kPullDownKeys[] = {
    {VK_UP, [](HWND hwnd, MenuState *m) { MoveHighlight(hwnd, m, -1); }},
    {VK_DOWN, [](HWND hwnd, MenuState *m) { MoveHighlight(hwnd, m, 1); }},
    {VK_ESC, [](HWND hwnd, MenuState *) { ClosePullDown(hwnd); }},
    {VK_ALT, [](HWND hwnd, MenuState *) { ClosePullDown(hwnd); }},
    {VK_NEWLINE, [](HWND hwnd, MenuState *m) { Choose(hwnd, m->highlighted, false); }},
    {VK_ENTER, [](HWND hwnd, MenuState *m) { Choose(hwnd, m->highlighted, false); }},
};

// A press of a key in the table, or of a selectable entry's mnemonic; every
// key is taken while the pull-down has the focus.
void PullDownKey(HWND hwnd, MenuState *m, MPARAM mp1, MPARAM mp2)
{
    const USHORT flags = SHORT1FROMMP(mp1);
    if (flags & KC_KEYUP)
        return;
    const USHORT vk = (flags & KC_VIRTUALKEY) ? SHORT2FROMMP(mp2) : 0;
    for (const MenuKey &key : kPullDownKeys)
        if (key.vk == vk) {
            key.act(hwnd, m);
            return;
        }
    if (!(flags & KC_CHAR))
        return;
    // Both sides are compared in lower case, so Shift makes no difference. Entries that cannot be
    // chosen are passed over, and the first match wins when two share a letter.
    const char c = char(std::tolower(SHORT1FROMMP(mp2) & 0xff));
    for (size_t i = 0; i < m->items.size(); ++i)
        if (Selectable(m->items[i]) && c && MnemonicOf(m->items[i].text) == c) {
            Choose(hwnd, int(i), false);
            return;
        }
}

MRESULT PullDownMessage(HWND hwnd, Window *w, MenuState *m, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_PAINT:
        PaintPullDown(hwnd, w, m);
        return 0;
    case WM_MOUSEMOVE:
        // Over a border, a separator or a disabled entry the last highlight stays.
        if (int i = EntryAt(w, m, PointerOf(mp1)); i >= 0 && Selectable(m->items[size_t(i)]))
            Highlight(hwnd, m, i);
        return MRFROMLONG(TRUE);
    case WM_BUTTON1DOWN:
        // A press inside does nothing yet, as the choice is made on release.
        if (!PointerInside(hwnd, mp1))
            ClosePullDown(hwnd);
        return MRFROMLONG(TRUE);
    case WM_BUTTON1UP:
        // The capture also brings the release of the click that opened the menu. Off the entries
        // it leaves the menu open; over one it chooses, so pressing, dragging and releasing works
        // as one gesture.
        if (int i = EntryAt(w, m, PointerOf(mp1)); i >= 0)
            Choose(hwnd, i, true);
        return MRFROMLONG(TRUE);
    case WM_CHAR:
        PullDownKey(hwnd, m, mp1, mp2);
        return MRFROMLONG(TRUE);
    case WM_SETFOCUS:
        // Focus moving to another window closes the menu; focus going nowhere
        // keeps it.
        if (!SHORT1FROMMP(mp2) && m->open && FindWindow(HWNDFROMMP(mp1)))
            ClosePullDown(hwnd);
        return 0;
    case MM_ENDMENUMODE:
        ClosePullDown(hwnd);
        return MRFROMLONG(TRUE);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

MRESULT EXPENTRY MenuWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window *w = FindWindow(hwnd);
    if (!w)
        return 0;
    if (msg == WM_CREATE) {
        CreateMenuState(hwnd, w);
        return 0;
    }
    // Messages that come before WM_CREATE has attached the state get default handling. After that
    // the item messages are split off first, as both kinds of menu share them, and titleButton
    // decides who gets the rest.
    MenuState *m = StateOf(w);
    if (!m)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    if (IsItemMessage(msg))
        return ItemMessage(hwnd, m, msg, mp1, mp2);
    if (m->titleButton)
        return TitleButtonMessage(hwnd, w, m, msg, mp1, mp2);
    return PullDownMessage(hwnd, w, m, msg, mp1, mp2);
}

// A pop-up menu closes by leaving menu mode, which also gives back the pointer.
void MenuCloseRequest(HWND menu) { WinSendMsg(menu, MM_ENDMENUMODE, 0, 0); }
