#include "keyboard/KeyboardDlg.h"

#include <algorithm>

#include "keyboard/KeyLayout.h"
#include "keyboard/KeyboardResource.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/WindowApi.h"

namespace
{

// A key of the input queue: down, then up. What it types is decided when the
// target's loop translates it, by the shift state at that point of the queue.
void TypeKey(BYTE vk)
{
    keybd_event(vk, 0, 0, 0);
    keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
}

// A shift key-down stays in force for the following keys until its key-up.
void SendShift(bool down)
{
    keybd_event(VK_SHIFT, 0, down ? 0 : KEYEVENTF_KEYUP, 0);
}

bool IsDecimalKind(int kind)
{
    return kind == INPUT_SIGNED_DECIMAL || kind == INPUT_UNSIGNED_DECIMAL;
}

bool IsKeyId(UINT id)
{
    return (id >= IDC_KEY_A && id <= IDC_KEY_PINYIN) || id == IDC_KEY_MINUS ||
           (id >= IDC_KEY_BACK && id <= IDC_KEY_CANCEL) || (id >= IDC_COMPOSITION && id <= IDC_CANDIDATE_6);
}

} // namespace

IMPLEMENT_DYNAMIC(CKeyboardDlg, CDialog)

BEGIN_MESSAGE_MAP(CKeyboardDlg, CDialog)
ON_WM_CTLCOLOR()
ON_WM_TIMER()
END_MESSAGE_MAP()

CKeyboardDlg::CKeyboardDlg(const CMapStringToString* pPinyin) : m_pPinyin(pPinyin)
{
    m_nIDTemplate = IDD;
}

BOOL CKeyboardDlg::CreateKeyboard(CWnd* pOwner)
{
    return CDialog::Create(IDD, pOwner);
}

// ---- Opening and showing ------------------------------------------------------------------

BOOL CKeyboardDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    GetDlgItem(IDC_PAGE_PREV)->EnableWindow(FALSE);
    GetDlgItem(IDC_PAGE_NEXT)->EnableWindow(FALSE);
    SendShift(false);
    if (m_pParam && m_pParam->nLanguage == 1) ApplyEnglish();
    // The keys never keep the focus: it belongs to the target.
    return FALSE;
}

void CKeyboardDlg::BeginInput(KeyboardParam* pParam, int nInputKind, const CRect& rcWindow, HWND hTarget, HWND hNotify)
{
    m_pParam = pParam;
    m_nInputKind = nInputKind;
    m_rcWindow = rcWindow;
    m_hTarget = hTarget;
    m_hNotify = hNotify;
}

