// CUploadManager: the strength program's one owner of the data-file upload. It
// keeps the queue of files to upload, runs the upload worker thread (one file at
// a time through the collection-server client), keeps the link to the server
// usable with the connection keeper thread (reconnect with back-off, server
// login, queued frames, heartbeats) and fetches the plan list for the login
// dialog.
//
// Lifecycle: the main dialog gets the one manager with GetUploadManager from its
// OnInitDialog; it lives until the process ends. Construction makes the client
// and starts the worker; the first server login (the first FetchPlanList) starts
// the keeper. Shutdown ends both threads and every wait of the client (the
// destructor calls it); tests make their own manager and end it that way. The
// reply state is process-wide, so only one manager may run at a time.
//
// Threads: the UI thread queues files, reads the status and summary, purges and
// fetches plans; the worker uploads; the keeper upkeeps the link; the client's
// receive thread decodes replies. UploadTaskLock guards the task queue; the
// client's locks guard its status map and send queue.
//
// After each reconnect and server login the keeper repeats the web-service login
// with the account of the last successful FetchPlanList (held in memory only,
// never logged), so that interrupted uploads go on without the operator.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "network/UploadFileInfo.h"
#include "network/UploadTask.h"
#include "network/protocol/CollectClient.h"
#include "platform/base/CString.h"
#include "platform/threads/CriticalSection.h"

class CUploadManager
{
public:
    // FetchPlanList results besides 0 and -0xFE00 (account refused).
    enum { FetchNoConnection = -1, FetchServerLogin = -2, FetchWsLogin = -3, FetchPlanListFailed = -4 };

    explicit CUploadManager(const BYTE deviceAddress[5]);
    ~CUploadManager();
    CUploadManager(const CUploadManager&) = delete;
    CUploadManager& operator=(const CUploadManager&) = delete;

    void SetDeviceAddress(const BYTE address[5]);
    void SetFrameTypeByte(BYTE type);

    // 0 queued; -1 the same path is already queued; -2 the file cannot be read;
    // -3 no plan code. front 0: served after every task already queued.
    int AddUploadFile(CUploadFileInfo info, int front);
    int QueueUploadTask(std::unique_ptr<CUploadTask> task, int front);
    BOOL AllUploadsDone();
    void GetUploadStatus(CString& text, int& protocolState, int& serverLoginState);
    void BuildUploadSummary(CString& text, int& total, int& succeeded, int& finished);
    void PurgeFinishedUploads();

    // Blocks the calling (UI) thread: 0 plan list arrived; -1 no connection;
    // -2 server login; -3 web-service login; -4 plan list; -0xFE00 account refused.
    // Each step (server login, web login, plan list, in each round) waits up to
    // 31 s for its answer, however often its request goes out again; the result
    // names the step whose wait ran out. A keeper's repeated web login under way
    // gives the fetch its turn at once; as its answer is still owed on that
    // link, the fetch logs in on a new one. Plans, refusal and the account
    // remembered come from the answer to the fetch's own web login.
    int FetchPlanList(const CStringA& user, const CStringA& password, const CStringA& keyword);

    void PrepareCollectClient();
    BOOL ReconnectCollectClient();
    BOOL LoginCollectServer();
    int RunUploadTask(const CString& path, CUploadTask& task);

    // Ends the worker and the keeper, and every wait of the client; idempotent.
    void Shutdown();
    // The pause before the next reconnect attempt: 2, 4, 8, 2, 4, 8 ... seconds.
    static int NextReconnectDelay(int delay);

