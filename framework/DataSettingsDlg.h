// CDataSettingsDlg: what the testing programs' settings dialogs (dialog 134)
// share. Each works on its program's parameter block directly and keeps the
// copy taken when it opened (m_paraBackup); it borrows the main dialog's
// settings page (a CDataSettingsPage) and lends the page its new-name flag.
// Cancel gives the page back and puts the copy back into the block, saving it
// when a zero calibration was confirmed meanwhile; after the advanced settings
// a confirmed calibration keeps its sampling values through that Cancel, and a
// calibration or a reset ends the dialog. What OK stores and refreshes is the
// program's.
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
#include <functional>

#include "acquisition/SamplingBlock.h"
#include "framework/DataNames.h"
#include "framework/DialogHelpers.h"
#include "framework/LangText.h"
#include "framework/SamplingFields.h"
#include "framework/TestMainDlg.h"
#include "framework/UiState.h"
#include "platform/ui/Button.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/TabCtrl.h"

template <class Para, class Page>
class CDataSettingsDlg : public CDialog {
public:
    enum { IDC_TAB = 1001, IDC_ADVANCED = 1024 };

    // `pMain` lends its page and completes its component; `block` is the
    // program's parameter block, `pfnSaveBlock` saves it to its file.
    CDataSettingsDlg(UINT nIDTemplate, CTestMainDlg* pMain, Para& block, void (*pfnSaveBlock)())
        : CDialog(nIDTemplate, nullptr), m_pMainDlg(pMain), m_block(block), m_pfnSaveBlock(pfnSaveBlock)
    {
    }

    void DoDataExchange(CDataExchange* pDX) override
    {
        CDialog::DoDataExchange(pDX);
        DDX_Control(pDX, IDC_TAB, m_tabCtrl);
        DDX_Control(pDX, IDOK, m_btnOK);
        DDX_Control(pDX, IDCANCEL, m_btnCancel);
        DDX_Control(pDX, IDC_ADVANCED, m_btnAdvanced);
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

    int m_bNewName = 0;
    Para m_paraBackup;
    Page* m_pCommonPage = nullptr;
    CTabCtrl m_tabCtrl;
    CButton m_btnOK;
    CButton m_btnCancel;
    CButton m_btnAdvanced;

protected:
    // Opening: the template's texts and scaling; with no data taken the block
    // is read from its file again (`loadFile`, under the sampling block lock),
    // as what was changed in memory since counts for nothing; the copy Cancel
    // puts back is taken.
    void OpenOnBlock(const std::function<void()>& loadFile)
    {
        ApplyLangToDialog(this, m_nIDTemplate, g_UiState.m_strLangFile);
        ScaleDialogControls(this, &g_UiState.m_fonts[1], g_UiState.m_rcScreen);
        if (g_UiState.m_bDataTaken == 0) {
            CSamplingBlockLock lock;
            loadFile();
        }
        m_paraBackup = m_block;
    }

    // The tab control only holds the page's place.
    void OnSelchangeTab(NMHDR*, LRESULT* pResult) { *pResult = 0; }

    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
    {
        CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
        return CommonCtlColor(pDC, pWnd, nCtlColor, g_UiState.m_crText, g_UiState.m_brBack, g_UiState.m_brBack2,
                              g_UiState.m_crBack);
    }

    // The page made a child of this dialog (the tab control hidden), filled,
    // enabled and shown.
    void AttachPage(Page* pPage)
    {
        m_pCommonPage = pPage;
        if (CWnd* tab = GetDlgItem(IDC_TAB)) tab->ShowWindow(SW_HIDE);
        if (m_pCommonPage && m_pCommonPage->GetSafeHwnd()) {
            m_pCommonPage->SetParent(this);
            m_pCommonPage->m_pNewName = &m_bNewName;
            m_pCommonPage->m_strMeasuredProject = ReadGbkField(m_block.m_szProject, sizeof m_block.m_szProject);
            m_pCommonPage->m_strMeasuredComponent = ReadGbkField(m_block.m_szComponent, sizeof m_block.m_szComponent);
            m_pCommonPage->FillProjectList();
            m_pCommonPage->EnableControls();
            m_pCommonPage->ShowWindow(SW_SHOW);
        }
        UpdateData(FALSE);
    }

    // The page back to the main dialog, hidden.
    void ReturnPage()
    {
        if (!m_pCommonPage || !m_pCommonPage->GetSafeHwnd()) return;
        m_pCommonPage->SetParent(m_pMainDlg);
        m_pCommonPage->m_pNewName = nullptr;
        m_pCommonPage->ShowWindow(SW_HIDE);
    }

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

    void SaveBlock() { m_pfnSaveBlock(); }

private:
    CTestMainDlg* m_pMainDlg;
    Para& m_block;
    void (*m_pfnSaveBlock)();
};
