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

#include "acquisition/SamplingBlock.h"
#include "framework/SamplingFields.h"
#include "framework/TestMainDlg.h"
#include "framework/UiState.h"
#include "platform/ui/Dialog.h"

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

protected:
    // The page made a child of this dialog (the tab control hidden), filled,
    // enabled and shown.
    void AttachPage(Page* pPage)
    {
        m_pCommonPage = pPage;
        if (CWnd* tab = GetDlgItem(IDC_TAB)) tab->ShowWindow(SW_HIDE);
        if (m_pCommonPage && m_pCommonPage->GetSafeHwnd()) {
            m_pCommonPage->SetParent(this);
            m_pCommonPage->m_pNewName = &m_bNewName;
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
    // the block. FALSE when the save failed.
    BOOL CompleteUnderOldNames()
    {
        const Para renamed(m_block);
        AssignBlock(m_paraBackup);
        const BOOL saved = m_pMainDlg->CompleteComponent();
        AssignBlock(renamed);
        return saved;
    }

    void SaveBlock() { m_pfnSaveBlock(); }

private:
    CTestMainDlg* m_pMainDlg;
    Para& m_block;
    void (*m_pfnSaveBlock)();
};
