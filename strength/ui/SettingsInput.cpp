#include "strength/ui/SettingsInput.h"

#include "framework/ChooseDlg.h"
#include "framework/LangText.h"
#include "framework/UiState.h"
#include "platform/ui/Wnd.h"
#include "strength/ui/ChoiceTables.h"

BOOL PickFromTable(CWnd* field, const CString* table, int rows, int columns, int placement, int& chosen,
                   int buttonWidth)
{
    if (!field) return FALSE;
    CString text;
    field->GetWindowText(text);
    g_UiState.m_nChooseCount = static_cast<SHORT>(rows);
    g_UiState.m_nChooseColumns = static_cast<SHORT>(columns);
    g_UiState.m_nChoosePlace = static_cast<SHORT>(placement);
    g_UiState.m_nChooseIndex = static_cast<SHORT>(FindTextIndex(text, table, rows));
    g_UiState.m_pChooseItems = table;
    field->GetWindowRect(&g_UiState.m_rcChoose);
    CChooseDlg picker;
    if (buttonWidth > 0) picker.m_nButtonWidth = buttonWidth;
    BOOL picked = FALSE;
    if (picker.DoModal() == IDOK && g_UiState.m_nChooseIndex >= 0 && g_UiState.m_nChooseIndex < rows) {
        chosen = g_UiState.m_nChooseIndex;
        field->SetWindowText(table[chosen]);
        picked = TRUE;
    }
    field->SetFocus();
    return picked;
}

