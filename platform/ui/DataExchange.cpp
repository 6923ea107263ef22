#include "platform/ui/DataExchange.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <locale.h>

#include "platform/resources/ResourceModule.h"
#include "platform/ui/LayerTexts.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/Wnd.h"

namespace platform::ui
{
namespace
{

// Numbers are exchanged in the C locale whatever the process locale is: a host
// with a comma locale (QApplication takes the environment's) would otherwise show
// "123,457" and refuse "1.5". Switched for the calling thread only.
class CNumbers
{
public:
    CNumbers() : m_previous(uselocale(Locale())) {}
    ~CNumbers() { uselocale(m_previous); }
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    static locale_t Locale()
    {
        static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        return loc;
    }
    locale_t m_previous;
};

} // namespace

CString FormatFloat(double value, int digits)
{
    char buf[64];
    {
        CNumbers c;
        std::snprintf(buf, sizeof buf, "%.*g", digits, value);
    }
    return CString(buf);
}

namespace
{

std::string Narrow(const CString& text)
{
    std::string s;
    for (char16_t c : text.Str())
        s += (c < 128) ? static_cast<char>(c) : '\x7f';
    return s;
}

} // namespace

bool IsTypedNumber(const CString& text, bool sign, bool decimal)
{
    const std::u16string& s = text.Str();
    if (s.empty()) return false;
    std::size_t i = sign && s[0] == u'-' ? 1 : 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= u'0' && s[i] <= u'9') continue;
        if (!decimal || point || s[i] != u'.') return false;
        point = true;
    }
    return true;
}

bool ReadTypedNumber(const CString& text, bool sign, bool decimal, double* value)
{
    if (!IsTypedNumber(text, sign, decimal)) return false;
    // Only ASCII digits, one point and a leading minus are left: the C reading
    // of them is the whole text, and a sign or point alone reads 0.
    const std::string s = Narrow(text);
    double d = 0;
    {
        CNumbers c;
        d = std::strtod(s.c_str(), nullptr);
    }
    // More digits than a double holds: there is no value to store.
    if (!std::isfinite(d)) return false;
    // A zero typed with its sign ("-0", "-.0") is zero: a stored -0 would show as "-0".
    *value = d == 0.0 ? 0.0 : d;
    return true;
}

bool ParseFloat(const CString& text, double* value)
{
    return ReadTypedNumber(text, true, true, value);
}

bool ParseInteger(const CString& text, long long* value, bool allowSign)
{
    if (!IsTypedNumber(text, allowSign, false)) return false;
    const std::u16string& s = text.Str();
    const bool negative = s[0] == u'-';
    long long v = 0;
    for (std::size_t i = negative ? 1 : 0; i < s.size(); ++i) {
        if (v > (LLONG_MAX - 9) / 10) return false;
        v = v * 10 + (s[i] - u'0');
    }
    *value = negative ? -v : v;
    return true;
}

} // namespace platform::ui

using platform::ui::LayerText;

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
{
}

HWND CDataExchange::PrepareCtrl(int nIDC)
{
    HWND h = ::GetDlgItem(m_pDlgWnd->GetSafeHwnd(), nIDC);
    m_idLastControl = h;
    m_bEditLastControl = FALSE;
    return h;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    HWND h = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return h;
}

void CDataExchange::Fail()
{
    if (m_bSaveAndValidate && m_idLastControl) {
        ::SetFocus(m_idLastControl);
        if (m_bEditLastControl) ::SendMessage(m_idLastControl, EM_SETSEL, 0, -1);
    }
    throw Failure{};
}

namespace
{

CString ControlText(HWND h)
{
    int n = ::GetWindowTextLength(h);
    std::u16string buf(static_cast<std::size_t>(n) + 1, u'\0');
    int got = ::GetWindowText(h, buf.data(), n + 1);
    buf.resize(static_cast<std::size_t>(got));
    return CString(std::move(buf));
}

void ParseFailure(CDataExchange* pDX, UINT textId)
{
    ::MessageBox(nullptr, LayerText(textId), nullptr, MB_OK | MB_ICONEXCLAMATION);
    pDX->Fail();
}

template <class T> void IntegerText(CDataExchange* pDX, int nIDC, T& value, long long lo, long long hi, bool allowSign)
{
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        long long v = 0;
        if (!platform::ui::ParseInteger(ControlText(h), &v, allowSign) || v < lo || v > hi)
            ParseFailure(pDX, platform::ui::kTextParseInt);
        value = static_cast<T>(v);
    } else {
        CString s;
        if (allowSign)
            s.Format(u"%lld", static_cast<long long>(value));
        else
            s.Format(u"%llu", static_cast<unsigned long long>(value));
        ::SetWindowText(h, s);
    }
}