void CKeyboardDlg::Present()
{
    ApplyFont();
    SetWindowPos(&CWnd::wndTopMost, m_rcWindow.left, m_rcWindow.top, m_rcWindow.Width(), m_rcWindow.Height(),
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    if (m_nInputKind == INPUT_TEXT)
        LayoutFull();
    else
        LayoutNumeric();
}

void CKeyboardDlg::SetEnglishCaptions()
{
    SetDlgItemText(IDC_KEY_BACK, u"BS");
    SetDlgItemText(IDC_KEY_OK, u"OK");
    SetDlgItemText(IDC_KEY_CANCEL, u"Cancel");
}

void CKeyboardDlg::ApplyEnglish()
{
    GetDlgItem(IDC_KEY_PINYIN)->ShowWindow(SW_HIDE);
    CWnd* space = GetDlgItem(IDC_KEY_SPACE);
    CRect rc;
    space->GetWindowRect(&rc);
    ScreenToClient(&rc);
    space->MoveWindow(0, rc.top, rc.right, rc.Height());
}

void CKeyboardDlg::ApplyFont()
{
    if (!m_pParam || !m_pParam->pFont) return;
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
        child->SetFont(m_pParam->pFont, TRUE);
}

void CKeyboardDlg::PlaceKeys(const std::vector<KeyPlace>& keys, bool (*shown)(UINT))
{
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
        if (!shown(static_cast<UINT>(child->GetDlgCtrlID()))) child->ShowWindow(SW_HIDE);
    for (const KeyPlace& k : keys) {
        CWnd* key = GetDlgItem(static_cast<int>(k.nID));
        if (!key) continue;
        // The candidate bar lies above the digit row it covers.
        const CWnd* after = IsCandidateBarKey(k.nID) ? &CWnd::wndTop : nullptr;
        key->SetWindowPos(after, k.x, k.y, k.cx, k.cy, SWP_NOACTIVATE | (after ? 0 : SWP_NOZORDER));
        if (shown(k.nID)) key->ShowWindow(SW_SHOW);
    }
}

void CKeyboardDlg::LayoutFull()
{
    CRect rc;
    GetClientRect(&rc);
    PlaceKeys(FullKeyboardLayout(rc.Width(), rc.Height()), &IsFullKeyboardKey);
    GetDlgItem(IDC_KEY_POINT)->EnableWindow(!IsPinyinMode());
    // A keyboard left in pinyin mode by the last input shows its candidate bar again.
    if (IsPinyinMode()) SetPinyinMode(true);
}

void CKeyboardDlg::LayoutNumeric()
{
    CRect rc;
    GetClientRect(&rc);
    PlaceKeys(NumericKeypadLayout(rc.Width(), rc.Height()), &IsNumericKeypadKey);
    GetDlgItem(IDC_KEY_POINT)
        ->EnableWindow(m_nInputKind != INPUT_SIGNED_INTEGER && m_nInputKind != INPUT_UNSIGNED_INTEGER);
    GetDlgItem(IDC_KEY_MINUS)
        ->EnableWindow(m_nInputKind != INPUT_UNSIGNED_DECIMAL && m_nInputKind != INPUT_UNSIGNED_INTEGER);
}

// ---- Colours ------------------------------------------------------------------------------

HBRUSH CKeyboardDlg::ParamCtlColor(const KeyboardParam* pParam, CDC* pDC, UINT nCtlColor)
{
    pDC->SetTextColor(pParam->crText);
    if (nCtlColor == CTLCOLOR_EDIT || nCtlColor == CTLCOLOR_STATIC || nCtlColor == CTLCOLOR_LISTBOX ||
        nCtlColor == CTLCOLOR_MSGBOX)
        pDC->SetBkColor(pParam->crBack);
    return nCtlColor == CTLCOLOR_BTN ? pParam->hbrButton : pParam->hbrDialog;
}

HBRUSH CKeyboardDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    if (!m_pParam) return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    return ParamCtlColor(m_pParam, pDC, nCtlColor);
}

// ---- The target ---------------------------------------------------------------------------

CWnd* CKeyboardDlg::Target() const
{
    return m_hTarget && ::IsWindow(m_hTarget) ? CWnd::FromHandle(m_hTarget) : nullptr;
}

CString CKeyboardDlg::TargetText() const
{
    CString text;
    if (CWnd* target = Target()) target->GetWindowText(text);
    return text;
}

int CKeyboardDlg::Limit() const
{
    return m_pParam ? m_pParam->nLimit : 0;
}

void CKeyboardDlg::RemoveTargetSelection()
{
    CWnd* target = Target();
    if (!target) return;
    DWORD start = 0;
    DWORD end = 0;
    target->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (start >= end) return;
    CString text = TargetText();
    text.Delete(static_cast<int>(start), static_cast<int>(end - start));
    target->SetWindowText(text);
    target->SendMessage(EM_SETSEL, start, static_cast<LPARAM>(start));
}

void CKeyboardDlg::InsertText(const CString& insert)
{
    CWnd* target = Target();
    if (!target) return;
    DWORD start = 0;
    DWORD end = 0;
    target->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    CString text = TargetText();
    start = std::min<DWORD>(start, static_cast<DWORD>(text.GetLength()));
    end = std::clamp<DWORD>(end, start, static_cast<DWORD>(text.GetLength()));
    text.Delete(static_cast<int>(start), static_cast<int>(end - start));
    text.Insert(static_cast<int>(start), insert);
    target->SetWindowText(text);
    const DWORD caret = start + static_cast<DWORD>(insert.GetLength());
    target->SendMessage(EM_SETSEL, caret, static_cast<LPARAM>(caret));
    target->SendMessage(EM_SCROLLCARET);
}

void CKeyboardDlg::MakeRoomForDigit(int nLimit)
{
    if (m_nInputKind <= 0 || nLimit < 0) return;
    if (TargetText().GetLength() >= nLimit) TypeKey(VK_BACK);
}

// ---- Keys ---------------------------------------------------------------------------------

