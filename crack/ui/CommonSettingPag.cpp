#include "crack/ui/CommonSettingPag.h"

#include "crack/data/CrackPara.h"
#include "crack/data/CrackPaths.h"
#include "crack/ui/CrackGlobals.h"
#include "framework/DataNames.h"
#include "framework/FieldInput.h"
#include "framework/SettingLimits.h"
#include "framework/UiState.h"
#include "platform/ui/DataExchange.h"

IMPLEMENT_DYNAMIC(CCommonSettingPag, CDataSettingsPage)

using namespace settinglimits;

// The component field of a sampling record holds 20 bytes.
CCommonSettingPag::CCommonSettingPag()
    : CDataSettingsPage(
          IDD, FactsOfBlock(g_CrackPara, kCrackFileExtension, sizeof g_CrackPara.m_szProject, 20, &GetCrackRoot))
{
}

void CCommonSettingPag::DoDataExchange(CDataExchange* pDX)
{
    CDataSettingsPage::DoDataExchange(pDX);
    const std::vector<TypedField> pads = NumberPads();
    DDX_PadNumber(pDX, *PadOf(pads, IDC_DISTANCE), m_fDistance, Touched(IDC_DISTANCE));
    DDX_PadNumber(pDX, *PadOf(pads, IDC_STEP), m_fStep, Touched(IDC_STEP));
    DDX_PadNumber(pDX, *PadOf(pads, IDC_START), m_fStart, Touched(IDC_START));
}

void CCommonSettingPag::FillProjectList()
{
    ShowBlockNames();
    m_fStart = g_CrackPara.m_fStart;
    m_fStep = g_CrackPara.m_fStep;
    UpdateData(FALSE);
    NoteShownNumbers({{IDC_START, &g_CrackPara.m_fStart, &m_fStart}, {IDC_STEP, &g_CrackPara.m_fStep, &m_fStep}});
}

void CCommonSettingPag::EnableControls()
{
    if (g_UiState.m_bDataTaken == 1 && !HasNewName()) {
        if (CWnd* project = GetDlgItem(IDC_PROJECT)) project->EnableWindow(FALSE);
        return;
    }
    for (int id : {int(IDC_PROJECT), int(IDC_STEP), int(IDC_START), int(IDC_DISTANCE)})
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(TRUE);
}

BOOL CCommonSettingPag::ValidateAndStore()
{
    if (!StoreTypedNames()) return FALSE;
    StoreFields(g_CrackPara);
    return TRUE;
}

void CCommonSettingPag::StoreFields(CCrackPara& into) const
{
    into.m_fStart = NumberToStore(m_fStart);
    into.m_fStep = NumberToStore(m_fStep);
}

BOOL CCommonSettingPag::TapField(const MSG* pMsg)
{
    return TapTypedField(pMsg, NumberPads());
}

std::vector<CDataSettingsPage::TypedField> CCommonSettingPag::NumberPads() const
{
    return {
        {IDC_DISTANCE, 106, 2, 1, DecimalRange(kCrackDistance)},
        {IDC_START, 103, 2, 1, DecimalRange(kCrackStart)},
        {IDC_STEP, 104, 2, 1, DecimalRange(kCrackStep)},
    };
}