template <class T> void RealText(CDataExchange* pDX, int nIDC, T& value, int digits, double limit)
{
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        const CString text = ControlText(h);
        // The box shows the value to a few digits only: a text still as the
        // value shows it was not typed over, and the value keeps every digit
        // it had rather than the shown ones.
        if (text == platform::ui::FormatFloat(static_cast<double>(value), digits)) return;
        double d = 0;
        if (!platform::ui::ParseFloat(text, &d) || !(d >= -limit && d <= limit))
            ParseFailure(pDX, platform::ui::kTextParseReal);
        value = static_cast<T>(d);
    } else {
        ::SetWindowText(h, platform::ui::FormatFloat(static_cast<double>(value), digits));
    }
}

void RangeFailure(CDataExchange* pDX, UINT textId, const CString& lo, const CString& hi)
{
    if (!pDX->m_bSaveAndValidate) return;
    CString text = LayerText(textId);
    text.Replace(u"%1", lo);
    text.Replace(u"%2", hi);
    ::MessageBox(nullptr, text, nullptr, MB_OK | MB_ICONEXCLAMATION);
    pDX->Fail();
}

CString Number(long long v)
{
    CString s;
    s.Format(u"%lld", v);
    return s;
}

} // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = ControlText(h);
    else
        ::SetWindowText(h, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    IntegerText(pDX, nIDC, value, INT_MIN, INT_MAX, true);
}

void DDX_Text(CDataExchange* pDX, int nIDC, short& value)
{
    IntegerText(pDX, nIDC, value, SHRT_MIN, SHRT_MAX, true);
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    IntegerText(pDX, nIDC, value, 0, UINT_MAX, false);
}

void DDX_Text(CDataExchange* pDX, int nIDC, long& value)
{
    IntegerText(pDX, nIDC, value, INT_MIN, INT_MAX, true);
}

void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value)
{
    IntegerText(pDX, nIDC, value, 0, 255, false);
}

void DDX_Text(CDataExchange* pDX, int nIDC, float& value)
{
    RealText(pDX, nIDC, value, FLT_DIG, FLT_MAX);
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value)
{
    RealText(pDX, nIDC, value, DBL_DIG, DBL_MAX);
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessage(h, BM_GETCHECK, 0, 0));
    else
        ::SendMessage(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    // The group starts at nIDC and runs to the next WS_GROUP control.
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) value = -1;
    int index = 0;
    for (HWND c = h; c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        if (c != h && (::GetWindowLong(c, GWL_STYLE) & WS_GROUP)) break;
        if (::SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
            if (pDX->m_bSaveAndValidate) {
                if (::SendMessage(c, BM_GETCHECK, 0, 0)) value = index;
            } else {
                ::SendMessage(c, BM_SETCHECK, index == value, 0);
            }
            ++index;
        }
    }
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = ControlText(h);
    } else if (::SendMessage(h, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(value.GetString())) == CB_ERR) {
        ::SetWindowText(h, value);
    }
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessage(h, CB_GETCURSEL, 0, 0));
    else
        ::SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    if (rControl.m_hWnd) return; // subclassed once
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h || !rControl.SubclassWindow(h)) pDX->Fail();
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    if (value < minVal || value > maxVal)
        RangeFailure(pDX, platform::ui::kTextRangeInt, Number(minVal), Number(maxVal));
}

void DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal)
{
    if (value < minVal || value > maxVal)
        RangeFailure(pDX, platform::ui::kTextRangeInt, Number(minVal), Number(maxVal));
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal)
{
    if (value < minVal || value > maxVal)
        RangeFailure(pDX, platform::ui::kTextRangeInt, Number(minVal), Number(maxVal));
}

void DDV_MinMaxFloat(CDataExchange* pDX, float const& value, float minVal, float maxVal)
{
    if (value < minVal || value > maxVal)
        RangeFailure(pDX, platform::ui::kTextRangeReal, platform::ui::FormatFloat(minVal, FLT_DIG),
                     platform::ui::FormatFloat(maxVal, FLT_DIG));
}

void DDV_MinMaxDouble(CDataExchange* pDX, double const& value, double minVal, double maxVal)
{
    if (value < minVal || value > maxVal)
        RangeFailure(pDX, platform::ui::kTextRangeReal, platform::ui::FormatFloat(minVal, DBL_DIG),
                     platform::ui::FormatFloat(maxVal, DBL_DIG));
}

void DDV_MaxChars(CDataExchange* pDX, CString const& value, int nChars)
{
    if (pDX->m_bSaveAndValidate && value.GetLength() > nChars)
        RangeFailure(pDX, platform::ui::kTextMaxChars, Number(nChars), CString());
    else if (!pDX->m_bSaveAndValidate && pDX->m_idLastControl)
        ::SendMessage(pDX->m_idLastControl, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
}
