// WinMessageBox: a modal dialog with a caption, lines of text, an icon and an
// OK button, run by its own message loop while its owner's frame is disabled.
#include "frame_control.h"
#include "layer_state.h"
#include "look.h"
#include "painter.h"
#include "pm.h"

#include <algorithm>

namespace {

constexpr const char *kClientClass = "PmMessageBoxClient";
// These sizes are for a scale of 1. Each use passes them through Scaled, so ClientSize, CreateBox
// and the painting agree on a larger screen scale.
constexpr LONG kMargin = 14;
constexpr LONG kButtonWidth = 80;
constexpr LONG kButtonHeight = 26;

// WinMessageBox fills this before any window exists, because ClientSize needs the lines and the
// icon to measure. CreateBox then hands it to the client window, which owns it from there on.
struct MessageBoxState : ControlState {
    std::vector<std::string> lines;
    bool icon = false;
    bool done = false;
    // Stays MBID_OK when a WM_QUIT ends the loop before the user has answered.
    ULONG result = MBID_OK;
};

// "a\r\n\nb" gives "a", "" and "b": an empty line in the middle is kept, and carriage returns are
// dropped. Null or empty text gives no lines.
std::vector<std::string> SplitLines(const char *text)
{
    std::vector<std::string> lines;
    std::string current;
    for (const char *p = text ? text : ""; *p; ++p) {
        if (*p == '\n') {
            lines.push_back(current);
            current.clear();
        } else if (*p != '\r') {
            current += *p;
        }
    }
    // The last line needs no newline after it, and a trailing newline adds no empty line: "a\n"
    // gives just "a".
    if (!current.empty())
        lines.push_back(current);
    return lines;
}

// ClientSize and the painting both step by this height. If they differed, the text would run into
// the button or leave a gap.
LONG LineHeight() { return TextHeight() + Scaled(2); }

MessageBoxState *StateOf(HWND hwnd)
{
    Window *w = FindWindow(hwnd);
    return w ? dynamic_cast<MessageBoxState *>(w->control.get()) : nullptr;
}

// Only records the answer. RunUntilAnswered sees done after the dispatch returns, and
// WinMessageBox then destroys the frame, so no handler destroys the window it is running for.
void Finish(HWND hwnd, ULONG result)
{
    if (MessageBoxState *s = StateOf(hwnd)) {
        s->done = true;
        s->result = result;
    }
}

MRESULT EXPENTRY MessageBoxClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    MessageBoxState *s = StateOf(hwnd);
    Window *w = FindWindow(hwnd);
    // Messages sent while the client is being created come before CreateBox has attached the
    // state, and take this way out.
    if (!s || !w)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_PAINT: {
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        {
            // The inner block ends the painter's life before WinEndPaint gives up the presentation
            // space it draws in.
            Painter painter(hps);
            painter.Fill(w->Rect(), kFaceColour);
            const LONG margin = Scaled(kMargin), icon = Scaled(kIconSize);
            LONG x = margin, top = w->cy - margin;
            if (s->icon) {
                painter.InformationIcon(RECTL{x, top - icon, x + icon, top});
                x += icon + margin;
            }
            for (const std::string &line : s->lines) {
                painter.Text(RECTL{x, top - LineHeight(), w->cx - margin, top}, line, kTextColour, TextLeft);
                top -= LineHeight();
            }
        }
        WinEndPaint(hps);
        return 0;
    }
    case WM_COMMAND:
        Finish(hwnd, SHORT1FROMMP(mp1) == MBID_OK ? MBID_OK : SHORT1FROMMP(mp1));
        return 0;
    // Must be handled here: WinDefWindowProc answers WM_CLOSE by posting WM_QUIT, which the loop
    // would take for the program's own and post again, ending the program.
    case WM_CLOSE:
        Finish(hwnd, MBID_OK);
        return 0;
    case WM_CHAR: {
        USHORT flags = SHORT1FROMMP(mp1);
        // The virtual key field counts only under KC_VIRTUALKEY. Otherwise 0 stands in, which
        // matches none of the keys below.
        USHORT vk = (flags & KC_VIRTUALKEY) ? SHORT2FROMMP(mp2) : 0;
        if (vk == VK_ESC || vk == VK_NEWLINE || vk == VK_ENTER || vk == VK_SPACE) {
            // The press is swallowed and the release answers. Closing on the press would leave the
            // release to whichever window has the focus next.
            if (flags & KC_KEYUP)
                Finish(hwnd, MBID_OK);
            return MRFROMLONG(TRUE);
        }
        return 0;
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

SIZEL ClientSize(const MessageBoxState &state, PCSZ caption)
{
    LONG textWidth = 0;
    for (const std::string &line : state.lines)
        textWidth = std::max(textWidth, TextWidth(line));
    const LONG margin = Scaled(kMargin), icon = Scaled(kIconSize);
    const LONG textHeight = LONG(state.lines.size()) * LineHeight();
    const LONG iconWidth = state.icon ? icon + margin : 0;
    LONG cx = std::max<LONG>(margin + iconWidth + textWidth + margin, Scaled(kButtonWidth) + 2 * margin);
    // A long caption over a short text widens the box, so that the title is not cut off.
    cx = std::max(cx, TextWidth(caption ? caption : "") + Scaled(kTitleBarHeight) + 2 * margin);
    const LONG cy = margin + std::max(textHeight, state.icon ? icon : 0) + margin + Scaled(kButtonHeight) + margin;
    return SIZEL{cx, cy};
}

// The frame with its client, which takes the state, and the OK button; the
// frame is owned by the owner's top-level window. Returns the frame, or 0.
HWND CreateBox(Window *ownerTop, PCSZ text, PCSZ caption, ULONG id, std::unique_ptr<MessageBoxState> state,
               SIZEL clientSize, HWND *client, HWND *button)
{
    ULONG flags = FCF_TITLEBAR | FCF_DLGBORDER;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, kClientClass, caption, 0, 0, id, client);
    Window *frameWindow = FindWindow(frame);
    Window *clientWindow = FindWindow(*client);
    if (!frameWindow || !clientWindow) {
        WinDestroyWindow(frame);
        return 0;
    }
    // Moving the pointer leaves the state at the same address, so the plain pointer WinMessageBox
    // took beforehand still points to it.
    clientWindow->control = std::move(state);
    WinSetWindowText(*client, text);
    frameWindow->owner = ownerTop;
    if (frameWindow->top)
        frameWindow->top->info.kind = PmWindowDialog;
    // The button is centred at the bottom, one margin up: in a client 228 wide it starts at (228 -
    // 80) / 2 = 74. The client is its owner too, so its WM_COMMAND reaches MessageBoxClientProc.
    const LONG buttonCx = Scaled(kButtonWidth);
    *button = WinCreateWindow(*client, WC_BUTTON, "OK", WS_VISIBLE | BS_DEFAULT, (clientSize.cx - buttonCx) / 2,
                              Scaled(kMargin), buttonCx, Scaled(kButtonHeight), *client, HWND_TOP, MBID_OK, nullptr,
                              nullptr);
    return frame;
}

// Shown in the middle of the desktop, active, the button focused.
void ShowCentred(HWND frame, SIZEL clientSize, HWND focus)
{
    RECTL rect{0, 0, clientSize.cx, clientSize.cy};
    // Grows the client rectangle to the frame around it. The left and bottom edges may move from
    // 0, hence the subtractions for the size.
    WinCalcFrameRect(frame, &rect, FALSE);
    const LONG cx = rect.xRight - rect.xLeft, cy = rect.yTop - rect.yBottom;
    RECTL desktop{};
    WinQueryWindowRect(HWND_DESKTOP, &desktop);
    // A box larger than the desktop starts at 0 instead of a negative position.
    const LONG x = std::max<LONG>(0, (desktop.xRight - cx) / 2), y = std::max<LONG>(0, (desktop.yTop - cy) / 2);
    WinSetWindowPos(frame, HWND_TOP, x, y, cx, cy, SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW | SWP_ACTIVATE);
    WinSetFocus(HWND_DESKTOP, focus);
}

// Runs messages until the box is answered or goes away. A WM_QUIT taken here
// is the program's, and *quit says to post it again; the end of input is not.
ULONG RunUntilAnswered(HAB hab, HWND client, MessageBoxState *s, bool *quit)
{
    QMSG q;
    while (!s->done) {
        // There is no window filter, so the program's other windows still get their messages, such
        // as paints, while the box is up.
        if (!WinGetMsg(hab, &q, 0, 0, 0)) {
            *quit = !InputEnded();
            break;
        }
        WinDispatchMsg(hab, &q);
        if (!FindWindow(client))
            break;
        s = ControlOf<MessageBoxState>(client);
        if (!s)
            break;
    }
    return s ? s->result : MBID_OK;
}

}  // namespace