BOOL CKeyboardDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (!lParam || HIWORD(wParam) != BN_CLICKED || !IsKeyId(id)) return CDialog::OnCommand(wParam, lParam);
    PressKey(id);
    return TRUE;
}

void CKeyboardDlg::PressKey(UINT id)
{
    // The tapped key never keeps the keys: they go to the target, or with none
    // (a dialog that opened the keyboard for a field it then left disabled) back
    // to the window the keyboard works for, where Esc and Enter are its own;
    // on the key the next Esc hid the keyboard and left that window open.
    if (CWnd* target = Target())
        target->SetFocus();
    else if (m_hNotify && ::IsWindow(m_hNotify) && ::GetFocus() && ::GetParent(::GetFocus()) == m_hWnd)
        ::SetFocus(m_hNotify);
    if (id != IDC_KEY_OK) RemoveTargetSelection();

    if (id >= IDC_KEY_A && id <= IDC_KEY_Z) {
        PressLetter(id);
    } else if (id == IDC_KEY_0 || (id >= IDC_KEY_1 && id <= IDC_KEY_9)) {
        PressDigit(id);
    } else if (id >= IDC_CANDIDATE_1 && id <= IDC_CANDIDATE_6) {
        CString candidate;
        GetDlgItemText(static_cast<int>(id), candidate);
        if (!candidate.IsEmpty()) {
            InsertText(candidate);
            ClearCandidates();
        }
    } else {
        switch (id) {
        case IDC_KEY_POINT:
            PressPoint();
            break;
        case IDC_KEY_SPACE:
            PressSpace();
            break;
        case IDC_KEY_SHIFT:
            SendShift(IsShiftOn());
            SetShiftCaptions(IsShiftOn());
            break;
        case IDC_KEY_PINYIN:
            SendShift(false);
            if (IsDlgButtonChecked(IDC_KEY_PINYIN)) {
                SetPinyinMode(true);
            } else {
                SetPinyinMode(false);
                ClearCandidates();
            }
            break;
        case IDC_KEY_MINUS:
            PressMinus();
            break;
        case IDC_KEY_BACK:
            PressBack();
            break;
        case IDC_KEY_OK:
            ::PostMessage(m_hNotify, WM_KEYBOARD_DONE, KEYBOARD_DONE_OK, 0);
            break;
        case IDC_KEY_CANCEL:
            ::PostMessage(m_hNotify, WM_KEYBOARD_DONE, KEYBOARD_DONE_CANCEL, 0);
            break;
        case IDC_PAGE_NEXT:
            ++m_nPage;
            ShowCandidatePage();
            break;
        case IDC_PAGE_PREV:
            if (m_nPage > 0) --m_nPage;
            ShowCandidatePage();
            break;
        default:
            break;
        }
    }
}

void CKeyboardDlg::PressLetter(UINT id)
{
    const int letter = static_cast<int>(id - IDC_KEY_A);
    if (IsPinyinMode()) {
        CString composition;
        GetDlgItemText(IDC_COMPOSITION, composition);
        composition += static_cast<char16_t>(u'a' + letter);
        SetDlgItemText(IDC_COMPOSITION, composition);
        UpdateCandidates();
        return;
    }
    TypeKey(static_cast<BYTE>('A' + letter));
    EndOneShotShift();
}

void CKeyboardDlg::PressDigit(UINT id)
{
    const int digit = id == IDC_KEY_0 ? 0 : static_cast<int>(id - IDC_KEY_1) + 1;
    if (IsShiftOn() && digit == 8) {
        SendShift(true);
        TypeKey(VK_OEM_MINUS);
        SendShift(false);
    } else if (IsShiftOn() && digit == 9) {
        TypeKey(VK_SUBTRACT);
    } else if (IsShiftOn() && digit == 0) {
        TypeKey(VK_ADD);
    } else {
        if (m_nInputKind >= INPUT_SIGNED_DECIMAL && m_nInputKind <= INPUT_UNSIGNED_INTEGER)
            MakeRoomForDigit(DigitRoomLimit(m_nInputKind, Limit(), TargetText()));
        TypeKey(static_cast<BYTE>('0' + digit));
    }
    if (!IsPinyinMode()) EndOneShotShift();
}

void CKeyboardDlg::EndOneShotShift()
{
    if (m_nCapsLock) return;
    SendShift(false);
    CheckDlgButton(IDC_KEY_SHIFT, BST_UNCHECKED);
    SetShiftCaptions(false);
}

