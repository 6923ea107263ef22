// A dialog template as authored: positions and sizes in dialog units, the font
// the units are measured in, and the controls in template order (which is the
// creation order and so the order of the child walk).
#pragma once

#include <vector>

#include "platform/base/CString.h"

namespace platform::res
{

struct DialogItem {
    WORD id = 0;
    CString className; // "Button", "Edit", "Static", "ComboBox", ... or a registered class
    CString text;
    DWORD style = 0; // WS_CHILD is implied
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0; // dialog units
    std::vector<CString> initStrings;   // dialog-init data: a combo's or list's first items
};

struct DialogTemplate {
    WORD id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0; // dialog units
    CString caption;
    WORD pointSize = 0; // DS_SETFONT: the font the units are measured in
    CString faceName;
    WORD weight = 400;
    std::vector<DialogItem> items;

    const DialogItem* FindItem(WORD itemId) const
    {
        for (const auto& item : items)
            if (item.id == itemId) return &item;
        return nullptr;
    }
};

} // namespace platform::res
