// CChooseDlg: the pick list of the settings pages (dialog 140), a panel without
// a title made of one push button per option in a grid of 80 x 50 pixel cells,
// with a cancel button in the last cell of the bottom row.
//
// The caller sets g_UiState.m_nChooseCount, m_nChooseColumns, m_nChooseIndex,
// m_pChooseItems, m_rcChoose and m_nChoosePlace, then runs the dialog modally:
// IDOK leaves the chosen option in m_nChooseIndex, IDCANCEL leaves it unchanged.
// The constructor copies the fields, so the caller may change them while the
// panel is open; the captions must stay valid until OnInitDialog has run.
//
// Out-of-range input is clamped: columns to at least 1, the count to 1..100 (the
// command range holds 101 ids); a current index outside the options checks no
// button. One object lives on the caller's stack for one showing. UI thread only.
#pragma once

#include <memory>

#include "platform/base/CString.h"
#include "platform/base/Geometry.h"
#include "platform/gdi/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dialog.h"

class CDC;

class CChooseDlg : public CDialog
{
    DECLARE_DYNAMIC(CChooseDlg)
public:
    enum { IDD = 140 };
    enum { IDC_FIRST_CHOICE = 1144, IDC_LAST_CHOICE = 1244 };
    static constexpr int kMaxCount = IDC_LAST_CHOICE - IDC_FIRST_CHOICE;
    static constexpr int kCellHeight = 50;

    explicit CChooseDlg(CWnd* pParent = nullptr);
    ~CChooseDlg() override;

    // Opens with the keys on the current option (none current: on the cancel
    // cell), so Enter keeps the value.
    BOOL OnInitDialog() override;

    // The cancel button's font where its caption is wider than a cell in the
    // first font ("Cancel"): the same face made smaller. It outlives the buttons.
    CFont m_fontCancel;
    // The options' font where the widest option is wider than a cell in the
    // first font ("Surface"): the same face made smaller, one size for every
    // option so that they read alike. It outlives the buttons.
    CFont m_fontOptions;
    // The option buttons and, last, the cancel button; made by OnInitDialog.
    std::unique_ptr<CButton[]> m_pButtons;
    SHORT m_nCount = 0;
    SHORT m_nColumns = 1;
    const CString* m_pItems = nullptr;
    SHORT m_nChosen = 0;
    CRect m_rcAnchor;
    SHORT m_nPlace = 0;
    int m_nButtonWidth = 80; // a cell's width in pixels

protected:
    // The options' captions made to fit their cells (m_fontOptions).
    void FitOptionCaptions();
    // Commands 1144..1244: an option closes with IDOK, the cancel button with
    // IDCANCEL; ids past the cancel button are ignored.
    void OnChoose(UINT nID);
    // Enter that no option takes (the keys on the cancel cell): the cancel.
    void OnOK() override;
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    DECLARE_MESSAGE_MAP()
};