void CKeyboardDlg::PressPoint()
{
    if (IsDecimalKind(m_nInputKind) && TargetText().Find(u'.') >= 0) return;
    MakeRoomForDigit(15);
    const bool shift = IsShiftOn();
    if (shift) SendShift(false);
    TypeKey(VK_OEM_PERIOD);
    if (shift && m_nCapsLock) SendShift(true);
}

void CKeyboardDlg::PressSpace()
{
    CWnd* first = GetDlgItem(IDC_CANDIDATE_1);
    if (first && first->IsWindowVisible() && first->GetWindowTextLength() > 0) {
        // As if the first candidate were tapped: its press and release.
        first->PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
        first->PostMessage(WM_LBUTTONUP, 0, 0);
        return;
    }
    TypeKey(VK_SPACE);
}

void CKeyboardDlg::PressMinus()
{
    if (m_nInputKind != INPUT_SIGNED_DECIMAL && m_nInputKind != INPUT_SIGNED_INTEGER) {
        TypeKey(VK_OEM_MINUS);
        return;
    }
    CString text = TargetText();
    if (text.Find(u'-') >= 0) return;
    CWnd* target = Target();
    DWORD caret = 0;
    if (target) target->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&caret), 0);
    if (caret == 0) {
        TypeKey(VK_OEM_MINUS);
        return;
    }
    MakeRoomForDigit(m_nInputKind == INPUT_SIGNED_DECIMAL ? 15 : 18);
    // The sign goes in front wherever the caret is; the caret stays after the
    // same character.
    target->SetWindowText(CString(u"-") + text);
    target->SendMessage(EM_SETSEL, caret + 1, static_cast<LPARAM>(caret + 1));
}

void CKeyboardDlg::PressBack()
{
    CWnd* composition = GetDlgItem(IDC_COMPOSITION);
    CString letters;
    composition->GetWindowText(letters);
    if (composition->IsWindowVisible() && !letters.IsEmpty()) {
        composition->SetWindowText(letters.Left(letters.GetLength() - 1));
        UpdateCandidates();
        return;
    }
    TypeKey(VK_BACK);
}

// ---- Shift and pinyin ---------------------------------------------------------------------

bool CKeyboardDlg::IsShiftOn() const
{
    return IsDlgButtonChecked(IDC_KEY_SHIFT) == BST_CHECKED;
}

bool CKeyboardDlg::IsPinyinMode() const
{
    return IsDlgButtonChecked(IDC_KEY_PINYIN) == BST_CHECKED;
}

void CKeyboardDlg::SetShiftCaptions(bool bShift)
{
    for (UINT id = IDC_KEY_A; id <= IDC_KEY_9; ++id)
        SetDlgItemText(static_cast<int>(id), KeyCaption(id, bShift));
}

void CKeyboardDlg::SetPinyinMode(bool bOn)
{
    for (UINT id = IDC_COMPOSITION; id <= IDC_CANDIDATE_6; ++id)
        GetDlgItem(static_cast<int>(id))->ShowWindow(bOn ? SW_SHOW : SW_HIDE);
    CheckDlgButton(IDC_KEY_SHIFT, BST_UNCHECKED);
    GetDlgItem(IDC_KEY_SHIFT)->EnableWindow(!bOn);
    GetDlgItem(IDC_KEY_POINT)->EnableWindow(!bOn);
    SetDlgItemText(IDC_KEY_PINYIN, bOn ? u"Eng" : u"拼");
    SetShiftCaptions(bOn);
}

// ---- Candidates ---------------------------------------------------------------------------

void CKeyboardDlg::UpdateCandidates()
{
    CString composition;
    GetDlgItemText(IDC_COMPOSITION, composition);
    if (composition.IsEmpty()) {
        ClearCandidates();
        return;
    }
    CString found;
    if (m_pPinyin && m_pPinyin->Lookup(composition, found)) {
        m_strCandidates = found;
        m_nPage = 0;
        ShowCandidatePage();
        return;
    }
    // An unknown pinyin keeps its letters: the next one may make it known.
    m_strCandidates.Empty();
    m_nPage = 0;
    ShowCandidatePage();
}

