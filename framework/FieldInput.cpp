#include "framework/FieldInput.h"

#include <algorithm>
#include <cfloat>
#include <climits>

#include "framework/ChooseDlg.h"
#include "framework/DataNames.h"
#include "framework/DialogHelpers.h"
#include "framework/FileHelpers.h"
#include "framework/LangText.h"
#include "framework/PromptDlg.h"
#include "framework/SamplingChoices.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "keyboard/KeyboardParam.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/Wnd.h"

void CTouchedFields::NoteTouched(int id)
{
    if (!Touched(id)) m_touched.push_back(id);
}

void CTouchedFields::ForgetTouched(int id)
{
    m_touched.erase(std::remove(m_touched.begin(), m_touched.end(), id), m_touched.end());
}

bool CTouchedFields::Touched(int id) const
{
    return std::find(m_touched.begin(), m_touched.end(), id) != m_touched.end();
}

void CTouchedFields::NoteTypedChange(WPARAM wParam, LPARAM lParam)
{
    // The edit's modified flag is set by keys only; the program's texts clear it.
    const HWND control = reinterpret_cast<HWND>(lParam);
    if (HIWORD(wParam) == EN_CHANGE && control && ::SendMessage(control, EM_GETMODIFY, 0, 0))
        NoteTouched(LOWORD(wParam));
}

namespace
{

// The field noted by the screen that holds it, when that screen keeps notes.
void NoteTouchedField(CWnd* field)
{
    if (auto* screen = dynamic_cast<CTouchedFields*>(field->GetParent())) screen->NoteTouched(field->GetDlgCtrlID());
}

} // namespace

void DDX_TouchedFloat(CDataExchange* pDX, int nIDC, float& value, bool touched, CValueRange range)
{
    if (!pDX->m_bSaveAndValidate) {
        DDX_Text(pDX, nIDC, value);
        return;
    }
    if (!touched) return;
    // The exchange itself would keep the member for a text that is the
    // member's own shown form, which a value typed as it shows also is.
    CString text;
    DDX_Text(pDX, nIDC, text);
    double number = 0.0;
    if (platform::ui::ParseFloat(text, &number) && number >= -FLT_MAX && number <= FLT_MAX) {
        value = static_cast<float>(number);
        DDV_MinMaxFloat(pDX, value, range.m_min.fValue, range.m_max.fValue);
        return;
    }
    // No number: the exchange says so and stops.
    DDX_Text(pDX, nIDC, value);
}

const NumberPad* PadOf(const std::vector<NumberPad>& pads, int id)
{
    for (const NumberPad& pad : pads)
        if (pad.id == id) return &pad;
    return nullptr;
}

namespace
{

bool IsIntegerPad(const NumberPad& pad)
{
    return pad.kind == INPUT_SIGNED_INTEGER || pad.kind == INPUT_UNSIGNED_INTEGER;
}

// A touched integer field: its text as the pad types it, within its range.
int ReadIntegerPad(CDataExchange* pDX, const NumberPad& pad)
{
    int number = 0;
    if (pad.kind == INPUT_UNSIGNED_INTEGER) {
        // No sign: the unsigned exchange refuses one.
        UINT digits = 0;
        DDX_Text(pDX, pad.id, digits);
        DDV_MinMaxUInt(pDX, digits, 0, INT_MAX);
        number = static_cast<int>(digits);
    } else {
        DDX_Text(pDX, pad.id, number);
    }
    DDV_MinMaxInt(pDX, number, pad.range.m_min.nValue, pad.range.m_max.nValue);
    return number;
}

} // namespace

void DDX_PadNumber(CDataExchange* pDX, const NumberPad& pad, float& value, bool touched)
{
    if (!IsIntegerPad(pad)) {
        DDX_TouchedFloat(pDX, pad.id, value, touched, pad.range);
        return;
    }
    if (!pDX->m_bSaveAndValidate) {
        DDX_Text(pDX, pad.id, value);
        return;
    }
    if (touched) value = static_cast<float>(ReadIntegerPad(pDX, pad));
}

void DDX_PadNumber(CDataExchange* pDX, const NumberPad& pad, short& value, bool touched)
{
    if (!pDX->m_bSaveAndValidate || !touched) {
        DDX_Text(pDX, pad.id, value);
        return;
    }
    if (IsIntegerPad(pad)) {
        const int number = ReadIntegerPad(pDX, pad);
        // Within the field's own type too.
        DDV_MinMaxInt(pDX, number, SHRT_MIN, SHRT_MAX);
        value = static_cast<short>(number);
        return;
    }
    DDX_Text(pDX, pad.id, value);
}

