#include "network/UploadManager.h"

#include <mutex>

#include "framework/SysPara.h"
#include "network/Md5.h"
#include "network/protocol/ProtocolCodec.h"
#include "platform/base/Exceptions.h"
#include "platform/base/SystemTime.h" // _time64 on the virtual clock
#include "platform/files/File.h"
#include "platform/threads/Clock.h"
#include "platform/threads/Event.h"
#include "platform/threads/ThreadApi.h"

// The program's system parameters (defined by the program, read here for the
// language and the device serial number).

namespace
{

constexpr DWORD kSecond = 1000;
constexpr DWORD kStepWaitMs = 31 * kSecond; // plan fetch: each step's answer, re-sendings included

constexpr int kLoginPauses = 31;       // keeper: the repeated web login
constexpr int kKeeperLoginPauses = 30; // keeper: server login after a reconnect
constexpr int kWorkerPollMs = 200;
constexpr int kReconnectDelayLimit = 15;
constexpr int kRefusalsBeforeGivingUp = 3;  // the server's check failed that often in a row: the file is given up
constexpr int kOpenTriesBeforeGivingUp = 3; // the file could not be opened that often: it is given up
constexpr int kStatusTransferFailed = 7;    // "本次传输失败"

// The manager's status texts of UploadStatus -2 ... 8, padded for the summary.
struct PaddedText {
    const TCHAR* text;
    int blanks;
};
constexpr PaddedText kSummaryTexts[11] = {{u"正在排队", 12},      {u"正在上传", 0},      {u"上传成功", 12},
                                          {u"数据类型不正确", 2}, {u"CRC校验失败", 6},   {u"文件已经存在", 5},
                                          {u"用户信息错误", 5},   {u"计划编号错误", 5},  {u"坐标数据错误", 5},
                                          {u"本次传输失败", 5},   {u"已传采集服务器", 2}};

void WipeString(std::string& secret)
{
    WipeSecret(secret.data(), secret.size());
    secret.clear();
}

} // namespace

CUploadManager* GetUploadManager(const BYTE deviceAddress[5])
{
    static std::mutex lock;
    static CUploadManager* manager = nullptr; // lives until the process ends
    std::lock_guard<std::mutex> hold(lock);
    if (!manager) manager = new CUploadManager(deviceAddress);
    return manager;
}

CUploadManager::CUploadManager(const BYTE deviceAddress[5])
{
    for (int i = 0; i < 11; ++i) {
        m_astrStatusText[i] = CString(kSummaryTexts[i].text) + CString(u' ', kSummaryTexts[i].blanks);
    }
    InitializeCriticalSection(&m_csUploadTasks);
    InitializeCriticalSection(&m_csAccount);
    m_hTaskQueued = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_hFetchAsks = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_tLastHeartbeat = m_tLastReceive = _time64(nullptr);
    SetDeviceAddress(deviceAddress);
    PrepareCollectClient();
    m_hWorkerThread = CreateThread(nullptr, 0, &CUploadManager::UploadWorkerThread, this, CREATE_SUSPENDED, nullptr);
    if (m_hWorkerThread) ResumeThread(m_hWorkerThread);
    m_bReady = 1;
}

CUploadManager::~CUploadManager()
{
    Shutdown();
    delete m_pClient;
    m_pClient = nullptr;
    EnterCriticalSection(&m_csAccount);
    WipeString(m_strLastPassword);
    LeaveCriticalSection(&m_csAccount);
    DeleteCriticalSection(&m_csAccount);
    DeleteCriticalSection(&m_csUploadTasks);
    if (m_hTaskQueued) CloseHandle(m_hTaskQueued);
    if (m_hFetchAsks) CloseHandle(m_hFetchAsks);
}

void CUploadManager::Shutdown()
{
    if (m_bStopping.exchange(TRUE)) return;
    if (m_hTaskQueued) SetEvent(m_hTaskQueued);
    if (m_pClient) m_pClient->RequestClose();
    for (HANDLE* thread : {&m_hWorkerThread, &m_hKeeperThread}) {
        if (*thread) {
            WaitForSingleObject(*thread, INFINITE);
            CloseHandle(*thread);
            *thread = nullptr;
        }
    }
    if (m_pClient) m_pClient->Stop();
}

