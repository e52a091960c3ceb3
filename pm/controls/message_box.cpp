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
constexpr LONG kMargin = 14;
constexpr LONG kIconSize = 32;
constexpr LONG kButtonWidth = 80;
constexpr LONG kButtonHeight = 26;

struct MessageBoxState : ControlState {
    std::vector<std::string> lines;
    bool icon = false;
    bool done = false;
    ULONG result = MBID_OK;
};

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
    if (!current.empty())
        lines.push_back(current);
    return lines;
}

LONG LineHeight() { return TextHeight() + 2; }

MessageBoxState *StateOf(HWND hwnd)
{
    Window *w = FindWindow(hwnd);
    return w ? dynamic_cast<MessageBoxState *>(w->control.get()) : nullptr;
}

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
    if (!s || !w)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_PAINT: {
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        {
            Painter painter(hps);
            painter.Fill(w->Rect(), kFaceColour);
            LONG x = kMargin, top = w->cy - kMargin;
            if (s->icon) {
                painter.InformationIcon(RECTL{x, top - kIconSize, x + kIconSize, top});
                x += kIconSize + kMargin;
            }
            for (const std::string &line : s->lines) {
                painter.Text(RECTL{x, top - LineHeight(), w->cx - kMargin, top}, line, kTextColour, TextLeft);
                top -= LineHeight();
            }
        }
        WinEndPaint(hps);
        return 0;
    }
    case WM_COMMAND:
        Finish(hwnd, SHORT1FROMMP(mp1) == MBID_OK ? MBID_OK : SHORT1FROMMP(mp1));
        return 0;
    case WM_CLOSE:
        Finish(hwnd, MBID_OK);
        return 0;
    case WM_CHAR: {
        USHORT flags = SHORT1FROMMP(mp1);
        USHORT vk = (flags & KC_VIRTUALKEY) ? SHORT2FROMMP(mp2) : 0;
        if (vk == VK_ESC || vk == VK_NEWLINE || vk == VK_ENTER || vk == VK_SPACE) {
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

}  // namespace

ULONG APIENTRY WinMessageBox(HWND, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow,
                             ULONG flStyle)
{
    LayerState &layer = Layer();
    if (!layer.hab || !layer.hmq)
        return MBID_ERROR;
    WinRegisterClass(layer.hab, kClientClass, MessageBoxClientProc, 0, 0);

    auto state = std::make_unique<MessageBoxState>();
    state->lines = SplitLines(pszText);
    state->icon = (flStyle & 0x00F0) != 0;
    LONG textWidth = 0;
    for (const std::string &line : state->lines)
        textWidth = std::max(textWidth, TextWidth(line));
    LONG textHeight = LONG(state->lines.size()) * LineHeight();
    LONG clientCx = std::max<LONG>(kMargin + (state->icon ? kIconSize + kMargin : 0) + textWidth + kMargin,
                                   kButtonWidth + 2 * kMargin);
    clientCx = std::max(clientCx, TextWidth(pszCaption ? pszCaption : "") + kTitleBarHeight + 2 * kMargin);
    LONG clientCy = kMargin + std::max(textHeight, state->icon ? kIconSize : 0) + kMargin + kButtonHeight + kMargin;

    ULONG flags = FCF_TITLEBAR | FCF_DLGBORDER;
    HWND client = 0;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, kClientClass, pszCaption, 0, 0, idWindow, &client);
    Window *frameWindow = FindWindow(frame);
    Window *clientWindow = FindWindow(client);
    if (!frameWindow || !clientWindow) {
        WinDestroyWindow(frame);
        return MBID_ERROR;
    }
    MessageBoxState *s = state.get();
    clientWindow->control = std::move(state);
    WinSetWindowText(client, pszText);
    Window *owner = FindWindow(hwndOwner);
    Window *ownerTop = owner ? TopLevelOf(owner) : nullptr;
    frameWindow->owner = ownerTop;
    if (frameWindow->top)
        frameWindow->top->info.kind = PmWindowDialog;

    HWND button = WinCreateWindow(client, WC_BUTTON, "OK", WS_VISIBLE | BS_DEFAULT, (clientCx - kButtonWidth) / 2,
                                  kMargin, kButtonWidth, kButtonHeight, client, HWND_TOP, MBID_OK, nullptr, nullptr);
    RECTL rect{0, 0, clientCx, clientCy};
    WinCalcFrameRect(frame, &rect, FALSE);
    LONG cx = rect.xRight - rect.xLeft, cy = rect.yTop - rect.yBottom;
    LONG x = std::max<LONG>(0, (layer.screenCx - cx) / 2), y = std::max<LONG>(0, (layer.screenCy - cy) / 2);

    HWND ownerHandle = ownerTop ? ownerTop->handle : 0;
    bool ownerWasEnabled = ownerTop && WinIsWindowEnabled(ownerHandle);
    if (ownerWasEnabled)
        WinEnableWindow(ownerHandle, FALSE);
    WinSetWindowPos(frame, HWND_TOP, x, y, cx, cy, SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW | SWP_ACTIVATE);
    WinSetFocus(HWND_DESKTOP, button ? button : client);

    bool quit = false;
    QMSG q;
    while (!s->done) {
        if (!WinGetMsg(layer.hab, &q, 0, 0, 0)) {
            quit = !layer.inputEnded;
            break;
        }
        WinDispatchMsg(layer.hab, &q);
        if (!FindWindow(client))
            break;
        s = ControlOf<MessageBoxState>(client);
        if (!s)
            break;
    }
    ULONG result = s ? s->result : MBID_OK;
    if (ownerWasEnabled)
        WinEnableWindow(ownerHandle, TRUE);
    WinDestroyWindow(frame);
    if (FindWindow(ownerHandle))
        WinSetWindowPos(ownerHandle, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE);
    if (quit)
        WinPostMsg(0, WM_QUIT, 0, 0);
    return result;
}
