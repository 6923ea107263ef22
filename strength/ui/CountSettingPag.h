// CCountSettingPag: the calculation page of the strength program (dialog 149):
// the regional rule, the material type that picks the rule's coefficients
// (aggregate, cement under rule 11, sand under rule 12), the coefficients shown
// for it, the velocity correction factor, and under rule 7 the outlier option
// and the confidence of the estimate.
//
// The page keeps the rule as an index (m_nRule): ShowCalcPara takes it from the
// block, a pick sets it, StoreCalcPara stores it. The rule's name is only shown,
// so a rule survives a screen in either language, also one never shown.
//
// Lifecycle: owned by the advanced settings dialog, which creates its window
// as a child, shows it under Cal. Para., has it store on OK and destroys it
// with itself. UI thread only.
#pragma once

#include "framework/FieldInput.h"
#include "platform/ui/Edit.h"
#include "platform/ui/PropertyPage.h"

class CDC;
class CTestPara;

class CCountSettingPag : public CPropertyPage, public CTouchedFields
{
    DECLARE_DYNAMIC(CCountSettingPag)
public:
    enum { IDD = 149 };
    enum {
        IDC_AGGREGATE = 1019,
        IDC_RULE = 1020,
        IDC_CONFIDENCE = 1021,
        IDC_CEMENT = 1022,
        IDC_COEF_A = 1057,
        IDC_COEF_B = 1058,
        IDC_COEF_C = 1059,
        IDC_COEF_D = 1060,
        IDC_VELOCITY_FACTOR = 1061,
        IDC_OUTLIER = 1062,
        IDC_AGGREGATE_LABEL = 1068,
        IDC_CEMENT_LABEL = 1073,
        IDC_CONFIDENCE_LABEL = 1076,
        IDC_SAND = 2062,
    };

    CCountSettingPag();
    ~CCountSettingPag() override;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;

    // The page from g_TestPara (a rule or type without a row shows row 0).
    void ShowCalcPara();
    // Coefficients, visibility and enabling from the rule and the shown type.
    void ApplyRule();
    // The page into g_TestPara: the rule and type shown with their curve
    // whole (the coefficients of the table's row and the rule's curve file,
    // whatever curve the block held), the factor and the confidence as the
    // user gave them or else with the block's own digits. Nothing is written
    // to the parameter file.
    void StoreCalcPara();
    // The members and fields as they stand into `into` (no exchange first):
    // what StoreCalcPara stores when nothing was typed since the last fill.
    void StoreFields(CTestPara& into) const;
    // The material type shown for the rule: cement (11), sand (12), else aggregate.
    int ShownType() const;

    int m_bKeepEditable = 0;
    CEdit m_editCement;
    float m_fCoefA = 0.0f;
    float m_fCoefB = 0.0f;
    float m_fCoefC = 0.0f;
    float m_fCoefD = 0.0f;
    float m_fVelocityFactor = 0.0f;
    int m_bOutlierOnly = 0;
    CEdit m_editRule;
    CEdit m_editAggregate;
    CEdit m_editConfidence;
    CEdit m_editVelocityFactor;
    CEdit m_editSand;
    int m_nRule = 0;
    // The block's confidence as the last fill found it: the field shows two
    // decimals.
    float m_fShownConfidence = 0.0f;

protected:
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    DECLARE_MESSAGE_MAP()
};