void CUploadManager::SetDeviceAddress(const BYTE address[5])
{
    std::copy(address, address + 5, m_abyDeviceAddress);
    if (m_pClient) std::copy(address, address + 5, m_pClient->m_abyDeviceAddress);
}

void CUploadManager::SetFrameTypeByte(BYTE type)
{
    g_byFrameType = type;
}

int CUploadManager::AddUploadFile(CUploadFileInfo info, int front)
{
    if (info.m_strPlanCode.IsEmpty()) return -3;
    auto task = std::make_unique<CUploadTask>();
    {
        CFile file;
        if (!file.Open(info.m_strPath, CFile::modeRead | CFile::shareDenyNone)) return -2;
        task->m_byBlockUnits = info.m_byBlockUnits;
        task->m_byFlagA = info.m_byFlagA;
        task->m_strExtra = info.m_strExtra;
        try {
            task->m_nFileLength = static_cast<DWORD>(file.GetLength());
        } catch (CException* e) {
            e->Delete();
            file.Abort();
            return -2;
        }
        file.Abort();
    }
    // The name is cut from the wide path: a GBK trail byte can look like a backslash.
    const CString& path = info.m_strPath;
    int cut = path.ReverseFind(u'\\');
    if (cut < 0) cut = path.ReverseFind(u'/');
    task->m_strFileName = CCollectClient::ToMultiByte(path.Mid(cut + 1));
    task->m_strFileKey = CCollectClient::ToMultiByte(Md5OfFile(path));
    task->m_byFlagE = static_cast<BYTE>(info.m_nFlagE);
    task->m_dValueB = info.m_dValueB;
    task->m_dValueA = info.m_dValueA;
    task->m_strFileTime = info.m_strFileTime;
    task->m_strDeviceSerial = CCollectClient::ToMultiByte(g_SysPara.strDeviceSerialNum);
    task->m_strFileTitle = info.m_strFileTitle;
    task->m_strPlanCode = info.m_strPlanCode;
    task->m_byFlagD = info.m_byFlagD;
    task->m_byFlagC = info.m_byFlagC;
    task->m_byFlagB = 1;
    task->m_strPath = info.m_strPath;
    return QueueUploadTask(std::move(task), front);
}

int CUploadManager::QueueUploadTask(std::unique_ptr<CUploadTask> task, int front)
{
    const CString path = task->m_strPath;
    const CStringA key = task->m_strFileKey;
    EnterCriticalSection(&m_csUploadTasks);
    for (const auto& queued : m_listTasks) {
        if (queued->m_strPath == path) {
            LeaveCriticalSection(&m_csUploadTasks);
            return -1;
        }
    }
    if (front == 0) {
        m_listTasks.insert(m_listTasks.begin(), std::move(task));
    } else {
        m_listTasks.push_back(std::move(task));
    }
    LeaveCriticalSection(&m_csUploadTasks);
    if (m_hTaskQueued) SetEvent(m_hTaskQueued);

    auto entry = std::make_unique<CUploadStatusEntry>();
    entry->m_strKey = key;
    entry->m_nStatus = -2;
    EnterCriticalSection(&m_pClient->m_csStatusMap);
    m_pClient->m_mapStatus[CCollectClient::ToMultiByte(path).Str()] = std::move(entry);
    LeaveCriticalSection(&m_pClient->m_csStatusMap);
    return 0;
}

BOOL CUploadManager::AllUploadsDone()
{
    if (g_SysPara.m_nLanguage == 1) return TRUE;
    BOOL done = TRUE;
    EnterCriticalSection(&m_pClient->m_csStatusMap);
    for (const auto& [path, entry] : m_pClient->m_mapStatus) {
        if (entry->m_nStatus < 0) {
            done = FALSE;
            break;
        }
    }
    LeaveCriticalSection(&m_pClient->m_csStatusMap);
    return done;
}

