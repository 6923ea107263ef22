// CDataSettingsDlg: the testing programs' settings dialog (dialog 134), run
// modally by the main dialog's Para. command. It works on its program's
// parameter block directly and keeps the copy taken when it opened
// (m_paraBackup); it borrows the main dialog's settings page (a
// CDataSettingsPage) and lends the page its new-name flag.
//
// Opening: with no data taken the block is read from its file again; the page
// is shown inside the dialog. OK stores the page, completes the measured
// component under its old names when new ones were given (a failed save keeps
// the dialog open), saves the block's file, applies the block to the document
// (to a component in hand only the fields the user changed) and has the main
// screen computed and shown again.
//
// After OK the block holds what the pages showed and the user confirmed: a
// field the user typed into or picked in holds what he gave, whatever its text
// (the pages tell it by the touch, CTouchedFields, never by comparing texts);
// an untouched field that shows the block's value with fewer digits keeps the
// block's digits, so an OK without a change leaves every byte of the block's
// file; and what a confirmed advanced dialog derives by itself (the strength
// curve of the rule it shows) goes in. The names go in as the pair the page
// showed once the user gave either; else the block keeps its own, also where
// the page shows the last opened component in their place.
//
// What the component in hand takes is told from m_paraShown, the block as the
// pages show it: what an OK with nothing typed would store. It is taken when
// the page is filled, and the advanced settings add theirs when confirmed; a
// value a page or advanced dialog shows by itself (the rule's own curve, the
// last opened component's name) is no change of the user's, and the component
// keeps its own. Cancel gives the page back
// and puts the copy back into the block, saving it when a zero calibration was
// confirmed meanwhile; after the advanced settings a confirmed calibration
// keeps its sampling values through that Cancel, and a calibration or a reset
// ends the dialog.
//
// What differs between the programs are the hooks under "what the program
// adds": how its block is read from its file and applied to its document,
// what OK does to the component in hand when no new names were given, how its
// results are computed and shown again, and its advanced settings.
//
// `Para` is the block (with the sampling fields SamplingFieldsOf and
// StoreSamplingFields know), `Page` the program's settings page.
//
// Lifecycle: on the stack of the main dialog's Para. command for one modal
// run, without a parent window. The page is borrowed from OnInitDialog
// (AttachPage) until OK or Cancel. The whole block is assigned under the
// sampling block lock, as the acquisition thread reads its sampling fields.
// UI thread only.
#pragma once

#include <cstring>

#include "acquisition/SamplingBlock.h"
#include "framework/DataNames.h"
#include "framework/DataSettingsPage.h"
#include "framework/FieldInput.h"
#include "framework/ParamImage.h"
#include "framework/SamplingFields.h"
#include "framework/TestMainDlg.h"
#include "framework/UiState.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/TabCtrl.h"

// The window side every settings dialog shares: its controls, the tab
// control's notification, the colours and the Advanced button.
class CDataSettingsDlgBase : public CDialog
{
    DECLARE_DYNAMIC(CDataSettingsDlgBase)
public:
    enum { IDC_TAB = 1001, IDC_ADVANCED = 1024 };

    CDataSettingsDlgBase(UINT nIDTemplate, CTestMainDlg* pMain);

    void DoDataExchange(CDataExchange* pDX) override;

    int m_bNewName = 0;
    CTabCtrl m_tabCtrl;
    CButton m_btnOK;
    CButton m_btnCancel;
    CButton m_btnAdvanced;

protected:
    // Texts of the template and scaling, as the dialog opens.
    void ApplyLookOnOpen();
    // The tab control only holds the page's place.
    void OnSelchangeTab(NMHDR*, LRESULT* pResult) { *pResult = 0; }
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    // The Advanced button.
    virtual void OnAdvanced() = 0;
    // The page made a child of this dialog (the tab control hidden), given
    // the names the component in hand was measured under, filled, enabled
    // and shown; the page back to the main dialog, hidden.
    void LendPage(CDataSettingsPage* pPage, const CString& measuredProject, const CString& measuredComponent);
    void TakeBackPage(CDataSettingsPage* pPage);

    CTestMainDlg* m_pMainDlg;

    DECLARE_MESSAGE_MAP()
};

