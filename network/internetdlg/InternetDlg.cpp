#include "network/internetdlg/InternetDlg.h"

#include <cstdint>
#include <vector>

#include "framework/DialogHelpers.h"
#include "framework/LangText.h"
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "network/UploadManager.h"
#include "network/netplansdlg/NETPlansDlg.h"
#include "network/protocol/CollectClient.h"
#include "platform/gdi/DC.h"
#include "platform/threads/ThreadQueue.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/WindowApi.h"

namespace
{
const TCHAR* const kNoServer = u"连接采集服务器失败\r\n是否需要退出？";
const TCHAR* const kNoPlan = u"您还没有选择计划列表，会导致上传\r\n不了文件，是否退出？";
const TCHAR* const kPlanListFailed = u"获取计划列表失败";
constexpr UINT kMessage200 = 200;
constexpr int kPadLimit = 20;
constexpr WPARAM kPowerKey = VK_F14; // the keypad's power key
} // namespace

BEGIN_MESSAGE_MAP(CInternetDlg, CDialog)
ON_BN_CLICKED(IDC_GET_PLANS, OnGetPlans)
ON_BN_CLICKED(IDC_OK, OnOK)
ON_BN_CLICKED(IDC_CANCEL, OnCancel)
ON_BN_CLICKED(IDC_REMEMBER, OnRemember)
ON_WM_TIMER()
ON_WM_CTLCOLOR()
ON_MESSAGE(kMessage200, OnMessage200)
END_MESSAGE_MAP()

CInternetDlg::CInternetDlg(CWnd* pParent) : CDialog(IDD, pParent), m_brWhite(RGB(255, 255, 255))
{
    const CMyPara& user = theApp.m_myPara;
    m_strUserName = user.m_strUserName;
    if (user.m_bRemember) m_strPassword = user.m_strUserPwd;
    m_strKeyWord = user.m_strKeyWord;
    m_nRemember = user.m_bRemember;
}

CString CInternetDlg::DigitsOf(const CString& serial)
{
    CString digits;
    for (int i = 0; i < serial.GetLength(); ++i) {
        const TCHAR c = serial[i];
        if (c >= u'0' && c <= u';') digits += c;
    }
    return digits;
}

void CInternetDlg::DeviceAddressOf(const CString& serial, BYTE address[5])
{
    // The leading decimal number of the kept characters, wrapped to 32 bits as
    // the device reads it.
    const CString digits = DigitsOf(serial);
    std::uint32_t value = 0;
    for (int i = 0; i < digits.GetLength() && digits[i] >= u'0' && digits[i] <= u'9'; ++i)
        value = value * 10u + static_cast<std::uint32_t>(digits[i] - u'0');
    for (int i = 0; i < 4; ++i)
        address[i] = static_cast<BYTE>(value >> (8 * i));
    address[4] = 0;
}

void CInternetDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PLANS, m_comboPlans);
    DDX_Text(pDX, IDC_USER, m_strUserName);
    DDX_Text(pDX, IDC_PASSWORD, m_strPassword);
    DDX_Text(pDX, IDC_KEYWORD, m_strKeyWord);
    DDX_Check(pDX, IDC_REMEMBER, m_nRemember);
}

