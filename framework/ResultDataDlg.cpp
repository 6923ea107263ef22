#include "framework/ResultDataDlg.h"

#include "framework/DialogHelpers.h"
#include "framework/SysPara.h"
#include "framework/SystemFacts.h"
#include "framework/UiState.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/PaintDC.h"
#include "platform/gdi/Pen.h"

IMPLEMENT_DYNAMIC(CResultDataDlg, CDialog)

BEGIN_MESSAGE_MAP(CResultDataDlg, CDialog)
ON_WM_PAINT()
END_MESSAGE_MAP()

namespace
{

const TCHAR* const kLabels[CResultDataDlg::kValueCount] = {
    u"Vm", u"Vc", u"Am", u"Ac", u"Sv", u"Sf:", u"V01:", u"A01:", u"F01:", u"V02:", u"A02:", u"F02:",
};
// Velocities with three decimals, amplitudes and frequencies with two.
const TCHAR* const kValueFormats[CResultDataDlg::kValueCount] = {
    u"%.3f", u"%.3f", u"%.2f", u"%.2f", u"%.3f", u"%.3f", u"%.3f", u"%.2f", u"%.2f", u"%.3f", u"%.2f", u"%.2f",
};
// The values of the shown pairs keep their colours in both schemes.
const COLORREF kValueColors[CResultDataDlg::kShownPairs] = {
    RGB(252, 102, 102),
    RGB(0, 102, 153),
    RGB(0, 153, 204),
    RGB(51, 51, 153),
};

} // namespace

CResultDataDlg::CResultDataDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    const BOOL dark = g_UiState.m_nColorScheme == 1;
    m_clrBack = dark ? RGB(0, 0, 0) : RGB(255, 255, 255);
    m_clrText = dark ? RGB(255, 255, 255) : RGB(0, 0, 0);
    m_clrMark = RGB(255, 0, 0);
    m_clrBack2 = m_clrBack;
    for (int i = 0; i < kValueCount; ++i) {
        m_strLabel[i] = kLabels[i];
        m_strValue[i].Format(kValueFormats[i], 0.0);
    }
}

BOOL CResultDataDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ScaleDialogControls(this, &g_UiState.m_fonts[1], g_UiState.m_rcResultPane);
    GetClientRect(&m_rcClient);
    m_rcDraw = m_rcClient;

    CDC* pDC = GetDC();
    m_dcMem.CreateCompatibleDC(pDC);
    m_bmpMem.CreateCompatibleBitmap(pDC, m_rcClient.Width(), m_rcClient.Height());
    ReleaseDC(pDC);

    if (!CanDraw()) return FALSE;
    DrawBackground();
    DrawValues();
    return TRUE;
}

void CResultDataDlg::DrawBackground()
{
    CBitmap* pOldBitmap = m_dcMem.SelectObject(&m_bmpMem);
    CBrush brush(m_clrBack);
    m_dcMem.FillRect(&m_rcClient, &brush);
    m_dcMem.SelectObject(pOldBitmap);
}

void CResultDataDlg::DrawValues()
{
    CBitmap* pOldBitmap = m_dcMem.SelectObject(&m_bmpMem);
    CFont* pOldFont = m_dcMem.SelectObject(&g_UiState.m_fonts[3]);
    m_dcMem.SetBkMode(TRANSPARENT);
    const int bottom = 1 + m_rcClient.Height();
    // Without a pen of the pane's own the separators take the image's default
    // black one, which a dark pane swallows.
    CPen pen;
    CPen* pOldPen = nullptr;
    if (m_bSeparatorsInTextColour && pen.CreatePen(PS_SOLID, 1, m_clrText)) pOldPen = m_dcMem.SelectObject(&pen);
    const std::vector<int> slots = ShownSlots();
    for (int k = 0; k < static_cast<int>(slots.size()); ++k) {
        const int slot = slots[k];
        const int x = 100 * k;
        m_dcMem.MoveTo(x + 30, 0);
        m_dcMem.LineTo(x + 30, 20);
        m_dcMem.MoveTo(x + 100, 0);
        m_dcMem.LineTo(x + 100, 20);
        // A cell without a label is an empty box: its value means nothing.
        if (m_strLabel[slot].IsEmpty()) continue;

        CRect label = k == 0 ? CRect(2, 1, 28, bottom) : CRect(x + 1, 1, x + 29, bottom);
        m_dcMem.SetTextColor(m_clrText);
        m_dcMem.DrawText(m_strLabel[slot], &label, m_nFormat);

        CRect value(x + 31, 1, x + 99, bottom);
        m_dcMem.SetTextColor(kValueColors[k]);
        m_dcMem.DrawText(m_strValue[slot], &value, m_nFormat);
    }
    m_dcMem.SetBkMode(OPAQUE);
    if (pOldPen) m_dcMem.SelectObject(pOldPen);
    m_dcMem.SelectObject(pOldFont);
    m_dcMem.SelectObject(pOldBitmap);
}

std::vector<int> CResultDataDlg::ShownSlots() const
{
    if (m_bEnglishDropsMean && (g_SysPara.m_nLanguage == 1 || IsEnglishEdition())) return {0, 1, 3};
    return {0, 1, 2, 3};
}

void CResultDataDlg::DrawFrame()
{
    CBitmap* pOldBitmap = m_dcMem.SelectObject(&m_bmpMem);
    CBrush brush(m_clrText);
    m_dcMem.FrameRect(&m_rcClient, &brush);
    m_dcMem.SelectObject(pOldBitmap);
}

void CResultDataDlg::Refresh()
{
    if (!CanDraw()) return;
    DrawBackground();
    DrawValues();
    Invalidate(TRUE);
}

void CResultDataDlg::ClearValues()
{
    for (int i = 0; i < kValueCount; ++i)
        m_strValue[i].Format(kValueFormats[i], 0.0);
    Refresh();
}

void CResultDataDlg::OnPaint()
{
    CPaintDC dc(this);
    CBitmap* pOldBitmap = m_dcMem.SelectObject(&m_bmpMem);
    dc.BitBlt(0, 0, m_rcClient.Width(), m_rcClient.Height(), &m_dcMem, 0, 0, SRCCOPY);
    m_dcMem.SelectObject(pOldBitmap);
}
