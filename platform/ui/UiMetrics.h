// Fixed metrics of the device's window frames, as the programs' layouts assume
// them (see platform/README.md, "ui"). The screen size comes from the bench
// settings ([screen] width, height; 640 x 480 by default).
#pragma once

#include <QSize>

#include "platform/base/Geometry.h"
#include "platform/base/Win32Types.h"

namespace platform::ui
{

constexpr int kBorderWidth = 1;     // WS_BORDER, WS_DLGFRAME, modal frames
constexpr int kClientEdgeWidth = 2; // WS_EX_CLIENTEDGE
constexpr int kStaticEdgeWidth = 1; // WS_EX_STATICEDGE
constexpr int kCaptionHeight = 24;  // WS_CAPTION, inside the top border
constexpr int kScrollBarWidth = 13; // WS_VSCROLL / WS_HSCROLL
constexpr int kDoubleTapMs = 500;
constexpr int kDoubleTapDistance = 2;

QSize ScreenSize();
// Where a top-level window asked for at `r` lies on a screen of `screen`: on each
// axis where it fits, moved inside it (a pop-up placed from its owner, or against
// a field near the edge, never leaves the screen); where it does not fit, as
// asked (the main dialog reaches a pixel past every edge to hide its border).
CRect KeptOnScreen(const CRect& r, QSize screen);
// The caption and message-box font: 16-pixel "宋体", made on first use.
HFONT CaptionFont();
// The font of windows that were given none (the device's system font).
HFONT DefaultGuiFont();

} // namespace platform::ui
