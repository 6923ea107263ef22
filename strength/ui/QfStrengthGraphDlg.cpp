#include "strength/ui/QfStrengthGraphDlg.h"

#include <algorithm>

#include "framework/DataNames.h"
#include "framework/DialogHelpers.h"
#include "framework/LangText.h"
#include "framework/UiState.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/ClientDC.h"
#include "platform/gdi/PaintDC.h"
#include "platform/ui/DataExchange.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/TestPara.h"
#include "strength/ui/ChoiceTables.h"

extern CProjectDoc g_ProjectDoc;
extern CTestPara g_TestPara;

IMPLEMENT_DYNAMIC(CQfStrengthGraphDlg, CDialog)

BEGIN_MESSAGE_MAP(CQfStrengthGraphDlg, CDialog)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

namespace
{

// Right end of the value texts, in screen pixels.
constexpr int kValueRight = 638;
// The picture's bottom edge lies this far above the first label.
constexpr int kPictureGap = 25;

} // namespace

CQfStrengthGraphDlg::CQfStrengthGraphDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    m_crBack = g_UiState.m_nColorScheme == 1 ? RGB(0, 0, 0) : RGB(255, 255, 255);
    m_strTexts[10] = u"0.0";
    m_strTexts[11] = u"0.0";
    m_strTexts[12] = u"0.0";
    m_strTexts[13] = u"0.00";
    const UINT labels[][2] = {
        {0, IDC_PROJECT_LABEL},  {1, IDC_COMPONENT_LABEL}, {2, IDC_METHOD_LABEL},
        {3, IDC_DISTANCE_LABEL}, {4, IDC_DISTANCE2_LABEL}, {10, IDC_ESTIMATE_LABEL},
        {11, IDC_MINIMUM_LABEL}, {12, IDC_MEAN_LABEL},     {13, IDC_STDDEV_LABEL},
    };
    for (const auto& l : labels)
        m_nLabelIds[l[0]] = l[1];
    // A drawing that is missing from the resources leaves its slot empty and
    // the picture blank.
    for (int i = 0; i < 3; ++i)
        m_bmpMethods[i].LoadBitmap(kMethodBitmaps[i]);
}

CQfStrengthGraphDlg::~CQfStrengthGraphDlg()
{
    if (m_dcMem.GetSafeHdc()) {
        if (m_pOldBitmap) m_dcMem.SelectObject(m_pOldBitmap);
        m_dcMem.DeleteDC();
    }
    m_bmpMem.DeleteObject();
    for (CBitmap& bitmap : m_bmpMethods)
        bitmap.DeleteObject();
}

void CQfStrengthGraphDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PICTURE, m_picture);
}

BOOL CQfStrengthGraphDlg::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style &= ~WS_VSCROLL;
    return CDialog::PreCreateWindow(cs);
}

int CQfStrengthGraphDlg::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    return CDialog::OnCreate(lpCreateStruct);
}

BOOL CQfStrengthGraphDlg::PreTranslateMessage(MSG* pMsg)
{
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CQfStrengthGraphDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ApplyLangToDialog(this, IDD, g_UiState.m_strLangFile);
    ScaleDialogControls(this, &g_UiState.m_fonts[2], g_UiState.m_rcGraphPane);

    AlignPicture();

    GetClientRect(&m_rcClient);
    CDC* pDC = GetDC();
    m_dcMem.CreateCompatibleDC(pDC);
    m_bmpMem.CreateCompatibleBitmap(pDC, m_rcClient.Width(), m_rcClient.Height());
    ReleaseDC(pDC);
    m_pOldBitmap = m_dcMem.SelectObject(&m_bmpMem);
    if (m_rcClient.Width() < 0 || m_rcClient.Height() < 0) return FALSE;
    Refresh();
    return TRUE;
}

void CQfStrengthGraphDlg::Refresh()
{
    if (!m_dcMem.GetSafeHdc()) return;
    DrawFrame();
    FormatTexts();
    DrawTexts();
    Invalidate(FALSE);
}

void CQfStrengthGraphDlg::DrawFrame()
{
    m_dcMem.FillSolidRect(&m_rcClient, m_crBack);
    m_dcMem.FrameRect(&m_rcClient, &g_UiState.m_brBack);
    m_dcMem.MoveTo(0, 270);
    m_dcMem.LineTo(m_rcClient.right, 270);
}

CString CQfStrengthGraphDlg::FormatEstimate(float estimate, const CCurveRecord& curve)
{
    CString text;
    text.Format(u"%.1fMPa", static_cast<double>(estimate));
    // The rule and type the calculation took: the curve as the settings show it.
    const CCurveRecord::Curve shown = curve.ShownCurve();
    const int rule = shown.nRule;
    if (rule == 11) return text;
    if (rule == 12) {
        // Under rule 12 the record's aggregate is the sand type: 1 high-strength sand.
        const float lower = shown.nAggregate == 1 ? 60.0f : 10.0f;
        if (estimate < lower) text.Format(u"<%.1fMPa", static_cast<double>(lower));
        return text;
    }
    const float lower = rule == 9 ? 15.0f : 10.0f;
    float upper = 60.0f;
    if (rule == 0 || rule == 2) upper = 70.0f;
    if (rule == 7 && curve.m_nSpare6 == 2) upper = 80.0f;
    // The limit that was crossed is the one shown.
    if (estimate < lower)
        text.Format(u"<%.1fMPa", static_cast<double>(lower));
    else if (estimate > upper)
        text.Format(u">%.1fMPa", static_cast<double>(upper));
    return text;
}