void CUploadManager::GetUploadStatus(CString& text, int& protocolState, int& serverLoginState)
{
    text = CCollectClient::GetStatusText();
    protocolState = CProtocolCodec::GetProtocolState();
    serverLoginState = g_nServerLoginState;
}

void CUploadManager::BuildUploadSummary(CString& text, int& total, int& succeeded, int& finished)
{
    EnterCriticalSection(&m_pClient->m_csStatusMap);
    total = static_cast<int>(m_pClient->m_mapStatus.size());
    text.Format(u"本次传输总文件数：%d\r\n", total);
    succeeded = finished = 0;
    for (int status = -2; status <= 8; ++status) {
        if (status == -1) continue;
        int n = 0;
        for (const auto& [path, entry] : m_pClient->m_mapStatus) {
            if (entry->m_nStatus == status) ++n;
        }
        text.AppendFormat(u"%s：%d\r\n", m_astrStatusText[status + 2].GetString(), n);
        if (status == 0 || status == 8) succeeded += n;
        if (status >= 0) finished += n;
    }
    const CUploadStatusEntry* uploading = nullptr;
    for (const auto& [path, entry] : m_pClient->m_mapStatus) {
        if (entry->m_nStatus == -1) {
            uploading = entry.get();
            break;
        }
    }
    if (uploading) {
        text.AppendFormat(u"正在上传:%d,进度:%.1f", 1, static_cast<double>(uploading->m_fProgress));
        text += u"%";
    } else {
        text.AppendFormat(u"%s：%d\r\n", m_astrStatusText[1].GetString(), 0);
    }
    LeaveCriticalSection(&m_pClient->m_csStatusMap);
}

void CUploadManager::PurgeFinishedUploads()
{
    EnterCriticalSection(&m_pClient->m_csStatusMap);
    std::erase_if(m_pClient->m_mapStatus, [](const auto& item) { return item.second->m_nStatus >= 0; });
    LeaveCriticalSection(&m_pClient->m_csStatusMap);
}

int CUploadManager::RunUploadTask(const CString& path, CUploadTask& task)
{
    g_strCurrentFileKey.Empty();
    return m_pClient->UploadOneFile(path, task, TRUE);
}

DWORD CUploadManager::UploadWorkerThread(LPVOID parameter)
{
    auto* manager = static_cast<CUploadManager*>(parameter);
    while (!manager->m_bStopping) {
        manager->WorkerPass();
        manager->PauseBeforeNextPass();
    }
    return 0;
}

void CUploadManager::PauseBeforeNextPass()
{
    // A task queued or a stop from here on sets the event again; one made before
    // is seen below.
    if (m_hTaskQueued) ResetEvent(m_hTaskQueued);
    if (m_bStopping) return;
    EnterCriticalSection(&m_csUploadTasks);
    const bool idle = m_listTasks.empty();
    LeaveCriticalSection(&m_csUploadTasks);
    if (!idle || !m_hTaskQueued) {
        Sleep(kWorkerPollMs);
        return;
    }
    // An empty queue's polls find nothing: the worker sleeps until a task comes
    // and takes it at the poll that would have found it first.
    const DWORD since = GetTickCount();
    WaitForSingleObject(m_hTaskQueued, INFINITE);
    if (m_bStopping) return;
    const DWORD waited = GetTickCount() - since;
    Sleep(kWorkerPollMs - waited % kWorkerPollMs);
}