void CKeyboardDlg::ShowCandidatePage()
{
    const int count = m_strCandidates.GetLength();
    const int first = CANDIDATES_PER_PAGE * std::max(m_nPage, 0);
    for (int k = 0; k < CANDIDATES_PER_PAGE; ++k) {
        const int index = first + k;
        SetDlgItemText(IDC_CANDIDATE_1 + k, index < count ? CString(m_strCandidates[index]) : CString());
    }
    GetDlgItem(IDC_PAGE_PREV)->EnableWindow(m_nPage != 0);
    GetDlgItem(IDC_PAGE_NEXT)->EnableWindow(count - first >= CANDIDATES_PER_PAGE);
}

void CKeyboardDlg::ClearCandidates()
{
    m_strCandidates.Empty();
    m_nPage = 0;
    SetDlgItemText(IDC_COMPOSITION, u"");
    for (int id = IDC_CANDIDATE_1; id <= IDC_CANDIDATE_6; ++id)
        SetDlgItemText(id, u"");
    GetDlgItem(IDC_PAGE_PREV)->EnableWindow(FALSE);
    GetDlgItem(IDC_PAGE_NEXT)->EnableWindow(FALSE);
}

// ---- Held keys ----------------------------------------------------------------------------

BOOL CKeyboardDlg::PreTranslateMessage(MSG* pMsg)
{
    const bool press = pMsg->message == WM_LBUTTONDOWN || pMsg->message == WM_LBUTTONDBLCLK;
    const bool release = pMsg->message == WM_LBUTTONUP;
    if ((press || release) && m_hWnd) {
        if (pMsg->hwnd == ::GetDlgItem(m_hWnd, IDC_KEY_BACK)) {
            if (press)
                OnBackPressed();
            else if (m_nBackHeld)
                OnBackReleased();
        } else if (pMsg->hwnd == ::GetDlgItem(m_hWnd, IDC_KEY_SHIFT)) {
            if (press && IsShiftOn())
                m_nCapsLock = 0;
            else if (press)
                SetTimer(TIMER_SHIFT, HOLD_MS, nullptr);
            else if (!IsShiftOn())
                KillTimer(TIMER_SHIFT);
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CKeyboardDlg::OnBackPressed()
{
    SetTimer(TIMER_BACK, HOLD_MS, nullptr);
    DWORD start = 0;
    DWORD end = 0;
    if (CWnd* target = Target())
        target->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const bool selection = end > start;
    m_nDelPos = static_cast<int>(start) + (selection ? 1 : 0);
    m_nDelCount = selection ? static_cast<int>(end - start) : 1;
    m_nBackHeld = 1;
}

void CKeyboardDlg::OnBackTimer()
{
    KillTimer(TIMER_BACK);
    CWnd* composition = GetDlgItem(IDC_COMPOSITION);
    const bool letters = composition->IsWindowVisible() && composition->GetWindowTextLength() > 0;
    m_hRepeatTarget = letters ? composition->GetSafeHwnd() : m_hTarget;
    if (!m_hRepeatTarget || !::IsWindow(m_hRepeatTarget)) return;
    CWnd* repeat = CWnd::FromHandle(m_hRepeatTarget);
    CString text;
    repeat->GetWindowText(text);
    // Only what is there: the text may have changed while the key was held.
    const int from = m_nDelPos - 1;
    if (from >= 0 && from < text.GetLength()) {
        text.Delete(from, std::min(m_nDelCount, text.GetLength() - from));
        repeat->SetWindowText(text);
    }
    m_nDelCount = 1;
    m_nDelPos -= 1;
    if (m_nDelPos > 0) SetTimer(TIMER_BACK, REPEAT_MS, nullptr);
}

void CKeyboardDlg::OnBackReleased()
{
    KillTimer(TIMER_BACK);
    if (m_hRepeatTarget && m_hRepeatTarget == m_hTarget) {
        if (CWnd* target = Target()) {
            const int length = target->GetWindowTextLength();
            const DWORD caret = static_cast<DWORD>(std::clamp(m_nDelPos, 0, length));
            target->SendMessage(EM_SETSEL, caret, static_cast<LPARAM>(caret));
            target->SendMessage(EM_SCROLLCARET);
        }
    }
    m_nBackHeld = 0;
}

void CKeyboardDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_BACK) {
        OnBackTimer();
    } else if (nIDEvent == TIMER_SHIFT) {
        KillTimer(TIMER_SHIFT);
        ++m_nCapsLock;
    } else {
        CDialog::OnTimer(nIDEvent);
    }
}
