#include "framework/FieldInput.h"

#include "framework/ChooseDlg.h"
#include "framework/DataNames.h"
#include "framework/SamplingChoices.h"
#include "framework/DialogHelpers.h"
#include "framework/LangText.h"
#include "framework/PromptDlg.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Wnd.h"

BOOL TypeIntoField(CWnd* field, int message, int inputKind, int limit, CValueRange range)
{
    if (!field) return FALSE;
    field->SetFocus();
    return theApp.ShowSoftKeyboard(LoadLangMessage(message, g_UiState.m_strLangFile), inputKind, limit, range,
                                   g_UiState.m_rcKeyboard, TRUE) == 1;
}

void ShowSettingsMessage(int message)
{
    g_UiState.m_nPromptMode = 1;
    g_UiState.m_strPromptText = LoadLangMessage(message, g_UiState.m_strLangFile);
    CPromptDlg prompt;
    prompt.DoModal();
}

BOOL IsTapOn(const MSG* pMsg, CWnd* dialog, int id)
{
    if (pMsg->message != WM_LBUTTONDOWN) return FALSE;
    CWnd* control = dialog->GetDlgItem(id);
    return control && pMsg->hwnd == control->GetSafeHwnd();
}

void FillProjectBox(const CString& root, CComboBox* box, const CString& project, std::size_t fieldBytes)
{
    if (!box) return;
    FillSubfolderList(root, box);
    // A folder whose name could not be stored in the block, or that is no safe
    // name, is not offered: choosing it would address another folder.
    for (int i = box->GetCount() - 1; i >= 0; --i) {
        CString name;
        box->GetLBText(i, name);
        if (!IsStorableName(name, fieldBytes)) box->DeleteString(static_cast<UINT>(i));
    }
    int index = box->FindStringExact(-1, project);
    if (index < 0) index = box->AddString(project);
    box->SetCurSel(index);
}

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
