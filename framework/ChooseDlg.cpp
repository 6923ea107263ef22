#include "framework/ChooseDlg.h"

#include <algorithm>

#include "framework/DialogHelpers.h"
#include "framework/LangText.h"
#include "framework/UiState.h"
#include "platform/gdi/ClientDC.h"
#include "platform/resources/DialogStyles.h"

IMPLEMENT_DYNAMIC(CChooseDlg, CDialog)

BEGIN_MESSAGE_MAP(CChooseDlg, CDialog)
ON_COMMAND_RANGE(CChooseDlg::IDC_FIRST_CHOICE, CChooseDlg::IDC_LAST_CHOICE, OnChoose)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

namespace
{

constexpr int kCancelMessage = 200; // "取消" / "Cancel"
// What a caption keeps clear on each side of its cell: the button's raised
// edge (2 pixels), the 2 it leaves around its caption and 2 more, so that no
// caption runs into the edge ("Corner", "Bottom" filled their cells to it).
constexpr int kCaptionMargin = 6;

} // namespace

CChooseDlg::CChooseDlg(CWnd* pParent)
    : CDialog(IDD, pParent),
      // A column count below 1 would divide by zero; more than 100 options would
      // run past the command range.
      m_nCount(static_cast<SHORT>(std::clamp<int>(g_UiState.m_nChooseCount, 1, kMaxCount))),
      m_nColumns(static_cast<SHORT>(std::max<int>(g_UiState.m_nChooseColumns, 1))), m_pItems(g_UiState.m_pChooseItems),
      m_nChosen(g_UiState.m_nChooseIndex), m_rcAnchor(g_UiState.m_rcChoose), m_nPlace(g_UiState.m_nChoosePlace)
{
}

CChooseDlg::~CChooseDlg() = default;

BOOL CChooseDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    // The panel always has q + 1 rows: when the options fill whole rows, the
    // cancel button has the last row to itself.
    CRect r;
    GetWindowRect(&r);
    const int w = m_nButtonWidth;
    const int q = m_nCount / m_nColumns;
    const int m = m_nCount % m_nColumns;
    r.right = r.left + std::min<int>(m_nCount, m_nColumns) * w;
    r.bottom = r.top + (q + 1) * kCellHeight;
    if (m != 0 && q == 0) r.right = r.left + (m_nCount + 1) * w;
    MoveWindow(&r, TRUE);

    m_pButtons = std::make_unique<CButton[]>(static_cast<std::size_t>(m_nCount) + 1);
    CFont* font = &g_UiState.m_fonts[0];
    for (int i = 0; i < m_nCount; ++i) {
        const int column = i % m_nColumns;
        const int row = i / m_nColumns;
        const CRect cell(w * column, kCellHeight * row, w * column + w, kCellHeight * row + kCellHeight);
        // Push-like, so the current option shows pressed.
        DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_PUSHLIKE;
        if (i == 0) style |= WS_GROUP;
        m_pButtons[i].Create(m_pItems ? m_pItems[i] : CString(), style, cell, this, IDC_FIRST_CHOICE + i);
        m_pButtons[i].SetFont(font);
        m_pButtons[i].ShowWindow(SW_SHOW);
    }
    FitOptionCaptions();

    CRect client;
    GetClientRect(&client);
    const CRect cancelCell(client.right - w, client.bottom - kCellHeight, client.right, client.bottom);
    CButton& cancel = m_pButtons[m_nCount];
    cancel.Create(LoadLangMessage(kCancelMessage, g_UiState.m_strLangFile),
                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON | BS_PUSHLIKE, cancelCell, this,
                  IDC_FIRST_CHOICE + m_nCount);
    cancel.SetFont(font);
    FitCaptionFont(&cancel, m_fontCancel, kCaptionMargin);
    cancel.ShowWindow(SW_SHOW);

    // The keys open on the current option, so Enter keeps it (on the first
    // option, Enter changed a setting the user meant to keep); with none
    // current, on the cancel cell, so Enter chooses nothing.
    const bool current = m_nChosen >= 0 && m_nChosen < m_nCount;
    if (current) m_pButtons[m_nChosen].SetCheck(1);
    m_pButtons[current ? m_nChosen : m_nCount].SetFocus();

    GetWindowRect(&r);
    const int width = r.Width();
    const int height = r.Height();
    switch (m_nPlace) {
    case 1:
        r.left = m_rcAnchor.right - width;
        r.top = m_rcAnchor.bottom;
        break;
    case 2:
        r.left = m_rcAnchor.left;
        r.top = m_rcAnchor.bottom;
        break;
    case 3:
        r.left = m_rcAnchor.right - width;
        r.top = m_rcAnchor.top - height;
        break;
    case 4:
        r.left = m_rcAnchor.left;
        r.top = m_rcAnchor.top - height;
        break;
    default:
        break;
    }
    MoveWindow(r.left, r.top, width, height, TRUE);
    return FALSE; // the keys are placed above
}

void CChooseDlg::FitOptionCaptions()
{
    // The option whose caption is widest in the first font decides the size;
    // every option then takes the size it gets (a caption wider than its
    // cell was drawn cut at both ends: "urfac" for "Surface").
    int widest = -1;
    int widestWidth = 0;
    for (int i = 0; i < m_nCount; ++i) {
        CString text;
        m_pButtons[i].GetWindowText(text);
        CClientDC dc(&m_pButtons[i]);
        CFont* old = dc.SelectObject(m_pButtons[i].GetFont());
        const int width = dc.GetTextExtent(text).cx;
        dc.SelectObject(old);
        if (width > widestWidth) {
            widest = i;
            widestWidth = width;
        }
    }
    if (widest < 0) return;
    // The font is made only where the first one is too wide.
    FitCaptionFont(&m_pButtons[widest], m_fontOptions, kCaptionMargin);
    if (!m_fontOptions.GetSafeHandle()) return;
    for (int i = 0; i < m_nCount; ++i)
        m_pButtons[i].SetFont(&m_fontOptions);
}

void CChooseDlg::OnOK()
{
    // Enter on the cancel cell (an automatic radio button, not a push button,
    // so the dialog's OK): it leaves as a tap on it does.
    OnChoose(static_cast<UINT>(IDC_FIRST_CHOICE + m_nCount));
}

void CChooseDlg::OnChoose(UINT nID)
{
    const int k = static_cast<int>(nID) - IDC_FIRST_CHOICE;
    if (k == m_nCount) {
        CDialog::OnCancel();
    } else if (k >= 0 && k < m_nCount) {
        m_nChosen = static_cast<SHORT>(k);
        g_UiState.m_nChooseIndex = static_cast<SHORT>(k);
        CDialog::OnOK();
    }
}

HBRUSH CChooseDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    return CommonCtlColor(pDC, pWnd, nCtlColor, g_UiState.m_crText, g_UiState.m_brBack, g_UiState.m_brBack2,
                          g_UiState.m_crBack);
}