void CUploadManager::WorkerPass()
{
    std::unique_ptr<CUploadTask> taken;
    EnterCriticalSection(&m_csUploadTasks);
    if (!m_listTasks.empty()) {
        taken = std::move(m_listTasks.back());
        m_listTasks.pop_back();
    }
    LeaveCriticalSection(&m_csUploadTasks);
    if (!taken) return;

    CUploadTask copy = *taken;
    const int result = RunUploadTask(copy.m_strPath, copy);
    if (result == CCollectClient::UploadRefused && ++taken->m_nRefusals >= kRefusalsBeforeGivingUp) {
        // A file the server keeps refusing would hold every later file for good.
        m_pClient->GiveUpFile(copy.m_strPath);
    } else if (result == CCollectClient::UploadUnreadable && ++taken->m_nOpenFailures >= kOpenTriesBeforeGivingUp) {
        // So would a file deleted, or on a card pulled, since it was queued.
        m_pClient->GiveUpFile(copy.m_strPath, kStatusTransferFailed);
    } else if (result != 0) {
        // Back at the head: a failing file is tried again before any other.
        EnterCriticalSection(&m_csUploadTasks);
        m_listTasks.push_back(std::move(taken));
        LeaveCriticalSection(&m_csUploadTasks);
    }
    ++m_nTasksRun;
}

// ---- Link upkeep and plan fetch ------------------------------------------------

int CUploadManager::NextReconnectDelay(int delay)
{
    delay *= 2;
    return delay > kReconnectDelayLimit ? 2 : delay;
}

BOOL CUploadManager::WaitPauses(int pauses, DWORD ms, const std::function<bool()>& done)
{
    for (int i = 0; i < pauses && !done(); ++i) {
        if (m_bStopping) return FALSE;
        Sleep(ms);
    }
    return done() ? TRUE : FALSE;
}

void CUploadManager::PrepareCollectClient()
{
    if (!m_pClient) m_pClient = new CCollectClient;
    m_nHeartbeatInterval = 60;
    std::copy(m_abyDeviceAddress, m_abyDeviceAddress + 5, m_pClient->m_abyDeviceAddress);
    m_pClient->m_nHeartbeatInterval = m_nHeartbeatInterval;
    m_pClient->m_tLastHeartbeat = m_tLastHeartbeat.load();
    m_pClient->m_tLastReceive = m_tLastReceive.load();
    m_pClient->m_byRequestSequence = m_byHeartbeatSequence;
}

BOOL CUploadManager::ReconnectCollectClient()
{
    std::lock_guard<std::recursive_mutex> hold(m_pClient->LinkMutex());
    m_pClient->m_nState = CSocketLink::StateNone;
    PrepareCollectClient();
    m_pClient->Stop();
    m_pClient->Create(1, 4096);
    const BOOL connected = m_pClient->Connect(m_strServerAddress, static_cast<UINT>(m_nServerPort));
    if (connected) m_tLastHeartbeat = m_tLastReceive = _time64(nullptr);
    return connected;
}

BOOL CUploadManager::LoginCollectServer()
{
    if (!m_pClient) return FALSE;
    std::copy(m_abyDeviceAddress, m_abyDeviceAddress + 5, m_pClient->m_abyDeviceAddress);
    m_pClient->SendServerLogin();
    m_pClient->m_tLastReceive = _time64(nullptr);
    if (!m_bKeeperStarted.exchange(TRUE)) {
        m_hKeeperThread =
            CreateThread(nullptr, 0, &CUploadManager::ConnectionKeeperThread, this, CREATE_SUSPENDED, nullptr);
        if (m_hKeeperThread) ResumeThread(m_hKeeperThread);
    }
    return TRUE;
}

DWORD CUploadManager::ConnectionKeeperThread(LPVOID parameter)
{
    auto* manager = static_cast<CUploadManager*>(parameter);
    while (!manager->m_bStopping)
        manager->KeeperPass();
    return 0;
}