    BYTE m_bReady = 0;
    CCollectClient* m_pClient = nullptr;
    HANDLE m_hKeeperThread = nullptr;
    std::atomic<std::int64_t> m_tLastHeartbeat{0};
    std::atomic<std::int64_t> m_tLastReceive{0};
    CString m_strServerAddress; // written by the login dialog
    int m_nServerPort = 0;
    int m_nHeartbeatInterval = 60;
    BYTE m_byHeartbeatSequence = 0;
    std::vector<std::unique_ptr<CUploadTask>> m_listTasks; // the last element is the head
    CString m_astrStatusText[11];
    HANDLE m_hWorkerThread = nullptr;
    BYTE m_abyDeviceAddress[5] = {};
    // Files the worker has finished with, whatever became of them (the upload
    // benchmark times a file up to here; tests may wait on it).
    std::atomic<int> m_nTasksRun{0};

private:
    static DWORD UploadWorkerThread(LPVOID parameter);
    static DWORD ConnectionKeeperThread(LPVOID parameter);
    void WorkerPass();
    // The worker's pause before its next look at the queue: 200 ms; with nothing
    // queued, until a task is queued (or the manager stops) and then on to the
    // look at which the 200 ms polls would have found it.
    void PauseBeforeNextPass();
    void KeeperPass();
    // The keeper's step 3: reconnect with back-off, log in, log in to the web
    // service again; takes over instead a link that another thread connected
    // since (waits for that thread's login and reconnects when it is not
    // answered). `condemned`: the connect count of a link found silent or
    // broken, replaced even when another thread made it (-1: none). FALSE when
    // the manager is shutting down.
    BOOL RestoreLink(int condemned);
    // owed: the login a fetch ran over, made up only when the link still lacks it.
    // On a link that still owes a web-login answer it logs in nowhere: it marks
    // the link broken, and the next pass logs in on a new one.
    void RepeatWsLogin(BOOL owed);
    void SendHeartbeat();
    BOOL WaitPauses(int pauses, DWORD ms, const std::function<bool()>& done);
    // The wait of one step of the plan fetch: 31 s of the clock from the step's
    // start, which every sending of its request spends from.
    struct StepWait {
        DWORD start = 0;
        void Restart();
        DWORD Left() const;
    };
    // The plan fetch's wait for an answer: pauses of a second (the last one
    // shorter) until `answered` or the step's wait is out. `gone` (the request
    // went down with its link) is looked at after each pause, so every sending
    // of a request costs at least one pause.
    enum class Awaited { Answered, Gone, OutOfTime };
    Awaited AwaitAnswer(const StepWait& wait, const std::function<bool()>& answered, const std::function<bool()>& gone);
    // One web login and plan request of the fetch (`first` FALSE: the second,
    // after a list that said "-1"). A request that went down with its link goes
    // out again on the next link once the keeper has logged that link in to the
    // server; a plan request lost so lost the web login too, made again first as
    // part of the plan step. 0 a list arrived; the refusal; FetchWsLogin when the
    // web login's wait ran out, FetchPlanListFailed when the plan list's did.
    int AskForPlanList(const CStringA& user, const CStringA& password, const CStringA& keyword, BOOL first);

    CRITICAL_SECTION m_csUploadTasks;
    // Set (auto-reset) when a task is queued and when the manager stops.
    HANDLE m_hTaskQueued = nullptr;
    std::atomic<BOOL> m_bStopping{FALSE};
    std::atomic<BOOL> m_bKeeperStarted{FALSE};
    // Held by a plan fetch for its whole run and by the keeper's repeated web
    // login (which only tries it, and gives it up unanswered when a fetch asks
    // for it); owed when the keeper found it taken or gave it up.
    std::mutex m_mxWsLogin;
    std::atomic<BOOL> m_bWsLoginOwed{FALSE};
    // Fetches waiting for the web-login turn; the event (auto-reset) wakes the
    // keeper's wait for its login when one asks.
    std::atomic<int> m_nFetchesAsking{0};
    HANDLE m_hFetchAsks = nullptr;
    int m_nKeeperLink = 0;     // keeper thread: the connect count of the link it made or took over
    std::string m_strLastUser; // the account of the last successful FetchPlanList
    std::string m_strLastPassword;
    CRITICAL_SECTION m_csAccount;
};

// The process's one manager, built on the first call with that device address;
// later calls return it and ignore the argument.
CUploadManager* GetUploadManager(const BYTE deviceAddress[5]);