ULONG APIENTRY WinMessageBox(HWND, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow,
                             ULONG flStyle)
{
    const HAB hab = WinQueryAnchorBlock(HWND_DESKTOP);
    if (!hab || !WinQueryWindowMsgQueue(HWND_DESKTOP))
        return MBID_ERROR;
    WinRegisterClass(hab, kClientClass, MessageBoxClientProc, 0, 0);

    auto state = std::make_unique<MessageBoxState>();
    state->lines = SplitLines(pszText);
    // Any bit of this mask brings the same information icon. No other part of flStyle is used, so
    // the box has its OK button whatever buttons are asked for.
    state->icon = (flStyle & 0x00F0) != 0;
    // Measured before the call to CreateBox, which takes the state away.
    const SIZEL clientSize = ClientSize(*state, pszCaption);
    MessageBoxState *s = state.get();
    Window *owner = FindWindow(hwndOwner);
    Window *ownerTop = owner ? TopLevelOf(owner) : nullptr;
    HWND client = 0, button = 0;
    HWND frame = CreateBox(ownerTop, pszText, pszCaption, idWindow, std::move(state), clientSize, &client, &button);
    if (!frame)
        return MBID_ERROR;

    // The owner takes no input while the box is up.
    HWND ownerHandle = ownerTop ? ownerTop->handle : 0;
    // An owner that was already disabled, perhaps by another box, must stay so afterwards.
    bool ownerWasEnabled = ownerTop && WinIsWindowEnabled(ownerHandle);
    if (ownerWasEnabled)
        WinEnableWindow(ownerHandle, FALSE);
    ShowCentred(frame, clientSize, button ? button : client);

    bool quit = false;
    ULONG result = RunUntilAnswered(hab, client, s, &quit);
    // Enabled before the frame goes, so that the owner can take over the activation.
    if (ownerWasEnabled)
        WinEnableWindow(ownerHandle, TRUE);
    WinDestroyWindow(frame);
    // The owner may have been destroyed while the loop ran, so it is looked up again by handle and
    // ownerTop is not used.
    if (FindWindow(ownerHandle))
        WinSetWindowPos(ownerHandle, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE);
    if (quit)
        WinPostMsg(0, WM_QUIT, 0, 0);
    return result;
}