void CUploadManager::KeeperPass()
{
    CCollectClient& client = *m_pClient;
    const std::int64_t now = _time64(nullptr);
    WaitPauses(10, 100, [&client] { return !client.IsSendQueueEmpty(); });
    if (m_bStopping) return;

    auto guarded = [&client](const std::function<void()>& step) {
        // A step that throws marks the link broken and the pass goes on.
        try {
            step();
        } catch (CException* e) {
            e->Delete();
            client.MarkLinkBroken();
        } catch (const std::exception&) {
            client.MarkLinkBroken();
        }
    };
    bool stopped = false;
    guarded([&] {
        const int link = client.GetConnectCount();
        const bool silent = now - client.m_tLastReceive > 3 * static_cast<std::int64_t>(m_nHeartbeatInterval);
        // Marked broken (a login that went unanswered, a send that failed) on the
        // link there is now: answered heartbeats would keep it from ever falling
        // silent. A mark made on an earlier link is no reason to drop this one.
        const bool broken = g_nServerLoginState == -2 && client.BrokenLink() == link;
        // A link another thread (the plan fetch) made is looked after as well: the
        // keeper takes it over below and sees its login through.
        if (client.m_nState == CSocketLink::StateConnected && !silent && !broken && link == m_nKeeperLink) return;
        stopped = !RestoreLink((silent || broken) ? link : -1);
    });
    if (stopped || m_bStopping) return;
    // A plan fetch ran over the keeper's reconnect; if it left no web login, the
    // keeper makes it up now.
    if (m_bWsLoginOwed) guarded([&] { RepeatWsLogin(TRUE); });
    if (m_bStopping) return;
    guarded([&] { client.DrainSendQueue(); });
    guarded([&] { SendHeartbeat(); });
}

BOOL CUploadManager::RestoreLink(int condemned)
{
    CCollectClient& client = *m_pClient;
    // Links that close while their login is awaited are replaced at once, but a
    // server that keeps closing them is not called again and again without end:
    // from the second in a row on, the reconnects are paced 2, 4, 8 ... s apart.
    int drops = 0;
    int dropDelay = 1;
    for (;;) {
        if (drops > 1) {
            dropDelay = NextReconnectDelay(dropDelay);
            if (m_bStopping) return FALSE;
            Sleep(static_cast<DWORD>(dropDelay) * kSecond);
        }
        bool takenOver = false;
        int delay = 1;
        for (;;) {
            {
                // The test and the reconnect under one hold of the link mutex: a
                // link that another thread (the plan fetch) connected since the
                // keeper last looked is taken over, not torn down; that thread logs
                // in on it. A silent or broken link is replaced whoever made it.
                std::lock_guard<std::recursive_mutex> hold(client.LinkMutex());
                const int link = client.GetConnectCount();
                if (link != condemned && link != m_nKeeperLink && client.m_nState == CSocketLink::StateConnected) {
                    m_nKeeperLink = client.GetConnectCount();
                    takenOver = true;
                    break;
                }
                CCollectClient::SetStatusText(u"正在重新连接......");
                CProtocolCodec::SetProtocolState(-1);
                g_nServerLoginState = -1;
                if (ReconnectCollectClient()) {
                    m_nKeeperLink = client.GetConnectCount();
                    break;
                }
            }
            delay = NextReconnectDelay(delay);
            if (m_bStopping) return FALSE;
            Sleep(static_cast<DWORD>(delay) * kSecond);
        }
        condemned = -1;
        if (!takenOver) {
            g_nServerLoginState = -1;
            LoginCollectServer();
        }
        // On a link taken over the login is the other thread's, but unanswered it
        // is the keeper's to mend, as on its own link: the next round reconnects.
        // The 30 s are for a link that stays silent: one that closed (or was
        // replaced) meanwhile is reconnected at once.
        const int link = m_nKeeperLink;
        if (!WaitPauses(kKeeperLoginPauses, kSecond,
                        [&client, link] { return g_nServerLoginState >= 0 || client.LinkGone(link); }) ||
            g_nServerLoginState < 0) {
            if (m_bStopping) return FALSE;
            drops = client.LinkGone(link) ? drops + 1 : 0;
            continue;
        }
        if (!takenOver) CCollectClient::SetStatusText(u"登录采集服务器成功......");
        RepeatWsLogin(FALSE);
        return !m_bStopping;
    }
}

