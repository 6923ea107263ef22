#include "platform/ui/UiGdiBridge.h"

#include <map>
#include <mutex>

#include "platform/gdi/DC.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Rgn.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/SliderCtrl.h"
#include "platform/ui/Static.h"
#include "platform/ui/TabCtrl.h"

namespace platform::ui
{

CDC* DcFromHandle(HDC hdc)
{
    return hdc ? CDC::FromHandle(hdc) : nullptr;
}

HDC DcHandleOf(CDC* dc)
{
    return dc ? dc->GetSafeHdc() : nullptr;
}

HFONT FontHandleOf(CFont* font)
{
    return font ? static_cast<HFONT>(font->GetSafeHandle()) : nullptr;
}

CFont* FontFromHandle(HFONT font)
{
    return font ? CFont::FromHandle(font) : nullptr;
}

HRGN RegionHandleOf(CRgn* rgn)
{
    return rgn ? static_cast<HRGN>(rgn->GetSafeHandle()) : nullptr;
}

HBRUSH SysColorBrush(int index)
{
    static std::mutex lock;
    static auto* brushes = new std::map<int, HBRUSH>;
    std::lock_guard<std::mutex> guard(lock);
    HBRUSH& b = (*brushes)[index];
    if (!b) b = CreateSolidBrush(GetSysColor(index));
    return b;
}

CWnd* MakeWrapper(const std::u16string& className)
{
    auto is = [&](const char16_t* name) {
        if (className.size() != std::char_traits<char16_t>::length(name)) return false;
        for (std::size_t i = 0; i < className.size(); ++i) {
            char16_t a = className[i], b = name[i];
            if (a >= 'A' && a <= 'Z') a = static_cast<char16_t>(a - 'A' + 'a');
            if (b >= 'A' && b <= 'Z') b = static_cast<char16_t>(b - 'A' + 'a');
            if (a != b) return false;
        }
        return true;
    };
    if (is(u"Button")) return new CButton;
    if (is(u"Edit")) return new CEdit;
    if (is(u"Static")) return new CStatic;
    if (is(u"ComboBox")) return new CComboBox;
    if (is(u"ListBox")) return new CListBox;
    if (is(u"msctls_progress32")) return new CProgressCtrl;
    if (is(u"msctls_trackbar32")) return new CSliderCtrl;
    if (is(u"SysTabControl32")) return new CTabCtrl;
    return new CWnd;
}

} // namespace platform::ui