void CQfStrengthGraphDlg::FormatTexts()
{
    if (g_ProjectDoc.m_nCurComponent < 0) return;
    m_pStrengthComp = &g_ProjectDoc.m_StrengthData.m_Component;
    m_strTexts[10] = FormatEstimate(m_pStrengthComp->m_fEstStrength, g_ProjectDoc.m_StrengthData.m_CurveRecord);
    m_strTexts[11].Format(u"%.1fMPa", static_cast<double>(m_pStrengthComp->m_fMinStrength));
    m_strTexts[12].Format(u"%.1fMPa", static_cast<double>(m_pStrengthComp->m_fMeanStrength));
    m_strTexts[13].Format(u"%.2fMPa", static_cast<double>(m_pStrengthComp->m_fStdDev));

    m_strTexts[0] = ReadGbkField(g_TestPara.m_szProject, sizeof g_TestPara.m_szProject);
    if (m_pComponent) m_strTexts[1] = ReadGbkField(m_pComponent->m_szName, sizeof m_pComponent->m_szName);
    // An index outside the list (a block changed after its load clamp) counts
    // as the first method.
    const int method = g_TestPara.m_nTestMethod < kMethodRows ? g_TestPara.m_nTestMethod : 0;
    m_strTexts[2] = ByLanguage(g_UiState.m_nLanguage, g_strMethodsCh, g_strMethodsEn)[method];
    m_strTexts[3].Format(u"%.0f mm", static_cast<double>(g_TestPara.m_fDistance));
    m_strTexts[4].Format(u"%.0f mm", static_cast<double>(g_TestPara.m_fDistance2));

    const HBITMAP bitmap = static_cast<HBITMAP>(m_bmpMethods[method].GetSafeHandle());
    if (m_picture.GetSafeHwnd()) {
        m_picture.SetBitmap(bitmap);
        // The picture takes the drawing's size from its top-left corner; it
        // keeps its bottom edge above the first label all the same.
        AlignPicture();
    }
}

void CQfStrengthGraphDlg::AlignPicture()
{
    CWnd* label = GetDlgItem(IDC_PROJECT_LABEL);
    if (!label || !m_picture.GetSafeHwnd()) return;
    CRect first, picture;
    label->GetWindowRect(&first);
    ScreenToClient(&first);
    m_picture.GetWindowRect(&picture);
    ScreenToClient(&picture);
    picture.OffsetRect(0, first.top - kPictureGap - picture.bottom);
    m_picture.MoveWindow(&picture, TRUE);
}

void CQfStrengthGraphDlg::DrawValue(int index, COLORREF color)
{
    CWnd* label = GetDlgItem(static_cast<int>(m_nLabelIds[index]));
    if (!label) return;
    CRect rect;
    label->GetWindowRect(&rect);
    rect.left = rect.right;
    rect.right = kValueRight;
    ScreenToClient(&rect);
    m_dcMem.SetTextColor(color);
    // The values' place is fixed by the labels' and the screen's edges: a value
    // wider than it ("<10.0MPa") is drawn smaller rather than cut.
    DrawFittedText(&m_dcMem, m_strTexts[index], rect, m_nTextFormat);
}

void CQfStrengthGraphDlg::DrawTexts()
{
    const bool twoDistances = g_ProjectDoc.m_StrengthData.m_CurveRecord.ShownCurve().nRule == 11;
    CWnd* distance = GetDlgItem(IDC_DISTANCE_LABEL);
    CWnd* distance2 = GetDlgItem(IDC_DISTANCE2_LABEL);
    if (distance && distance2) {
        // The same two captions in both interface languages.
        const CString caption = twoDistances ? u"测试距离1:" : u"测试距离:";
        distance->SetWindowText(caption);
        CRect rect;
        distance->GetWindowRect(&rect);
        ScreenToClient(&rect);
        // The label's width for its caption, and never narrower than the caption
        // in the label's font: its colon is not cut off.
        int width = twoDistances ? 107 : 97;
        {
            CClientDC dc(distance);
            CFont* old = dc.SelectObject(distance->GetFont());
            width = std::max(width, static_cast<int>(dc.GetTextExtent(caption).cx));
            dc.SelectObject(old);
        }
        rect.right = rect.left + width;
        distance->MoveWindow(&rect, TRUE);
        distance2->ShowWindow(twoDistances ? SW_SHOW : SW_HIDE);
    }

    CFont* oldFont = m_dcMem.SelectObject(&g_UiState.m_fonts[3]);
    const int oldMode = m_dcMem.SetBkMode(TRANSPARENT);
    const int rows = twoDistances ? 5 : 4;
    for (int i = 0; i < rows; ++i)
        DrawValue(i, g_UiState.m_crText);
    for (int i = 10; i <= 13; ++i)
        DrawValue(i, ResultTextColor());
    m_dcMem.SetBkMode(oldMode);
    m_dcMem.SelectObject(oldFont);
}

COLORREF CQfStrengthGraphDlg::ResultTextColor() const
{
    // Black as on the device; on the dark scheme's black page the scheme's text
    // colour instead, so that the values stay readable.
    return m_crBack == RGB(0, 0, 0) ? g_UiState.m_crText : RGB(0, 0, 0);
}

void CQfStrengthGraphDlg::OnPaint()
{
    CPaintDC dc(this);
    if (m_dcMem.GetSafeHdc()) dc.BitBlt(0, 0, m_rcClient.Width(), m_rcClient.Height(), &m_dcMem, 0, 0, SRCCOPY);
}

BOOL CQfStrengthGraphDlg::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

HBRUSH CQfStrengthGraphDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    return CommonCtlColor(pDC, pWnd, nCtlColor, g_UiState.m_crText, g_UiState.m_brBack, g_UiState.m_brBack2,
                          g_UiState.m_crBack);
}