void CUploadManager::RepeatWsLogin(BOOL owed)
{
    // Never over a plan fetch: each web login resets the protocol state that the
    // other waits on, and the fetch's frames wait in the queue for this thread to
    // send them, so two logins at once starve each other for the whole wait. The
    // fetch logs in itself; a pass after it makes the login up if it is missing.
    // A fetch that asks for the turn while this login waits gets it at once:
    // the operator's dialog does not wait out the keeper's 31 s.
    std::unique_lock<std::mutex> turn(m_mxWsLogin, std::try_to_lock);
    if (!turn.owns_lock()) {
        m_bWsLoginOwed = TRUE;
        return;
    }
    // From here on a fetch that asks wakes the wait below (one that asked
    // before is counted).
    if (m_hFetchAsks) ResetEvent(m_hFetchAsks);
    if (m_nFetchesAsking > 0) {
        m_bWsLoginOwed = TRUE;
        return;
    }
    m_bWsLoginOwed = FALSE;
    CCollectClient& client = *m_pClient;
    // A fetch that ran meanwhile left a web login on the link, or the link went
    // again (the next reconnect logs in anew). Not the protocol state: the answer
    // to a request of the upload moves it as well.
    // A link that holds a web login while the protocol state says none (a
    // fetch reset it and gave up before its login went out) is logged in again.
    if (owed && ((client.HoldsWsLogin() && CProtocolCodec::GetProtocolState() >= 0) || g_nServerLoginState < 0)) return;
    EnterCriticalSection(&m_csAccount);
    const bool known = !m_strLastUser.empty();
    const CStringA user(m_strLastUser);
    CStringA password(m_strLastPassword);
    LeaveCriticalSection(&m_csAccount);
    if (!known) {
        WipeSecret(password);
        return;
    }
    const int link = client.GetConnectCount();
    if (client.AnswersOwed(link, CCollectClient::AnswerWsLogin) > 0) {
        // A fetch's web login whose wait ran out is still to be answered here, and
        // its answer would come first and be taken for this one's: the next pass
        // makes a new link and logs in there.
        WipeSecret(password);
        client.MarkLinkBroken(link);
        return;
    }
    CProtocolCodec::SetProtocolState(-1);
    const SentOn sent = client.SendWsLogin(user, password, TRUE);
    WipeSecret(password);
    // Its own answer, accepted or refused; not the protocol state, which the
    // answer to any earlier request (a file id, a resume list) moves as well.
    const auto answered = [&client, &sent] { return client.Answered(sent) != FALSE; };
    for (int pause = 0; pause < kLoginPauses && !answered(); ++pause) {
        if (m_bStopping || m_nFetchesAsking > 0 || client.m_nState != CSocketLink::StateConnected) break;
        if (m_hFetchAsks) {
            WaitForSingleObject(m_hFetchAsks, kSecond);
        } else {
            Sleep(kSecond);
        }
    }
    const bool gotAnswer = answered();
    if (m_bStopping) return;
    if (!gotAnswer && m_nFetchesAsking > 0) {
        // The fetch logs in itself (on another link, as this login's answer is
        // still owed here); should it leave the link without a web login, a
        // later pass makes it up.
        m_bWsLoginOwed = TRUE;
        return;
    }
    if (!gotAnswer) {
        // No answer (or the link went meanwhile): the next pass reconnects.
        client.MarkLinkBroken(link);
    }
    // An account refused here is not tried again until a plan fetch ends.
}

void CUploadManager::SendHeartbeat()
{
    CCollectClient& client = *m_pClient;
    if (_time64(nullptr) - client.m_tLastHeartbeat <= m_nHeartbeatInterval) return;
    m_byHeartbeatSequence = 0;
    CProtocolCodec codec;
    codec.m_bySequence = m_byHeartbeatSequence;
    std::vector<BYTE> frame;
    codec.BuildServerLogin(frame, m_abyDeviceAddress, 1, 0);
    m_byHeartbeatSequence = codec.m_bySequence;
    if (client.m_nState != CSocketLink::StateConnected) return;
    const int link = client.GetConnectCount();
    const int sent = client.Send(frame.data(), static_cast<int>(frame.size()));
    if (sent < static_cast<int>(frame.size())) client.MarkLinkBroken(link);
    CCollectClient::SetStatusText(u"正在发送心跳......");
    // One interval on, not to now: a late pass catches up.
    client.m_tLastHeartbeat += m_nHeartbeatInterval;
}