BOOL CInternetDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ScaleDialogControls(this, &g_SysPara.m_fontNet1, g_SysPara.m_rcScreen);
    if (m_pUploadManager) {
        BYTE address[5] = {};
        DeviceAddressOf(g_SysPara.strDeviceSerialNum, address);
        m_pUploadManager->SetDeviceAddress(address);
        m_pUploadManager->m_strServerAddress = g_SysPara.m_strFtpAddress;
        m_pUploadManager->m_nServerPort = g_SysPara.m_nChannel;
        m_pUploadManager->SetFrameTypeByte(0x21);
    }
    for (int id : {IDC_USER, IDC_PASSWORD})
        if (CWnd* edit = GetDlgItem(id)) edit->EnableWindow(TRUE);
    if (!g_SysPara.m_listPlanCodes.IsEmpty()) {
        int index = 0, chosen = -1;
        for (POSITION pos = g_SysPara.m_listPlanCodes.GetHeadPosition(); pos != nullptr; ++index) {
            const CString& code = g_SysPara.m_listPlanCodes.GetNext(pos);
            m_comboPlans.InsertString(index, code);
            if (chosen < 0 && code == g_SysPara.m_strPlanCode) chosen = index;
        }
        if (chosen >= 0)
            m_comboPlans.SetCurSel(chosen);
        else
            m_comboPlans.SetWindowText(u"");
    }
    KillTimer(1);
    const CMyPara& user = theApp.m_myPara;
    const int planControls = user.m_nSelSystem == 0 ? SW_SHOW : SW_HIDE;
    for (int id : {IDC_GET_PLANS, IDC_PLAN_LABEL, IDC_PLANS})
        if (CWnd* control = GetDlgItem(id)) control->ShowWindow(planControls);
    SetDlgItemText(IDC_KEYWORD_LABEL, user.m_nSelSystem == 0 ? u"查询关键字" : u"流水号");
    if (user.m_bRemember) {
        CheckDlgButton(IDC_REMEMBER, BST_CHECKED);
        SetDlgItemText(IDC_USER, user.m_strUserName);
        SetDlgItemText(IDC_PASSWORD, user.m_strUserPwd);
        SetDlgItemText(IDC_KEYWORD, user.m_strKeyWord);
    } else {
        for (int id : {IDC_USER, IDC_PASSWORD, IDC_KEYWORD})
            SetDlgItemText(id, u"");
    }
    return TRUE;
}

BOOL CInternetDlg::Ask(const CString& text)
{
    return ShowPromptBox(text, CString(), 4) == 6;
}

void CInternetDlg::Tell(const CString& text)
{
    DropHeldInput();
    ShowPromptBox(text, CString(), 0);
}

