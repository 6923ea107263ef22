// CWifiDlg: the full-screen modal dialog (2032) in which the operator picks a
// WiFi network, types its key and connects, and enters the collection server's
// address and port. Lists and the connect go through the wireless commands
// (WifiCommands.h); success is judged by the status strip's network flag
// (UploadHost.h), looked at once a second for 21 ticks after Connect.
//
//   CWifiDlg dlg;                    // no parent
//   dlg.SetUploadManager(manager);   // kept, never read
//   dlg.DoModal();                   // the result is not looked at
//
// The server address, the port and "no network, no prompt" go into g_SysPara
// in memory at Connect and OK; the login dialog writes them to the file. The
// saved network's key (g_SysPara.m_strPassword) is shown masked only; the pad
// for the key starts empty. The dialog never changes m_strSSID or
// m_strPassword. Lives on the caller's stack; UI thread only.
#pragma once

#include "platform/base/CString.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"

class CDC;
class CUploadManager;

class CWifiDlg : public CDialog
{
    DECLARE_DYNAMIC(CWifiDlg)
public:
    enum { IDD = 2032 };
    enum {
        IDC_WIFI_GROUP = 2043,
        IDC_ADAPTER = 2036,
        IDC_NETWORK = 2037,
        IDC_SEARCH = 2033,
        IDC_KEY = 2038,
        IDC_CONNECT = 2034,
        IDC_SERVER_GROUP = 2046,
        IDC_SERVER_ADDRESS = 2039,
        IDC_SERVER_PORT = 2040,
        IDC_NO_NET_PROMPT = 2041,
    };
    enum { kWaitTimer = 1, kWaitPeriod = 1000, kWaitTicks = 21 };
    // The key pad's limit in 8-bit bytes, the server address's.
    enum { kKeyLimit = 20, kAddressLimit = 50, kPortLimit = 3 };

    explicit CWifiDlg(CWnd* pParent = nullptr);

    void SetUploadManager(CUploadManager* pManager) { m_pUploadManager = pManager; }

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override;

    void OnSearch();
    void OnConnect();
    void OnTimer(UINT_PTR nIDEvent);

    CString m_strAdapter;
    CComboBox m_cbAdapter;
    CComboBox m_cbNetwork;
    CString m_strNetwork;
    CString m_strKey;
    int m_nWaitTicks = 0;
    CUploadManager* m_pUploadManager = nullptr;

protected:
    // Selects the saved network when the list has it and shows its key.
    void PreselectSavedNetwork();
    void LayoutGroups();
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    DECLARE_MESSAGE_MAP()
};