int CUploadManager::FetchPlanList(const CStringA& user, const CStringA& password, const CStringA& keyword)
{
    // The whole fetch is one web login: the keeper's repeated login waits for it
    // (see RepeatWsLogin), and one under way gives its turn up when asked.
    std::unique_lock<std::mutex> turn(m_mxWsLogin, std::defer_lock);
    ++m_nFetchesAsking;
    if (m_hFetchAsks) SetEvent(m_hFetchAsks);
    turn.lock();
    --m_nFetchesAsking;
    // However the fetch ends, the link keeps the web login the uploads need: a
    // fetch refused (a typo in the password), given up, or cut short leaves the
    // link without one, and the keeper's next pass logs in again with the last
    // account that worked. Owed while the turn is still held, so that pass comes
    // after this fetch.
    struct OweKeeperLogin {
        std::atomic<BOOL>& owed;
        ~OweKeeperLogin() { owed = TRUE; }
    } oweKeeperLogin{m_bWsLoginOwed};
    CCollectClient& client = *m_pClient;
    {
        std::lock_guard<std::recursive_mutex> hold(client.LinkMutex());
        if (client.m_nState < CSocketLink::StateConnected || g_nServerLoginState == -2) {
            client.Stop();
            g_nServerLoginState = -1;
            CProtocolCodec::SetProtocolState(-1);
            client.Create(1, 4096);
            if (!client.Connect(m_strServerAddress, static_cast<UINT>(m_nServerPort)) &&
                client.m_nLastError != WSAEISCONN) {
                return FetchNoConnection;
            }
        }
    }

    // Each step's 31 s are for its own answer, however often its request goes
    // out: a link that keeps dropping holds a step no longer than a server that
    // stays silent, and a slow server answering every step in time is served.
    StepWait wait;
    wait.Restart();
    // A link that goes meanwhile is made again and logged in by the keeper, which
    // the first login starts; so is one that went just after it was looked at
    // above (a cut the receive thread sees a moment later), whose login state is
    // still the dead link's.
    if (g_nServerLoginState < 0) LoginCollectServer();
    const auto serverLoggedIn = [&client] {
        return client.m_nState == CSocketLink::StateConnected && g_nServerLoginState >= 0;
    };
    if (AwaitAnswer(wait, serverLoggedIn, [] { return false; }) != Awaited::Answered) return FetchServerLogin;

    auto remember = [&] {
        EnterCriticalSection(&m_csAccount);
        WipeString(m_strLastPassword);
        m_strLastUser = user.Str();
        m_strLastPassword = password.Str();
        LeaveCriticalSection(&m_csAccount);
    };
    int result = AskForPlanList(user, password, keyword, TRUE);
    if (result != 0) return result;
    if (!g_strPlanListResult.BeginsWith("get")) {
        // The first list said "-1": log in again and ask once more.
        result = AskForPlanList(user, password, keyword, FALSE);
        if (result != 0) return result;
    }
    remember();
    return 0;
}

void CUploadManager::StepWait::Restart()
{
    start = GetTickCount();
}

DWORD CUploadManager::StepWait::Left() const
{
    const DWORD spent = GetTickCount() - start;
    return spent >= kStepWaitMs ? 0 : kStepWaitMs - spent;
}

CUploadManager::Awaited CUploadManager::AwaitAnswer(const StepWait& wait, const std::function<bool()>& answered,
                                                    const std::function<bool()>& gone)
{
    for (;;) {
        if (answered()) return Awaited::Answered;
        const DWORD left = wait.Left();
        if (left == 0 || m_bStopping) return Awaited::OutOfTime;
        Sleep(left < kSecond ? left : kSecond);
        if (!answered() && gone()) return Awaited::Gone;
    }
}

