// CStrengthDlg: the main window of R8X00Strength (dialog 102), run modally by
// the application for the whole life of the program. It fills the screen with
// the UI state's layout, shows its command row in the current language with the
// UI state's fonts and colours, and is the target of the messages the framework
// and the acquisition post to the main window.
//
// Lifecycle: constructed without a parent by start-up, made the application's
// main window, DoModal, destroyed when the loop ends. UI thread only; the
// acquisition thread reaches it through posted messages alone.
#pragma once

#include "acquisition/WaveInfo.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dialog.h"

class CButtonPanel;
class CDC;
class CSample;
class CWaveView;

class CStrengthDlg : public CDialog {
public:
    enum { IDD = 102 };
    // The command buttons.
    enum {
        IDC_SAMPLE = 1000,
        IDC_PARAM = 1001,
        IDC_SAVE = 1002,
        IDC_RETEST = 1003,
        IDC_SPARE = 1004,
        IDC_FILE = 1005,
        IDC_EXIT = 1007,
    };

    explicit CStrengthDlg(CWnd* pParent = nullptr);
    ~CStrengthDlg() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // The command row along the bottom: six columns of a sixth of the screen.
    void LayoutButtonRow();

    CButtonPanel* m_pButtonPanel = nullptr;
    CWaveInfo m_waveInfo;
    CSample* m_pSample = nullptr;
    DWORD m_nSampleThreadId = 0;
    CWaveView* m_pWaveView = nullptr;
    CButton m_btnParam;
    CButton m_btnSample;
    CButton m_btnSave;
    CButton m_btnRetest;
    CButton m_btnFile;
    CButton m_btnExit;
    CButton m_btnSpare;

protected:
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    DECLARE_MESSAGE_MAP()
};
