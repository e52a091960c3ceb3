// The KeySym table: virtual keys, characters and modifiers; and key events
// with Xkb, auto-repeat told from the keys held.
#include "x11_keyboard.h"

#include "pm_win.h"

#include <X11/X.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace {

struct VirtualKey {
    unsigned long keysym;
    USHORT vk;
};

// Searched from the top, first match wins. Keypad navigation keys share the main keys' codes, but
// Return and the keypad's Enter stay apart.
constexpr VirtualKey kVirtualKeys[] = {
    {XK_Return, VK_NEWLINE},       {XK_KP_Enter, VK_ENTER},       {XK_Tab, VK_TAB},
    {XK_KP_Tab, VK_TAB},           {XK_ISO_Left_Tab, VK_BACKTAB}, {XK_BackSpace, VK_BACKSPACE},
    {XK_Escape, VK_ESC},           {XK_space, VK_SPACE},          {XK_KP_Space, VK_SPACE},
    {XK_Prior, VK_PAGEUP},         {XK_KP_Prior, VK_PAGEUP},      {XK_Next, VK_PAGEDOWN},
    {XK_KP_Next, VK_PAGEDOWN},     {XK_End, VK_END},              {XK_KP_End, VK_END},
    {XK_Home, VK_HOME},            {XK_KP_Home, VK_HOME},         {XK_Left, VK_LEFT},
    {XK_KP_Left, VK_LEFT},         {XK_Up, VK_UP},                {XK_KP_Up, VK_UP},
    {XK_Right, VK_RIGHT},          {XK_KP_Right, VK_RIGHT},       {XK_Down, VK_DOWN},
    {XK_KP_Down, VK_DOWN},         {XK_Insert, VK_INSERT},        {XK_KP_Insert, VK_INSERT},
    {XK_Delete, VK_DELETE},        {XK_KP_Delete, VK_DELETE},     {XK_Print, VK_PRINTSCRN},
    {XK_Sys_Req, VK_SYSRQ},        {XK_Pause, VK_PAUSE},          {XK_Break, VK_BREAK},
    {XK_Scroll_Lock, VK_SCRLLOCK}, {XK_Num_Lock, VK_NUMLOCK},     {XK_Caps_Lock, VK_CAPSLOCK},
    {XK_Shift_L, VK_SHIFT},        {XK_Shift_R, VK_SHIFT},        {XK_Control_L, VK_CTRL},
    {XK_Control_R, VK_CTRL},       {XK_Alt_L, VK_ALT},            {XK_Alt_R, VK_ALT},
    {XK_Meta_L, VK_ALT},           {XK_Meta_R, VK_ALT},           {XK_ISO_Level3_Shift, VK_ALTGRAF},
    {XK_Mode_switch, VK_ALTGRAF},
};

// Gives 0 for keys without a virtual key, such as letters, which are told by their character
// alone.
USHORT VirtualKeyOf(unsigned long keysym)
{
    // Both ranges run consecutively, so an offset is enough: XK_F3 gives VK_F1 + 2.
    if (keysym >= XK_F1 && keysym <= XK_F24)
        return USHORT(VK_F1 + (keysym - XK_F1));
    for (const VirtualKey &k : kVirtualKeys)
        if (k.keysym == keysym)
            return k.vk;
    return 0;
}

// The Unicode character of a printable KeySym, or 0.
ULONG CharacterOf(unsigned long keysym)
{
    // Latin-1 KeySyms equal their character codes; the gap from 0x7F to 0x9F holds control codes.
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
        return ULONG(keysym);
    if (keysym == XK_KP_Space)
        return ' ';
    // The keypad's KeySyms from multiply to 9 follow ASCII order from '*': XK_KP_7 lies 13 above
    // XK_KP_Multiply, and 42 + 13 is 55, '7'.
    if (keysym >= XK_KP_Multiply && keysym <= XK_KP_9)
        return ULONG(keysym - XK_KP_Multiply + '*');
    if (keysym == XK_KP_Equal)
        return '=';
    // A top byte of 01 marks a KeySym carrying a Unicode code point: 0x010020AC gives 0x20AC.
    if ((keysym & 0xFF000000u) == 0x01000000u) {
        unsigned long u = keysym & 0x00FFFFFFu;
        if (u >= 0x20 && u <= 0x10FFFF && !(u >= 0x7F && u < 0xA0))
            return ULONG(u);
    }
    return 0;
}

}  // namespace

// Virtual key and character are looked up independently, so space has both and an unknown KeySym
// neither. The repeat flag is left unset, as only HandleKey knows which keys are held.
PmKeyEvent PmX11TranslateKey(unsigned long keysym, unsigned int state, unsigned int keycode, bool up)
{
    PmKeyEvent key{};
    key.vk = VirtualKeyOf(keysym);
    key.character = CharacterOf(keysym);
    key.scancode = UCHAR(keycode & 0xFF);
    key.modifiers = PmX11Modifiers(state);
    key.up = up;
    return key;
}

// X reports the state from just before the event, so pressing Shift itself comes without KC_SHIFT.
USHORT PmX11Modifiers(unsigned int state)
{
    USHORT m = 0;
    if (state & ShiftMask)
        m |= KC_SHIFT;
    if (state & ControlMask)
        m |= KC_CTRL;
    if (state & Mod1Mask)
        m |= KC_ALT;
    return m;
}

namespace x11 {

void HandleKey(X11Driver &d, XKeyEvent &e, bool up)
{
    // The KeySym alone: XLookupString would also make the key's text in the
    // locale's encoding, and read Xlib's locale files at the first key for it.
    KeySym keysym = NoSymbol;
    unsigned int consumed = 0;
    // The lookup applies the modifiers, so Shift with the a key yields 'A'. If it finds nothing,
    // the KeySym stays NoSymbol, and the event carries only its scancode and modifiers.
    XkbLookupKeySym(d.dpy, KeyCode(e.keycode), e.state, &consumed, &keysym);
    PmKeyEvent key = PmX11TranslateKey(keysym, e.state, e.keycode, up);
    if (up) {
        // Without detectable auto-repeat a repeat is a release and a press at the same time.
        if (XEventsQueued(d.dpy, QueuedAfterReading)) {
            XEvent next;
            // Peeking leaves the press queued. The keycode stays in keysDown, so that press is
            // then reported as a repeat.
            XPeekEvent(d.dpy, &next);
            if (next.type == KeyPress && next.xkey.keycode == e.keycode && next.xkey.time == e.time)
                return;
        }
        d.keysDown.erase(e.keycode);
    } else {
        // Insertion fails when the keycode is already held, which makes this press a repeat.
        key.repeat = !d.keysDown.insert(e.keycode).second;
    }
    PmInputKey(key);
}

void ReadKeyboardMap(X11Driver &d)
{
    // Set whatever the lookup finds, so that WaitInput's loop goes on to poll instead of coming
    // back here.
    d.keyboardMapRead = true;
    KeySym keysym = NoSymbol;
    unsigned int consumed = 0;
    int minKeycode = 0, maxKeycode = 0;
    XDisplayKeycodes(d.dpy, &minKeycode, &maxKeycode);
    // The result is unused: the lookup is made only so that Xlib fetches the map.
    XkbLookupKeySym(d.dpy, KeyCode(minKeycode), 0, &consumed, &keysym);
}

}  // namespace x11