void CInternetDlg::DropHeldInput()
{
    // The power key is never dropped: it goes on, behind the box's own input.
    std::vector<MSG> kept;
    MSG msg;
    while (::PeekMessage(&msg, nullptr, WM_KEYDOWN, WM_SYSCHAR, PM_REMOVE) ||
           ::PeekMessage(&msg, nullptr, WM_MOUSEMOVE, WM_RBUTTONUP, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Every filter lets the quit through: it is for the loops around.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        const bool key = msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_SYSKEYDOWN ||
                         msg.message == WM_SYSKEYUP;
        if (key && msg.wParam == kPowerKey) kept.push_back(msg);
    }
    for (const MSG& power : kept)
        ::PostMessage(power.hwnd, power.message, power.wParam, power.lParam);
}

void CInternetDlg::StoreAccount()
{
    CMyPara& user = theApp.m_myPara;
    user.m_strUserName = m_strUserName;
    user.m_strKeyWord = m_strKeyWord;
    user.m_bRemember = m_nRemember;
    user.m_strUserPwd = m_nRemember ? m_strPassword : CString();
}

int CInternetDlg::FillPlans(bool& faulty)
{
    g_SysPara.m_listPlanCodes.RemoveAll();
    int added = 0;
    for (const CString& code : LastPlanCodes(&faulty)) {
        m_comboPlans.InsertString(added, code);
        g_SysPara.m_listPlanCodes.AddTail(code);
        ++added;
    }
    return added;
}

void CInternetDlg::OnGetPlans()
{
    CWnd* button = GetDlgItem(IDC_GET_PLANS);
    if (!button || !button->IsWindowEnabled()) return;
    button->EnableWindow(FALSE);
    g_SysPara.m_strPlanCode.Empty();
    g_SysPara.m_strEnteredPlanCode.Empty();
    m_comboPlans.SetWindowText(u"");
    m_comboPlans.ResetContent();
    UpdateData(TRUE);

    const CString langFile = g_SysPara.GetLangFilePath();
    auto finish = [&] {
        button->EnableWindow(TRUE);
        button->SetFocus();
    };
    if (m_strUserName.IsEmpty()) {
        Tell(LoadLangMessage(256, langFile));
        return finish();
    }
    if (m_strPassword.IsEmpty()) {
        Tell(LoadLangMessage(257, langFile));
        return finish();
    }
    if (!m_pUploadManager) return finish();
    const int result = m_pUploadManager->FetchPlanList(CCollectClient::ToMultiByte(m_strUserName),
                                                       CCollectClient::ToMultiByte(m_strPassword),
                                                       CCollectClient::ToMultiByte(m_strKeyWord));
    if (result < 0) {
        const TCHAR* text = kPlanListFailed;
        switch (result) {
        case CUploadManager::FetchNoConnection:
            text = u"连接采集服务器失败";
            break;
        case CUploadManager::FetchServerLogin:
            text = u"登录采集服务器失败";
            break;
        case CUploadManager::FetchWsLogin:
            text = u"连接WS服务器失败";
            break;
        case -0xFE00:
            text = u"账号密码错误";
            break;
        default:
            break;
        }
        Tell(text);
        return finish();
    }
    g_SysPara.m_bServerLogin = 1;
    // A list that could not be read, or held a code that was refused, is the
    // list's failure, not a keyword without plans; no plan of it is chosen for
    // the operator (its readable codes stay in the list to be picked by hand).
    bool faulty = false;
    const int added = FillPlans(faulty);
    if (added > 0 && !faulty) m_comboPlans.SetCurSel(0);
    if (faulty)
        Tell(kPlanListFailed);
    else if (added == 0)
        Tell(LoadLangMessage(258, langFile));
    StoreAccount();
    finish();
}

void CInternetDlg::OnOK()
{
    UpdateData(TRUE);
    StoreAccount();
    g_SysPara.Write();
    if (g_SysPara.m_bServerLogin == 0 && !Ask(kNoServer)) return;
    if (m_comboPlans.GetCount() == 0 && !Ask(kNoPlan)) return;
    m_comboPlans.GetWindowText(g_SysPara.m_strPlanCode);
    EndDialog(IDOK);
}

void CInternetDlg::OnCancel()
{
    if (theApp.m_myPara.m_nSelSystem == 1) return EndDialog(IDCANCEL);
    if (g_SysPara.m_bServerLogin == 0) {
        if (Ask(kNoServer)) EndDialog(IDCANCEL);
        return;
    }
    if (g_SysPara.m_strPlanCode.IsEmpty() && !Ask(kNoPlan)) return;
    EndDialog(IDCANCEL);
}

void CInternetDlg::OpenPad(int id, int message)
{
    CWnd* edit = GetDlgItem(id);
    if (!edit) return;
    const CString prompt = LoadLangMessage(message, g_SysPara.GetLangFilePath());
    // The remembered password is never shown in clear: its pad starts empty.
    if (id == IDC_PASSWORD) {
        theApp.TypeSecretFullScreen(edit, prompt, kPadLimit);
        return;
    }
    edit->SetFocus();
    theApp.ShowKeyboardFullScreen(prompt, 0, kPadLimit, CValueRange(1.0, 10000.0), TRUE);
}

BOOL CInternetDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_LBUTTONDOWN) {
        const struct {
            int id;
            int message;
        } pads[] = {{IDC_USER, 256}, {IDC_PASSWORD, 257}, {IDC_KEYWORD, 273}};
        for (const auto& pad : pads) {
            CWnd* edit = GetDlgItem(pad.id);
            if (edit && pMsg->hwnd == edit->GetSafeHwnd()) {
                OpenPad(pad.id, pad.message);
                return TRUE;
            }
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

LRESULT CInternetDlg::OnMessage200(WPARAM, LPARAM)
{
    return 0;
}

void CInternetDlg::OnTimer(UINT_PTR nIDEvent)
{
    m_strStatus = CCollectClient::GetStatusText();
    CDialog::OnTimer(nIDEvent);
}

HBRUSH CInternetDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    HBRUSH brush = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    if (nCtlColor == CTLCOLOR_STATIC) {
        pDC->SetBkColor(RGB(255, 255, 255));
        return m_brWhite;
    }
    if (nCtlColor == CTLCOLOR_EDIT) return brush;
    return CtlColorWithButtonBrush(pDC, pWnd, nCtlColor, g_SysPara.m_brNetDialog, g_SysPara.m_brNetControl,
                                   RGB(0, 0, 0), RGB(255, 255, 255));
}
