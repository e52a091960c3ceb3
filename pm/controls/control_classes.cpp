// The controls' preregistered classes. The layer links this part whole, so
// these records are there although nothing refers to them.
#include "controls.h"
#include "window.h"

namespace {

const SystemClassRegistration frame(WC_FRAME, FrameWindowProc, CS_FRAME | CS_CLIPCHILDREN, FrameCloseRequest);
const SystemClassRegistration button(WC_BUTTON, ButtonWindowProc, 0);
const SystemClassRegistration menu(WC_MENU, MenuWindowProc, CS_SAVEBITS, MenuCloseRequest);
const SystemClassRegistration staticText(WC_STATIC, StaticWindowProc, 0);
const SystemClassRegistration scrollBar(WC_SCROLLBAR, ScrollBarWindowProc, CS_SIZEREDRAW);
const SystemClassRegistration titleBar(WC_TITLEBAR, TitleBarWindowProc, CS_SIZEREDRAW);

}  // namespace
