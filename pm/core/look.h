// Sizes and colours of the windows the layer draws.
#ifndef PM_LOOK_H
#define PM_LOOK_H

#include "pm_types.h"

#include <cstdint>

// Compile-time sizes in pixels and colours for drawing the layer's windows. Colours are
// 0x00RRGGBB, the format in which pixels are presented, so they can be written to a surface
// unconverted: 0x00407080 is red 0x40, green 0x70, blue 0x80.
constexpr LONG kTitleBarHeight = 22;
constexpr LONG kScrollBarSize = 16;
constexpr LONG kMenuItemHeight = 20;
constexpr LONG kMenuSeparatorHeight = 7;
constexpr LONG kThinBorder = 1;
constexpr LONG kDialogBorder = 3;
constexpr LONG kSizeBorder = 4;
constexpr LONG kFontPixels = 12;

constexpr uint32_t kDesktopColour = 0x00407080;
constexpr uint32_t kFaceColour = 0x00CCCCCC;        // frames, dialogs, buttons, menus
constexpr uint32_t kLightEdge = 0x00FFFFFF;
constexpr uint32_t kDarkEdge = 0x00808080;
constexpr uint32_t kBlackEdge = 0x00000000;
constexpr uint32_t kTextColour = 0x00000000;
constexpr uint32_t kDisabledText = 0x00808080;
constexpr uint32_t kActiveTitle = 0x00404080;
constexpr uint32_t kActiveTitleText = 0x00FFFFFF;
constexpr uint32_t kInactiveTitle = 0x00A0A0A0;
constexpr uint32_t kInactiveTitleText = 0x00303030;
// Equal to kActiveTitle but separate, so changing one leaves the other.
constexpr uint32_t kHighlight = 0x00404080;
constexpr uint32_t kHighlightText = 0x00FFFFFF;

#endif
