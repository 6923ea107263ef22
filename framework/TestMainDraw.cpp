// CTestMainDlg, drawing: the command row's layout, the background with its
// area captions, and the colours of the controls.
#include "framework/DialogHelpers.h"
#include "framework/TestMainDlg.h"
#include "framework/UiState.h"
#include "platform/gdi/PaintDC.h"
#include "platform/gdi/Pen.h"

void CTestMainDlg::LayoutButtonRow(BOOL bSpareRight)
{
    // Integer divisions of the screen size, as the keypad's labels expect.
    const int w = g_UiState.m_nScreenWidth / 6;
    const int h = g_UiState.m_nScreenHeight / 10;
    const int y = g_UiState.m_nScreenHeight * 9 / 10;
    CString retest;
    m_btnRetest.GetWindowText(retest);
    m_btnSpare.SetWindowText(retest);
    const int retestX = bSpareRight ? 3 * w + 3 : 3 * w + 4;
    const int spareX = bSpareRight ? 3 * w + 4 : 3 * w + 3;
    const struct {
        CButton* button;
        int x;
    } row[] = {
        {&m_btnParam, 0},        {&m_btnSample, w + 1},   {&m_btnSave, 2 * w + 2}, {&m_btnSpare, spareX},
        {&m_btnRetest, retestX}, {&m_btnFile, 4 * w + 5}, {&m_btnExit, 5 * w + 6},
    };
    for (const auto& b : row)
        b.button->MoveWindow(b.x, y, w, h);
    for (CButton* b : {&m_btnParam, &m_btnSample, &m_btnSave, &m_btnFile, &m_btnExit})
        b->EnableWindow(TRUE);
    m_btnRetest.EnableWindow(FALSE);
    GotoDlgCtrl(&m_btnSample);
}

void CTestMainDlg::DrawBackground()
{
    // The coordinates are those of the 640 x 480 screen the layout was drawn
    // for; on other sizes they scale with the screen.
    const int sw = g_UiState.m_nScreenWidth > 0 ? g_UiState.m_nScreenWidth : 640;
    const int sh = g_UiState.m_nScreenHeight > 0 ? g_UiState.m_nScreenHeight : 480;
    auto x = [sw](int v) { return v * sw / 640; };
    auto y = [sh](int v) { return v * sh / 480; };

    m_dcMem.FillRect(&m_rcClient, &g_UiState.m_brBack);
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* oldPen = m_dcMem.SelectObject(&pen);
    const int lines[3][4] = {{0, 211, 427, 211}, {0, 234, 427, 234}, {426, 0, 426, 433}};
    for (const auto& l : lines) {
        m_dcMem.MoveTo(x(l[0]), y(l[1]));
        m_dcMem.LineTo(x(l[2]), y(l[3]));
    }
    m_dcMem.SelectObject(oldPen);

    CFont* oldFont = m_dcMem.SelectObject(&g_UiState.m_fonts[0]);
    m_dcMem.SetTextColor(RGB(0, 192, 0));
    m_dcMem.SetBkMode(TRANSPARENT);
    const int boxes[3][4] = {{170, 100, 300, 150}, {140, 213, 350, 240}, {490, 213, 590, 240}};
    for (int i = 0; i < 3; ++i) {
        CRect rc(x(boxes[i][0]), y(boxes[i][1]), x(boxes[i][2]), y(boxes[i][3]));
        m_dcMem.DrawText(m_pszAreaCaptions[i], -1, &rc, DT_SINGLELINE);
    }
    m_dcMem.SelectObject(oldFont);
}

void CTestMainDlg::OnPaint()
{
    CPaintDC dc(this);
    const CRect& rc = g_UiState.m_rcScreen;
    dc.BitBlt(0, 0, rc.Width(), rc.Height(), &m_dcMem, 0, 0, SRCCOPY);
}

HBRUSH CTestMainDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    HBRUSH brush = CommonCtlColor(pDC, pWnd, nCtlColor, g_UiState.m_crText, g_UiState.m_brBack, g_UiState.m_brBack2,
                                  g_UiState.m_crBack);
    // The Retest button shows yellow through the whole re-test, enabled or not.
    if (pWnd && pWnd->GetDlgCtrlID() == IDC_RETEST && g_UiState.m_nSampleState == 3) {
        if (pDC) pDC->SetBkColor(RGB(255, 255, 0));
        return m_brRetest;
    }
    return brush;
}
