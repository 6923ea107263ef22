#include "flaw/ui/CommonSettingPag.h"

#include "flaw/data/FlawDoc.h"
#include "flaw/data/FlawPara.h"
#include "flaw/data/FlawPaths.h"
#include "flaw/ui/SettingDlg.h"
#include "framework/DataNames.h"
#include "framework/DialogHelpers.h"
#include "framework/FieldInput.h"
#include "framework/FileHelpers.h"
#include "framework/LangText.h"
#include "framework/UiState.h"
#include "platform/ui/DataExchange.h"

IMPLEMENT_DYNAMIC(CCommonSettingPag, CDataSettingsPage)

BEGIN_MESSAGE_MAP(CCommonSettingPag, CDataSettingsPage)
END_MESSAGE_MAP()

namespace {

constexpr int kMaxLines = 50;

}  // namespace

CCommonSettingPag::CCommonSettingPag()
    : CDataSettingsPage(IDD, kFlawFileExtension, kFlawProjectFieldBytes, kFlawComponentFieldBytes)
{
}

void CCommonSettingPag::DoDataExchange(CDataExchange* pDX)
{
    CDataSettingsPage::DoDataExchange(pDX);
    ExchangeNames(pDX);
    DDX_Text(pDX, IDC_ROWS, m_nRows);
    DDX_Text(pDX, IDC_DISTANCE, m_fDistance);
    DDX_Text(pDX, IDC_COLUMNS, m_nColumns);
    // The grid and the point numbering divide by these.
    DDV_MinMaxShort(pDX, m_nColumns, 1, kMaxLines);
    DDV_MinMaxShort(pDX, m_nRows, 1, kMaxLines);
}

CString CCommonSettingPag::DataRoot() const { return GetFlawRoot(g_FlawPara.m_nStorage); }

void CCommonSettingPag::FillProjectList()
{
    FillProjectBox(ReadGbkField(g_FlawPara.m_szProject, sizeof g_FlawPara.m_szProject));
    m_strComponent = ReadGbkField(g_FlawPara.m_szComponent, sizeof g_FlawPara.m_szComponent);
    m_nColumns = static_cast<SHORT>(g_FlawPara.m_nPointsPerLine);
    m_nRows = static_cast<SHORT>(g_FlawPara.m_nLines);
    m_fDistance = g_FlawPara.m_fDistance;
    UpdateData(FALSE);
}

void CCommonSettingPag::EnableControls()
{
    const BOOL free = g_UiState.m_bDataTaken != 1 || HasNewName();
    for (int id : {int(IDC_PROJECT), int(IDC_COLUMNS)})
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(free);
    for (int id : {IDC_ROWS, IDC_DISTANCE})
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(TRUE);
}

BOOL CCommonSettingPag::ValidateAndStore()
{
    CString project;
    if (!CheckTypedNames(project)) return FALSE;

    CopyToGbkField(g_FlawPara.m_szProject, sizeof g_FlawPara.m_szProject, project);
    CopyToGbkField(g_FlawPara.m_szComponent, sizeof g_FlawPara.m_szComponent, m_strComponent);
    g_FlawPara.m_nPointsPerLine = static_cast<WORD>(m_nColumns);
    g_FlawPara.m_nLines = static_cast<WORD>(m_nRows);
    g_FlawPara.m_fDistance = m_fDistance;
    return TRUE;
}

BOOL CCommonSettingPag::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message != WM_LBUTTONDOWN) return CDataSettingsPage::PreTranslateMessage(pMsg);
    // The component name changes only through New component.
    if (IsTapOn(pMsg, this, IDC_COMPONENT)) return TRUE;
    // With points measured the lines cannot drop below those already begun.
    int measuredLines = 1;
    int rowsMessage = 104;
    if (g_UiState.m_bDataTaken == 1 && !HasNewName()) {
        const int k = g_FlawPara.m_nPointsPerLine > 0 ? g_FlawPara.m_nPointsPerLine : 1;
        measuredLines = (g_UiState.m_nPointCounter + k - 1) / k;
        if (measuredLines < 1) measuredLines = 1;
        rowsMessage = 103;
    }
    const struct {
        int id;
        int message;
        int kind;
        int limit;
        CValueRange range;
    } typed[] = {
        {IDC_DISTANCE, 106, 2, 1, CValueRange(1.0, 5000.0)},
        {IDC_ROWS, rowsMessage, 4, 0, CValueRange(measuredLines, kMaxLines)},
        {IDC_COLUMNS, 105, 4, 0, CValueRange(1, kMaxLines)},
    };
    for (const auto& t : typed) {
        if (!IsTapOn(pMsg, this, t.id)) continue;
        CWnd* field = GetDlgItem(t.id);
        if (field && field->IsWindowEnabled()) TypeIntoField(field, t.message, t.kind, t.limit, t.range);
        return TRUE;
    }
    return CDataSettingsPage::PreTranslateMessage(pMsg);
}
