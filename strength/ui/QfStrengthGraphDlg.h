// CQfStrengthGraphDlg: the result page beside the strength program's grid
// (dialog 144): project, component, test method with its drawing, the measuring
// distance(s), and the component's evaluation. The values are drawn into an
// off-screen bitmap beside the labels of the template; the page paints only by
// copying that bitmap.
//
// Lifecycle: built on the heap by the main dialog, created as its child from
// template 144, which places and scales itself into the UI state's result-page
// rectangle, and kept shown until the main dialog goes. The main dialog sets
// m_pComponent when a component is started and calls Refresh after every
// change of the component. UI thread only.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/Geometry.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Static.h"

class CCurveRecord;
class CSonicComponent;
class CStrengthComponent;

class CQfStrengthGraphDlg : public CDialog
{
    DECLARE_DYNAMIC(CQfStrengthGraphDlg)
public:
    enum { IDD = 144 };
    enum {
        IDC_PROJECT_LABEL = 1008,
        IDC_COMPONENT_LABEL = 1028,
        IDC_METHOD_LABEL = 1009,
        IDC_DISTANCE_LABEL = 1010,
        IDC_DISTANCE2_LABEL = 1016,
        IDC_ESTIMATE_LABEL = 1011,
        IDC_MINIMUM_LABEL = 1012,
        IDC_MEAN_LABEL = 1013,
        IDC_STDDEV_LABEL = 1014,
        IDC_PICTURE = 1015,
    };
    static constexpr int kTextCount = 20;
    // The drawings of the three test methods: opposed, surface, corner.
    static constexpr UINT kMethodBitmaps[3] = {148, 152, 151};

    explicit CQfStrengthGraphDlg(CWnd* pParent = nullptr);
    ~CQfStrengthGraphDlg() override;

    BOOL OnInitDialog() override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void DoDataExchange(CDataExchange* pDX) override;

    // Redraws the bitmap from the document and repaints the page.
    void Refresh();
    void DrawFrame();
    // The identification texts from the parameters and the component; nothing
    // without a current component (the texts keep their last values).
    void FormatTexts();
    void DrawTexts();
    // The estimate "%.1fMPa", or the limit of the component's rule that it
    // crossed ("<10.0MPa", ">70.0MPa" ...).
    static CString FormatEstimate(float estimate, const CCurveRecord& curve);
    // The colour of the evaluation rows: black, the scheme's text colour on the
    // dark scheme's black page.
    COLORREF ResultTextColor() const;

    CStrengthComponent* m_pStrengthComp = nullptr;
    CSonicComponent* m_pComponent = nullptr;
    CRect m_rcClient;
    COLORREF m_crBack = RGB(255, 255, 255);
    CDC m_dcMem;
    CBitmap m_bmpMem;
    UINT m_nTextFormat = DT_SINGLELINE;
    CString m_strTexts[kTextCount];
    UINT m_nLabelIds[kTextCount] = {};
    CBitmap m_bmpMethods[5];
    CStatic m_picture;

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    DECLARE_MESSAGE_MAP()

private:
    // Draws text `index` beside its label, from the label's right edge to x 638
    // of the screen.
    void DrawValue(int index, COLORREF color);
    // The picture's bottom edge 25 pixels above the first label.
    void AlignPicture();
    CBitmap* m_pOldBitmap = nullptr;
};