int CUploadManager::AskForPlanList(const CStringA& user, const CStringA& password, const CStringA& keyword, BOOL first)
{
    CCollectClient& client = *m_pClient;
    auto refused = [] { return g_nWsLoginError == CProtocolCodec::kWsLoginRefused; };
    auto linkLoggedIn = [&client] {
        return client.m_nState == CSocketLink::StateConnected && g_nServerLoginState >= 0;
    };
    // Two steps, each with its own wait from its start: the web login until one
    // of this round is answered, the plan list from then on. Every sending of a
    // step's request, and the wait for a new link's server login before it,
    // spends from that step's wait; a re-login for a plan request lost with its
    // link is part of asking for the list.
    BOOL login = first || m_bReady;
    BOOL listPending = !login;
    StepWait wait;
    wait.Restart();
    auto outOfTime = [&listPending] { return listPending ? FetchPlanListFailed : FetchWsLogin; };
    for (;;) {
        SentOn web;
        if (login) {
            // On a new link, once the keeper has logged it in to the server.
            if (AwaitAnswer(wait, linkLoggedIn, [] { return false; }) != Awaited::Answered) return outOfTime();
            // A web-login answer does not say whose it is. One still owed on this
            // link (the keeper's repeated login, which gave this fetch its turn,
            // or an earlier fetch's) could be taken for this fetch's, its token,
            // its refusal, its account; so could a plan list an earlier fetch gave
            // up on. The fetch
            // logs in on a new link, which the keeper makes and logs in to the
            // server, and the late answers go down with this one.
            const int link = client.GetConnectCount();
            if (client.AnswersOwed(link, CCollectClient::AnswerWsLogin) > 0 ||
                client.AnswersOwed(link, CCollectClient::AnswerPlanList) > 0) {
                client.MarkLinkBroken(link);
                continue;
            }
            if (first) {
                CProtocolCodec::SetProtocolState(-1);
            } else {
                g_strWsLoginResult.Empty();
            }
            web = client.SendWsLogin(user, password);
            // Its own answer: not the protocol state, which the answer to an
            // earlier request of the upload (a file id, a resume list) moves too.
            const Awaited awaited = AwaitAnswer(
                wait, [&] { return client.Answered(web) != FALSE; },
                [&] { return !web || client.WentDownWithItsLink(web); });
            if (awaited == Awaited::Answered && refused()) return -CProtocolCodec::kWsLoginRefused;
            if (awaited == Awaited::Gone) continue;
            if (awaited != Awaited::Answered) {
                // Given up: a login still queued does not go out later. One that
                // went out left the link without a web login (the protocol state
                // reset above), and its answer may still come, so no other login
                // can be asked on it: the link is marked broken, and the keeper
                // makes a new one and logs in with the last account that worked.
                if (!client.WithdrawFrame(web) && web && web->m_nLink != 0) client.MarkLinkBroken(web->m_nLink);
                return outOfTime();
            }
            if (!listPending) {
                // The plan step starts: its wait is its own.
                listPending = TRUE;
                wait.Restart();
            }
        }
        CProtocolCodec::SetProtocolState(0);
        g_strPlanListResult.Empty();
        g_strPlanListText.Empty();
        g_strPlanListTextUtf8.Empty();
        const SentOn plans = client.RequestPlanList(keyword);
        // The request is good only on the link of the web login: once that link
        // is gone, so is the login, whether the request went out before or
        // still waits to go out on the next link.
        const SentOn onLink = web ? web : plans;
        const Awaited awaited = AwaitAnswer(
            wait, [] { return !g_strPlanListResult.IsEmpty(); }, [&] { return client.WentDownWithItsLink(onLink); });
        if (awaited == Awaited::Answered) return 0;
        if (awaited == Awaited::OutOfTime) {
            client.WithdrawFrame(plans);
            return FetchPlanListFailed;
        }
        // Not sent after the new login as well: that would be answered twice.
        client.WithdrawFrame(plans);
        login = TRUE;
    }
}