template <class Para, class Page> class CDataSettingsDlg : public CDataSettingsDlgBase
{
public:
    // `pMain` completes its component; `pPage` is its settings page, lent
    // while the dialog is open; `block` is the program's parameter block,
    // `pfnSaveBlock` saves it to its file.
    CDataSettingsDlg(UINT nIDTemplate, CTestMainDlg* pMain, Page* pPage, Para& block, void (*pfnSaveBlock)())
        : CDataSettingsDlgBase(nIDTemplate, pMain), m_pLentPage(pPage), m_block(block), m_pfnSaveBlock(pfnSaveBlock)
    {
    }

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        ApplyLookOnOpen();
        // What was changed in memory since the file was read counts for
        // nothing while no data is taken.
        if (g_UiState.m_bDataTaken == 0) {
            CSamplingBlockLock lock;
            LoadBlockFile();
        }
        m_paraBackup = m_block;
        // Before the page's fill, which may set fields of the block itself.
        m_paraOpened.CopyWholeImage(m_block);
        LayoutControls();
        AttachPage(m_pLentPage);
        // Compared with the block image to image after OK: a field no page
        // shows must hold the block's own value here, also one the block's
        // assignment leaves out, or an OK with nothing typed would count as
        // a change in a program whose start-up set such a field.
        m_paraShown.CopyWholeImage(m_block);
        if (m_pCommonPage) {
            m_pCommonPage->StoreFields(m_paraShown);
            // The names as the page shows them: the component box may show
            // the last opened component in place of the block's.
            CopyToGbkField(m_paraShown.m_szProject, sizeof m_paraShown.m_szProject, m_pCommonPage->GetProjectText());
            CopyToGbkField(m_paraShown.m_szComponent, sizeof m_paraShown.m_szComponent, m_pCommonPage->m_strComponent);
        }
        return TRUE;
    }

    void OnCancel() override
    {
        ReturnPage();
        AssignBlock(m_paraBackup);
        if (g_UiState.m_bZeroRequested) m_pfnSaveBlock();
        CDialog::OnCancel();
    }

    // After the advanced settings: a confirmed zero calibration keeps only its
    // sampling values through the Cancel that ends this dialog; a reset
    // request ends it as cancelled too. TRUE when the dialog ended.
    BOOL EndAfterAdvanced()
    {
        if (g_UiState.m_bZeroRequested) {
            StoreSamplingFields(m_paraBackup, SamplingFieldsOf(m_block));
            OnCancel();
            return TRUE;
        }
        if (g_UiState.m_bResetRequested) {
            OnCancel();
            return TRUE;
        }
        return FALSE;
    }

    Para m_paraBackup;
    // The block as the dialog opened with it, every field of its image.
    Para m_paraOpened;
    // The block as the pages showed it before anything was typed.
    Para m_paraShown;
    Page* m_pCommonPage = nullptr;

