// Dialog data exchange as the original framework does it. Loading (FALSE) puts
// members into controls; saving (TRUE) reads and checks them. A text that does
// not parse, or a value out of its DDV range, shows the framework's message box,
// puts the focus on the control (an edit gets its text selected) and makes
// UpdateData return FALSE, so OnOK keeps the dialog open.
//
// A float's box shows it to 6 significant digits (a double's to 15): saving
// leaves the member as it is while the box still holds exactly the text the
// member shows, so a value nobody typed over keeps every digit it had.
//
// Numbers use the C locale: floats "%.*g" with 6 significant digits (doubles 15);
// parsing skips blanks, needs the whole text, and refuses a zero whose text does
// not start with '0' ("", ".", "-0", ".0" fail; "0.0" passes).
#pragma once

#include "platform/base/CString.h"
#include "platform/ui/UiTypes.h"

class CWnd;

class CDataExchange
{
public:
    struct Failure {
    };

    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND m_idLastControl = nullptr;
    BOOL m_bEditLastControl = FALSE;

    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC);
    // Focus back to the last control prepared, then abandons the exchange.
    [[noreturn]] void Fail();
};

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, short& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, long& value);
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value);
void DDX_Text(CDataExchange* pDX, int nIDC, float& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxFloat(CDataExchange* pDX, float const& value, float minVal, float maxVal);
void DDV_MinMaxDouble(CDataExchange* pDX, double const& value, double minVal, double maxVal);
void DDV_MaxChars(CDataExchange* pDX, CString const& value, int nChars);

namespace platform::ui
{
// The exchange's number rules, for the tests and the input dialogs.
CString FormatFloat(double value, int digits);

// How every number field reads a typed text (the data exchange, the input
// dialogs' checks and the soft keyboard's pad alike), so that no field takes
// what another refuses: the whole text as a number pad types it, ASCII digits
// with one '.' among them where `decimal` and one '-' in front where `sign`.
// "5.", ".5" and "-.5" are numbers, and so are "-0" and ".0"; the point and
// the sign alone (".", "-", "-.") read 0, as the C reading of them does.
// Blanks, '+', exponents, commas, letters, other scripts' digits and the empty
// text are no numbers: a PC keyboard types them, the pad's keys do not.
bool IsTypedNumber(const CString& text, bool sign, bool decimal);
// The value of such a text, zero unsigned; false for any other text and for
// digits past the double range (no value to store).
bool ReadTypedNumber(const CString& text, bool sign, bool decimal, double* value);

// The typed number of a float field: signed, decimal.
bool ParseFloat(const CString& text, double* value);
// The typed number of an integer field: no point, a sign where `allowSign`;
// false past the 64-bit range.
bool ParseInteger(const CString& text, long long* value, bool allowSign);
} // namespace platform::ui
