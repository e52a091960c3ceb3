// The headless screen as tests drive it: a session on it pumps its messages
// until idle, and the layer is torn down with the display.
#ifndef TESTS_SUPPORT_HEADLESS_DISPLAY_H
#define TESTS_SUPPORT_HEADLESS_DISPLAY_H

#include "headless_screen.h"

class HeadlessDisplay : public HeadlessScreen {
public:
    using HeadlessScreen::HeadlessScreen;
    // Ends whatever session is still open on this display.
    ~HeadlessDisplay();

    // Dispatches messages (and paints) until the queue is empty and nothing is
    // invalid. Returns true when WM_QUIT was retrieved on the way.
    bool RunUntilIdle();
};

#endif