protected:
    void OnOK() override
    {
        if (!m_pCommonPage || !m_pCommonPage->ValidateAndStore()) return;
        KeepUnchangedNames();

        if (g_UiState.m_bDataTaken == 1 && m_bNewName == 1) {
            // The measured component is completed and saved under the names it
            // was measured with; the new names start the next one. A component
            // that could not be saved stays, and so does the dialog.
            if (!CompleteUnderOldNames()) return;
            m_pMainDlg->ResetDisplay();
        } else {
            KeepComponent();
        }

        m_pfnSaveBlock();
        // A component in hand takes only what the user changed here; a new
        // one (nothing measured, or the names changed) takes the whole block.
        ApplyBlockToDocument(g_UiState.m_bDataTaken == 1 ? &m_paraShown : nullptr);
        if (g_UiState.m_bDataTaken == 1 && HasResults()) {
            g_UiState.m_bModified = 1;
            // An OK that changed nothing gives the component nothing to
            // compute: its results stay as its file holds them, also ones an
            // older program or a damaged card left otherwise than this
            // evaluation gives them, so that the file keeps every byte.
            if (ChangedHere())
                ShowResultsAgain();
            else
                ShowResultsAsTheyStand();
        } else {
            ShowWithoutResults();
        }
        ReturnPage();
        CDialog::OnOK();
    }

    void OnAdvanced() override
    {
        const Para before(m_block);
        Para asShown(m_block);
        const BOOL confirmed = RunAdvancedSettings(asShown);
        if (EndAfterAdvanced()) return;
        // What the advanced fields showed by themselves is no change of the
        // user's; a field already changed in an earlier run stays changed.
        if (confirmed) m_paraShown.FollowUnchangedFields(before, asShown);
    }

    // The names the page showed go into the block as a pair once the user gave
    // either: a new name, or a project or component other than the page showed
    // (they were checked as a pair). Otherwise the block and m_paraShown keep
    // the names the block had when the dialog opened, which the page may show
    // otherwise (the last opened component), so that an OK without a change
    // leaves every byte of the block's file and the component its name.
    void KeepUnchangedNames()
    {
        const bool given =
            m_bNewName == 1 ||
            std::memcmp(m_block.m_szProject, m_paraShown.m_szProject, sizeof m_block.m_szProject) != 0 ||
            std::memcmp(m_block.m_szComponent, m_paraShown.m_szComponent, sizeof m_block.m_szComponent) != 0;
        if (given) return;
        CSamplingBlockLock lock;
        for (Para* p : {&m_block, &m_paraShown}) {
            std::memcpy(p->m_szProject, m_paraOpened.m_szProject, sizeof p->m_szProject);
            std::memcpy(p->m_szComponent, m_paraOpened.m_szComponent, sizeof p->m_szComponent);
        }
    }

    // ---- what the program adds ----
    // The block read from its file (under the sampling block lock).
    virtual void LoadBlockFile() = 0;
    // The dialog's controls placed on the screen.
    virtual void LayoutControls() { LayoutSettingsDialog(this); }
    // OK without new names for a measured component, before the block is
    // saved: what becomes of the component in hand.
    virtual void KeepComponent() {}
    // The saved block into the program's document: with `pShown` (the block
    // as the pages showed it) only the fields that differ from it.
    virtual void ApplyBlockToDocument(const Para* pShown) = 0;
    // With data taken: whether the component in hand has results to compute.
    virtual BOOL HasResults() const { return TRUE; }
    // Whether the OK gave the component anything its results come from: the
    // block differs from what the pages showed before anything was typed.
    virtual BOOL ChangedHere() const { return m_block.SameImage(m_paraShown) ? FALSE : TRUE; }
    // The results computed with the new settings and the main screen refreshed.
    virtual void ShowResultsAgain() = 0;
    // The main screen refreshed with the results as they stand.
    virtual void ShowResultsAsTheyStand() = 0;
    // OK with no results to compute.
    virtual void ShowWithoutResults() {}
    // The program's advanced settings, run modally on the block. TRUE when
    // they were confirmed; `asShown` then holds the block as their fields
    // showed it before anything was typed.
    virtual BOOL RunAdvancedSettings(Para& asShown) = 0;

    void AttachPage(Page* pPage)
    {
        m_pCommonPage = pPage;
        LendPage(pPage, ReadGbkField(m_block.m_szProject, sizeof m_block.m_szProject),
                 ReadGbkField(m_block.m_szComponent, sizeof m_block.m_szComponent));
    }

    void ReturnPage() { TakeBackPage(m_pCommonPage); }

    void AssignBlock(const Para& from)
    {
        CSamplingBlockLock lock;
        m_block = from;
    }

    // The measured component completed and saved under the names it was
    // measured with (the block as this dialog found it); the new names stay in
    // the block. FALSE when the save failed (it said why): the block then keeps
    // naming the measured component, which the caller must not drop, so that
    // nothing is lost while the dialog stays open.
    BOOL CompleteUnderOldNames()
    {
        Para renamed(m_block);
        AssignBlock(m_paraBackup);
        const BOOL saved = m_pMainDlg->CompleteComponent();
        if (!saved) {
            std::memcpy(renamed.m_szProject, m_paraBackup.m_szProject, sizeof renamed.m_szProject);
            std::memcpy(renamed.m_szComponent, m_paraBackup.m_szComponent, sizeof renamed.m_szComponent);
        }
        AssignBlock(renamed);
        return saved;
    }

private:
    Page* m_pLentPage;
    Para& m_block;
    void (*m_pfnSaveBlock)();
};
