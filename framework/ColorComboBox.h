// CColorComboBox: a combo box whose edit part takes the UI state's text and
// background colours and dialog brush, and whose dropped list is black on
// white; every other part keeps what the default handling gives. The combo
// answers its parts' WM_CTLCOLOR itself, after the default handling (which asks
// the dialog), so the dialog's answer never overrides these colours.
//
// UI thread only.
#pragma once

#include "platform/ui/ComboBox.h"

class CDC;

class CColorComboBox : public CComboBox
{
    DECLARE_DYNAMIC(CColorComboBox)
public:
    CColorComboBox() = default;

    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

protected:
    DECLARE_MESSAGE_MAP()
};
