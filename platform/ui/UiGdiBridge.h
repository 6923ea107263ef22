// Handles <-> framework objects of the drawing layer, for the window classes.
#pragma once

#include <string>

#include "platform/ui/UiTypes.h"

class CDC;
class CFont;
class CRgn;
class CWnd;

namespace platform::ui
{

CDC* DcFromHandle(HDC hdc);
HDC DcHandleOf(CDC* dc);
HFONT FontHandleOf(CFont* font);
CFont* FontFromHandle(HFONT font);
HRGN RegionHandleOf(CRgn* rgn);
// One cached brush per system colour, never deleted.
HBRUSH SysColorBrush(int index);
// A fresh wrapper object of the class's own kind (CButton for "Button", ...).
CWnd* MakeWrapper(const std::u16string& className);

} // namespace platform::ui
