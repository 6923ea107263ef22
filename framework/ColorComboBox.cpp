/*
 * Colours the combo's own parts: the edit part gets the UI state's text and background colours and
 * its background brush. The dropped list gets black on white with the default brush, and every
 * other part gets the default answer unchanged.
 */
#include "framework/ColorComboBox.h"

#include "framework/UiState.h"
#include "platform/gdi/DC.h"

IMPLEMENT_DYNAMIC(CColorComboBox, CComboBox)

BEGIN_MESSAGE_MAP(CColorComboBox, CComboBox)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

HBRUSH CColorComboBox::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    HBRUSH brush = CComboBox::OnCtlColor(pDC, pWnd, nCtlColor);
    if (nCtlColor == CTLCOLOR_EDIT) {
        pDC->SetTextColor(g_UiState.m_crText);
        pDC->SetBkColor(g_UiState.m_crBack);
        return g_UiState.m_brBack;
    }
    if (nCtlColor == CTLCOLOR_LISTBOX) {
        pDC->SetTextColor(RGB(0, 0, 0));
        pDC->SetBkColor(RGB(255, 255, 255));
    }
    return brush;
}
