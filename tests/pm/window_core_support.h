// A PM session on the headless display with one standard frame whose client
// records the messages it gets and paints itself in one colour.
#ifndef TESTS_PM_WINDOW_CORE_SUPPORT_H
#define TESTS_PM_WINDOW_CORE_SUPPORT_H

#include "headless_display.h"
#include "pm.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

struct RecordedMessage {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
};

class WindowCoreTest : public ::testing::Test {
public:
    WindowCoreTest() : display(1024, 768) {}
    void SetUp() override;
    void TearDown() override;

    // Frame with title bar, system menu and icon around a client of cx x cy at the
    // desktop origin, shown and active.
    void CreateFrame(LONG cx, LONG cy, ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_ICON | FCF_TASKLIST);
    std::vector<ULONG> MessagesTo(HWND hwnd) const;
    int Count(ULONG msg) const;
    const RecordedMessage *Last(ULONG msg) const;
    RECTL DesktopRectOf(HWND hwnd) const;

    HeadlessDisplay display;
    HAB hab = 0;
    HMQ hmq = 0;
    HWND frame = 0;
    HWND client = 0;

public:
    // What the client does; set before the messages arrive.
    static uint32_t paintColour;
    static std::vector<RecordedMessage> messages;
    // Answer of the client to a message, when set; otherwise the default.
    static std::function<MRESULT(HWND, ULONG, MPARAM, MPARAM, bool *handled)> hook;
};

#endif
