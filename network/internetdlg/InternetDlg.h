// CInternetDlg: the modal login dialog (2048) in which the operator enters the
// collection-server account, fetches the plan list and chooses the plan under
// which saved files are uploaded. It also tells the upload manager the server
// address, the port and the device address.
//
// The password is a secret: the edit masks it, the pad for it opens empty
// (an accepted text replaces it, a cancelled pad leaves it), and the user
// parameters keep it only while "remember" is ticked. The plan fetch blocks the
// UI thread while the network steps wait. UI thread only.
#pragma once

#include "platform/gdi/Brush.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"

class CUploadManager;

class CInternetDlg : public CDialog
{
public:
    enum { IDD = 2048 };
    enum {
        IDC_USER = 2053,
        IDC_PASSWORD = 2055,
        IDC_KEYWORD = 2056,
        IDC_KEYWORD_LABEL = 2060,
        IDC_GET_PLANS = 2054,
        IDC_PLAN_LABEL = 2058,
        IDC_PLANS = 2057,
        IDC_REMEMBER = 2059,
        IDC_OK = 1085,
        IDC_CANCEL = 1086
    };

    explicit CInternetDlg(CWnd* pParent = nullptr);

    void SetUploadManager(CUploadManager* pManager) { m_pUploadManager = pManager; }
    // The characters "0" to ";" of a serial number; its leading decimal number,
    // least significant byte first, then 0, is the device address.
    static CString DigitsOf(const CString& serial);
    static void DeviceAddressOf(const CString& serial, BYTE address[5]);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnGetPlans();

    CUploadManager* m_pUploadManager = nullptr;
    CComboBox m_comboPlans;
    CString m_strUserName;
    CString m_strPassword;
    CString m_strKeyWord;
    int m_nRemember = 0;
    CString m_strStatus;
    CBrush m_brWhite;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // Buttons 1085 and 1086; Enter and Escape reach them too, so the questions
    // before leaving without a login or a plan are never skipped.
    void OnOK() override;
    void OnCancel() override;
    void OnRemember() {}
    // Window message 200 is taken and answered 0.
    LRESULT OnMessage200(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR nIDEvent);
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    // The last plan list into the combo and the system parameters' list; the
    // count. `faulty`: the list could not be read or a code was refused.
    int FillPlans(bool& faulty);
    void StoreAccount();
    // The pad over the whole screen for edit `id` with prompt `message`; the
    // password pad starts empty and leaves the password as it was when cancelled.
    void OpenPad(int id, int message);
    BOOL Ask(const CString& text);
    // A result box: what the operator keyed or tapped while the fetch held the
    // dialog is dropped first, or the box would take it and close unread.
    void Tell(const CString& text);
    // Takes the key and stylus messages queued, and the input still waiting to be
    // queued, off the thread's queue without handling them; the power key's are
    // queued again, behind.
    static void DropHeldInput();

    DECLARE_MESSAGE_MAP()
};
