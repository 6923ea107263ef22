/*
 * Loads the flaw settings block into the page's fields, lets the user edit them, checks them and
 * writes them back. FillProjectList copies lines, points per line and distance from g_FlawPara
 * into the members and pushes them to the controls. DoDataExchange moves the values between the
 * controls and the members through number pads and range-checks the counts. ValidateAndStore
 * writes the members back into g_FlawPara with StoreFields. NumberPads builds the pad list that
 * both DoDataExchange and TapField use, so the two share one set of ranges and messages.
 */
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
#include "framework/SettingLimits.h"
#include "framework/UiState.h"
#include "platform/ui/DataExchange.h"

IMPLEMENT_DYNAMIC(CCommonSettingPag, CDataSettingsPage)

using namespace settinglimits;

namespace
{

constexpr int kMaxLines = CFlawPara::kMaxLines;

} // namespace

CCommonSettingPag::CCommonSettingPag()
    : CDataSettingsPage(IDD, FactsOfBlock(g_FlawPara, kFlawFileExtension, kFlawProjectFieldBytes,
                                          kFlawComponentFieldBytes, &GetFlawRoot))
{
}

void CCommonSettingPag::DoDataExchange(CDataExchange* pDX)
{
    CDataSettingsPage::DoDataExchange(pDX);
    // The pads are rebuilt on every exchange, so the lower limit for rows follows the points
    // counted at that moment.
    const std::vector<TypedField> pads = NumberPads();
    DDX_PadNumber(pDX, *PadOf(pads, IDC_ROWS), m_nRows, Touched(IDC_ROWS));
    DDX_PadNumber(pDX, *PadOf(pads, IDC_DISTANCE), m_fDistance, Touched(IDC_DISTANCE));
    DDX_PadNumber(pDX, *PadOf(pads, IDC_COLUMNS), m_nColumns, Touched(IDC_COLUMNS));
    // The grid and the point numbering divide by these.
    DDV_MinMaxShort(pDX, m_nColumns, 1, kMaxLines);
    DDV_MinMaxShort(pDX, m_nRows, 1, kMaxLines);
}

void CCommonSettingPag::FillProjectList()
{
    ShowBlockNames();
    m_nColumns = static_cast<SHORT>(g_FlawPara.m_nPointsPerLine);
    m_nRows = static_cast<SHORT>(g_FlawPara.m_nLines);
    m_fDistance = g_FlawPara.m_fDistance;
    UpdateData(FALSE);
    NoteShownNumbers({{IDC_DISTANCE, &g_FlawPara.m_fDistance, &m_fDistance}});
}

void CCommonSettingPag::EnableControls()
{
    // Columns and project are free unless data has been taken and no new name was given.
    const BOOL free = g_UiState.m_bDataTaken != 1 || HasNewName();
    for (int id : {int(IDC_PROJECT), int(IDC_COLUMNS)})
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(free);
    for (int id : {IDC_ROWS, IDC_DISTANCE})
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(TRUE);
}

BOOL CCommonSettingPag::ValidateAndStore()
{
    // When the names fail, the numeric fields are not stored and the block keeps its old values.
    if (!StoreTypedNames()) return FALSE;
    StoreFields(g_FlawPara);
    return TRUE;
}

void CCommonSettingPag::StoreFields(CFlawPara& into) const
{
    into.m_nPointsPerLine = static_cast<WORD>(m_nColumns);
    into.m_nLines = static_cast<WORD>(m_nRows);
    into.m_fDistance = NumberToStore(m_fDistance);
}

BOOL CCommonSettingPag::TapField(const MSG* pMsg)
{
    return TapTypedField(pMsg, NumberPads());
}

std::vector<CDataSettingsPage::TypedField> CCommonSettingPag::NumberPads() const
{
    // Without taken data, rows may go as low as 1 and message 104 is used.
    int measuredLines = 1;
    int rowsMessage = 104;
    if (g_UiState.m_bDataTaken == 1 && !HasNewName()) {
        // A zero points-per-line value is treated as 1, so the division below never divides by
        // zero.
        const int k = g_FlawPara.m_nPointsPerLine > 0 ? g_FlawPara.m_nPointsPerLine : 1;
        // The count is rounded up to whole lines, so a line that is only begun still counts: 23
        // points at 10 per line gives (23 + 9) / 10 = 3 lines.
        measuredLines = (g_UiState.m_nPointCounter + k - 1) / k;
        // With no points counted, the result is 0, which is raised to 1.
        if (measuredLines < 1) measuredLines = 1;
        rowsMessage = 103;
    }
    return {
        {IDC_DISTANCE, 106, 2, 1, DecimalRange(kFlawDistance)},
        {IDC_ROWS, rowsMessage, 4, 0, CValueRange(measuredLines, kMaxLines)},
        {IDC_COLUMNS, 105, 4, 0, WholeRange(kFlawPointsPerLine)},
    };
}