BOOL TypeIntoField(CWnd* field, int message, int inputKind, int limit, CValueRange range)
{
    if (!field) return FALSE;
    field->SetFocus();
    const BOOL typed = theApp.ShowSoftKeyboard(LoadLangMessage(message, g_UiState.m_strLangFile), inputKind, limit,
                                               range, g_UiState.m_rcKeyboard, TRUE) == 1;
    if (typed) NoteTouchedField(field);
    return typed;
}

void PlaceOkCancel(CWnd* dialog)
{
    const int w = g_UiState.m_nScreenWidth;
    const int h = g_UiState.m_nScreenHeight;
    if (CWnd* ok = dialog->GetDlgItem(IDOK)) ok->MoveWindow(w * 7 / 25, h * 9 / 10, w / 5, h / 10);
    if (CWnd* cancel = dialog->GetDlgItem(IDCANCEL)) cancel->MoveWindow(w * 13 / 25, h * 9 / 10, w / 5, h / 10);
}

void LayoutSettingsDialog(CWnd* dialog)
{
    const int w = g_UiState.m_nScreenWidth;
    const int h = g_UiState.m_nScreenHeight;
    if (CWnd* tab = dialog->GetDlgItem(1001)) tab->MoveWindow(0, 0, w, 9 * h / 10 - 3, TRUE);
    PlaceOkCancel(dialog);
    if (CWnd* advanced = dialog->GetDlgItem(1024))
        advanced->MoveWindow(20 * w / 25, 9 * h / 10, 2 * w / 10, h / 10, TRUE);
}

void ShowSettingsMessage(int message)
{
    g_UiState.m_nPromptMode = 1;
    g_UiState.m_strPromptText = LoadLangMessage(message, g_UiState.m_strLangFile);
    // A language file written by an earlier version lacks the newer messages.
    if (g_UiState.m_strPromptText.IsEmpty())
        g_UiState.m_strPromptText = LoadBuiltInLangMessage(message, g_UiState.m_strLangFile);
    CPromptDlg prompt;
    prompt.DoModal();
}

BOOL StorableNameOrWhy(const CString& name, std::size_t fieldBytes, bool project)
{
    int message = 0;
    switch (CheckStorableName(name, fieldBytes)) {
    case NameFault::None:
        return TRUE;
    case NameFault::Empty:
        message = project ? 109 : 112;
        break;
    case NameFault::Character:
        message = 115;
        break;
    case NameFault::Unstorable:
        message = 116;
        break;
    case NameFault::Ends:
        message = 117;
        break;
    case NameFault::Reserved:
        message = 118;
        break;
    case NameFault::TooLong:
        message = 119;
        break;
    }
    ShowSettingsMessage(message);
    return FALSE;
}

CString FieldText(const CWnd& field)
{
    CString text;
    if (field.GetSafeHwnd()) field.GetWindowText(text);
    return text;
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
        NoteTouchedField(field);
        picked = TRUE;
    }
    field->SetFocus();
    return picked;
}

BOOL ComponentFileExists(const CString& folder, const CString& component, LPCTSTR extension, BOOL bShow)
{
    CString path;
    if (!JoinDataFilePath(folder, component, extension, path) || !PathExists(path)) return FALSE;
    if (bShow) ShowSettingsMessage(111);
    return TRUE;
}

BOOL AskNewProject(CComboBox* box, const CString& root, std::size_t fieldBytes)
{
    if (!box) return FALSE;
    CString old;
    box->GetWindowText(old);
    box->EnableWindow(TRUE);
    for (;;) {
        if (!TypeIntoField(box, 101, 0, static_cast<int>(fieldBytes) - 1, CValueRange())) {
            // Cancelled, perhaps after a refused name: the old name stays.
            box->SetWindowText(old);
            return FALSE;
        }
        CString name, folder;
        box->GetWindowText(name);
        if (!StorableNameOrWhy(name, fieldBytes, true)) continue;
        if (JoinDataPath(root, name, folder) && !PathExists(folder)) return TRUE;
        ShowSettingsMessage(110);
    }
}

BOOL AskNewComponent(CWnd* field, CString& name, std::size_t fieldBytes,
                     const std::function<BOOL(const CString&)>& exists)
{
    if (!field) return FALSE;
    CString old;
    field->GetWindowText(old);
    for (;;) {
        field->EnableWindow(TRUE);
        const BOOL typed = TypeIntoField(field, 102, 0, static_cast<int>(fieldBytes) - 1, CValueRange());
        field->GetWindowText(name);
        field->EnableWindow(FALSE);
        if (!typed) {
            // Cancelled, perhaps after a refused name: the old name stays.
            field->SetWindowText(old);
            name = old;
            return FALSE;
        }
        if (!StorableNameOrWhy(name, fieldBytes, false)) continue;
        if (!exists(name)) return TRUE;
    }
}
