// The headless display driver: a virtual screen in memory. Constructing one
// installs it as the driver for the next WinInitialize. Input is delivered at
// once, as a display would deliver it; the program's message loop then handles it.
#ifndef PM_DRIVERS_HEADLESS_SCREEN_H
#define PM_DRIVERS_HEADLESS_SCREEN_H

#include "drag_offer.h"
#include "pm.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class HeadlessScreen {
public:
    explicit HeadlessScreen(LONG cx = 1024, LONG cy = 768);
    ~HeadlessScreen();
    HeadlessScreen(const HeadlessScreen &) = delete;
    HeadlessScreen &operator=(const HeadlessScreen &) = delete;

    // The driver table every headless screen installs.
    static const DisplayDriver *Driver();

    LONG Width() const;
    LONG Height() const;

    // Called whenever the program waits for input and none is pending (for a
    // program that runs its own message loop). The handler injects input and
    // returns true, or returns false to end the input, which ends the loop.
    void SetIdleHandler(std::function<bool()> handler);

    // Keyboard: a virtual key (VK_...) or a character, with KC_SHIFT, KC_CTRL,
    // KC_ALT modifiers.
    void PressKey(USHORT vk, USHORT modifiers = 0, ULONG character = 0, bool repeat = false);
    void ReleaseKey(USHORT vk, USHORT modifiers = 0, ULONG character = 0);
    void TypeKey(USHORT vk, USHORT modifiers = 0, ULONG character = 0);
    void TypeCharacter(ULONG character, USHORT modifiers = 0);

    // Pointer at desktop coordinates (origin lower-left).
    void MovePointer(LONG x, LONG y);
    void PressButton(LONG x, LONG y, int button = 1);
    void ReleaseButton(LONG x, LONG y, int button = 1);
    void Click(LONG x, LONG y, int button = 1);

    void RequestClose(HWND frame);
    void Expose(HWND topLevel, const RECTL &rect);
    // Another program's window takes the keyboard, as when the user clicks it.
    void FocusElsewhere();
    // Moves a top-level window as a user or window manager would.
    void MoveWindowByUser(HWND topLevel, LONG x, LONG y);
    // The desktop's size from now on, as when a panel appears; the layer sees
    // it the next time it asks.
    void SetScreenSize(LONG cx, LONG cy);
    // The screen's whole scale factor (2 for one of 192 dots an inch), which
    // the layer reads when WinInitialize opens the display; 1 until set.
    void SetScale(LONG scale);
    // The display goes away, as an X server that ends: input ends at once.
    void LoseDisplay();

    // Drag and drop of files. Paths are split at the last '/' into container
    // and source names. Items without DRM_OS2FILE are made with the given
    // rendering-mechanism string. DragOver starts the drag when none is active.
    using OfferedItem = PmOfferedItem;
    MRESULT DragOver(const std::vector<OfferedItem> &items, USHORT operation, LONG x, LONG y);
    MRESULT DragOverFiles(const std::vector<std::string> &paths, USHORT operation, LONG x, LONG y);
    void DragLeave();
    MRESULT Drop(LONG x, LONG y);

    // What the screen shows, composed from the presented pixels of the visible
    // top-level windows, back to front; 0x00RRGGBB.
    uint32_t ScreenPixel(LONG x, LONG y) const;
    bool SavePng(const std::string &path) const;

    // Top-level windows as the display knows them.
    std::vector<HWND> TopLevelWindows() const;   // back to front
    bool IsShown(HWND topLevel) const;
    RECTL WindowRect(HWND topLevel) const;        // desktop coordinates
    std::string WindowTitle(HWND topLevel) const;
    HWND ActiveWindow() const;
    int PresentCount() const;

    struct Impl;

private:
    Impl *impl_;
};

#endif
