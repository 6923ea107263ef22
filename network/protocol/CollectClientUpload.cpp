// The upload procedure of one file: key, file id, resume query, the missing
// blocks, end of session. Runs on the upload worker thread only.
#include <algorithm>
#include <functional>
#include <new>

#include "network/Md5.h"
#include "network/protocol/CollectClient.h"
#include "network/protocol/ProtocolCodec.h"
#include "platform/base/Exceptions.h"
#include "platform/files/File.h"
#include "platform/threads/Clock.h"

namespace
{

constexpr DWORD kSecond = 1000;
constexpr int kFsidPauses = 32;
constexpr int kResumePauses = 62;
constexpr int kResumeInTimePauses = 59; // an answer seen later counts as none
constexpr int kEndSessionPauses = 30;
constexpr int kFsidRoundsBeforeResend = 10;
constexpr int kKeyReads = 3; // reads of a file that keeps changing before its key is taken as it is
// The pause before a further try once the server answers late: doubled each
// round from the first, up to the last.
constexpr DWORD kFirstSpacing = 16 * kSecond;
constexpr DWORD kLastSpacing = 256 * kSecond;

// The next of a run of pauses that end on whole seconds from `from` (the one
// that ends `due` ms on): a worker that wakes late shortens the next pause
// instead of stretching the run, so "30 one-second pauses" stay 30 seconds of
// the clock on a loaded machine too, where each wake-up comes a little late.
DWORD PauseUntil(DWORD from, DWORD due)
{
    const DWORD gone = GetTickCount() - from;
    return gone < due ? due - gone : 0;
}

} // namespace

BOOL CCollectClient::NoteUnanswered(int link, const std::function<bool()>& answered)
{
    // The rounds count on one link: the server of a new one has not been late yet.
    if (link != m_nLateLink) {
        m_nLateLink = link;
        m_nLateRounds = 0;
        m_bServerLate = FALSE;
    }
    if (++m_nLateRounds < kLateRoundsBeforeSpacing) return !m_bClosing;
    m_bServerLate = TRUE;
    const int doublings = std::min(m_nLateRounds - kLateRoundsBeforeSpacing, 8);
    const DWORD spacing = std::min(kFirstSpacing << doublings, kLastSpacing);
    const DWORD from = GetTickCount();
    for (DWORD waited = 0; waited < spacing && !answered(); waited += kSecond) {
        // The pause is for a live link that stays silent: a request that went
        // down with its link is asked again as soon as the link is back.
        if (LinkGone(link)) {
            m_nLateRounds = 0;
            m_bServerLate = FALSE;
            break;
        }
        SetStatusText(kServerLateText);
        if (!Pause(PauseUntil(from, waited + kSecond))) return FALSE;
    }
    return !m_bClosing;
}

void CCollectClient::NoteAnswered()
{
    m_nLateRounds = 0;
    m_bServerLate = FALSE;
}

BOOL CCollectClient::WaitUntilConnected()
{
    while (m_nState != StateConnected) {
        if (!Pause(300)) return FALSE;
    }
    return !m_bClosing;
}

BOOL CCollectClient::WaitForServerLogin()
{
    while (g_nServerLoginState < 0) {
        if (!Pause(kSecond)) return FALSE;
        SetStatusText(u"正在等待登录采集服务器......");
    }
    return !m_bClosing;
}

CStringA CCollectClient::GetFileKey(const CStringA& ansiPath, DWORD& length)
{
    EnterCriticalSection(&m_csStatusMap);
    auto found = m_mapStatus.find(ansiPath.Str());
    const bool known = found != m_mapStatus.end();
    if (known) found->second->m_nStatus = -1;
    LeaveCriticalSection(&m_csStatusMap);
    if (!known) SetStatusText(u"正在计算文件MD5值......");

    // Taken anew at every pass: a file changed since it was queued is sent as it
    // is now, under the key of what is sent. The size and time around the read
    // tell a file that changed while it was read; such a key is taken again.
    CStringA key;
    for (int read = 0; read < kKeyReads; ++read) {
        CFileStatus before, after;
        const bool readable = CFile::GetStatus(m_strCurrentPath, before);
        if (readable) key = ToMultiByte(Md5OfFile(m_strCurrentPath));
        if (!readable || !CFile::GetStatus(m_strCurrentPath, after)) {
            key = CStringA();
            m_keyFileSize = 0;
            m_keyFileTime = CTime();
            break;
        }
        m_keyFileSize = before.m_size;
        m_keyFileTime = before.m_mtime;
        if (before.m_size == after.m_size && before.m_mtime == after.m_mtime) break;
        if (!Pause(kSecond)) break;
    }
    length = static_cast<DWORD>(m_keyFileSize);
    // A file sent under another key is another file to the server.
    if (key != m_strPurposeKey) {
        m_strPurposeKey = key;
        NewFilePurpose();
    }

    EnterCriticalSection(&m_csStatusMap);
    auto& entry = m_mapStatus[ansiPath.Str()];
    if (!entry) entry = std::make_unique<CUploadStatusEntry>();
    entry->m_strKey = key;
    entry->m_nStatus = -1;
    LeaveCriticalSection(&m_csStatusMap);
    return key;
}

BOOL CCollectClient::KeyIsCurrent()
{
    CFileStatus now;
    return CFile::GetStatus(m_strCurrentPath, now) && now.m_size == m_keyFileSize && now.m_mtime == m_keyFileTime;
}

SentOn CCollectClient::RequestFsid(CUploadTask& task)
{
    if (!WaitUntilConnected()) return nullptr;
    if (CProtocolCodec::GetProtocolState() < 0) return nullptr;
    CProtocolCodec codec = MakeCodec();
    std::vector<BYTE> frame;
    codec.BuildFsidRequest(frame, m_abyDeviceAddress, task);
    SentOn sent = QueueFrame(std::move(frame), m_nFilePurpose);
    SetStatusText(u"正在获取FSID......");
    return sent;
}

int CCollectClient::RequestFsidAndWait(CUploadTask& task, BOOL force)
{
    task.m_strFileKey = GetFileKey(ToMultiByte(m_strCurrentPath), task.m_nFileLength);
    // A file that could not be read (gone while its key was taken) has no key to
    // ask for: the server takes such a request for a bad one.
    if (task.m_strFileKey.IsEmpty()) return 0;
    int rounds = 0;
    SentOn request;
    bool lost = false;
    for (;;) {
        ++rounds;
        if (force || lost || rounds > kFsidRoundsBeforeResend || g_strCurrentFileKey.Get() != task.m_strFileKey) {
            g_strCurrentFileKey.Set(task.m_strFileKey);
            // Without a web login (after a reconnect, until the keeper's login is
            // answered) the request cannot go out: it waits for the login, not 32 s
            // for the answer to a request never sent.
            for (;;) {
                WaitForServerLogin();
                WaitUntilConnected();
                g_strFsidResult.Empty();
                // One request at a time: one still waiting in the queue is replaced.
                WithdrawFrame(request);
                request = RequestFsid(task);
                if (request) break;
                if (!Pause(kSecond)) return 0;
                SetStatusText(u"正在等待获取FSID......");
            }
            rounds = 0;
            lost = false;
        }
        auto answered = [] { return !g_strFsidResult.IsEmpty() || CProtocolCodec::GetProtocolState() == 2; };
        if (!(CProtocolCodec::GetProtocolState() >= 2 && !g_strFsidResult.IsEmpty())) {
            // The 32 s are for a link that stays silent; a request that went down
            // with its link is asked again as soon as the link is back.
            const DWORD from = GetTickCount();
            for (int pause = 0; pause < kFsidPauses && !answered(); ++pause) {
                if ((lost = WentDownWithItsLink(request) != FALSE)) break;
                if (!Pause(PauseUntil(from, static_cast<DWORD>(pause + 1) * kSecond))) return 0;
                SetStatusText(u"正在等待获取FSID......");
            }
        }
        if (m_bClosing) return 0;
        if (answered()) {
            NoteAnswered();
            return 0;
        }
        if (lost) continue;
        // Any answer to the file's requests ends the spacing, the ones asked
        // before included. (A request still queued waits for the link there is.)
        const int link = request && request->m_nLink ? request->m_nLink.load() : GetConnectCount();
        if (!NoteUnanswered(link, answered)) return 0;
        if (answered()) {
            NoteAnswered();
            return 0;
        }
        g_strCurrentFileKey.Empty();
        if (!Pause(100)) return 0;
    }
}

int CCollectClient::QueryTransferResult(const CStringA& key)
{
    ++m_nResultQueries;
    if (key.IsEmpty()) {
        ShowWorkerMessage(u"pmd5 error");
        return -3;
    }
    if (CProtocolCodec::GetProtocolState() < 0) return -2;
    g_pResumeInfo.Discard();
    CProtocolCodec codec = MakeCodec();
    std::vector<BYTE> frame;
    codec.BuildResultQuery(frame, m_abyDeviceAddress, key);
    const SentOn request = QueueFrame(std::move(frame), m_nFilePurpose);
    SetStatusText(u"正在获取文件传输结果......");

    // The pauses end on whole seconds from the query, so "within 59 pauses"
    // stays "within 59 seconds" on a loaded machine too.
    const DWORD asked = GetTickCount();
    int pauses = 0;
    while (!g_pResumeInfo.Get() && pauses < kResumePauses) {
        // The window is for a link that stays silent: a query that went down
        // with its link has no answer to wait for.
        if (WentDownWithItsLink(request)) return -2;
        if (!Pause(PauseUntil(asked, static_cast<DWORD>(pauses + 1) * kSecond))) return -2;
        ++pauses;
        SetStatusText(u"正在等待获取文件传输结果......");
    }
    // Never sent (no link all along): it is not left to go out after the next
    // query and be answered twice.
    const bool unsent = WithdrawFrame(request) != FALSE;
    bool inTime = g_pResumeInfo.Get() && pauses <= kResumeInTimePauses;
    Pause(300);
    if (inTime) {
        NoteAnswered();
    } else if (!unsent && !WentDownWithItsLink(request) && CProtocolCodec::GetProtocolState() >= 0) {
        // Unanswered on a live link. Once the server answers late round after
        // round, an answer that comes while the next try waits is this file's
        // as it stands (no block went out since), and is taken.
        if (!NoteUnanswered(request->m_nLink, [] { return g_pResumeInfo.Get() != nullptr; })) return -2;
        inTime = m_nLateRounds >= kLateRoundsBeforeSpacing && g_pResumeInfo.Get();
        if (inTime) NoteAnswered();
    }
    if (!inTime) return -2;
    const ResumeList info = g_pResumeInfo.Get();
    if (!info) return -2;
    return (*info)[0] == 0 ? 0 : -1;
}

BOOL CCollectClient::NeedsNewFsid() const
{
    const ResumeList info = g_pResumeInfo.Get();
    return !info || (*info)[0] == -1;
}

int CCollectClient::QueryUntilAnswered(const CStringA& key, CUploadTask& task)
{
    int result;
    do {
        if (!WaitUntilConnected()) return -2;
        if (g_strCurrentFileKey.IsEmpty()) g_strCurrentFileKey.Set(key);
        result = QueryTransferResult(g_strCurrentFileKey.Get());
        if (result != -3 && NeedsNewFsid()) {
            RequestFsidAndWait(task, TRUE);
            if (!WaitUntilConnected()) return -2;
            if (g_strCurrentFileKey.IsEmpty()) g_strCurrentFileKey.Set(key);
            result = QueryTransferResult(g_strCurrentFileKey.Get());
        }
        // Without a web login no query goes out and the answer is -2 at once: wait
        // as a query does, while the keeper (or the operator) logs in again.
        if (result == -2 && CProtocolCodec::GetProtocolState() < 0) {
            if (!Pause(kSecond)) return -2;
            SetStatusText(u"正在等待获取文件传输结果......");
        }
    } while (result == -2 && !m_bClosing);
    return result;
}

int CCollectClient::SendFileData(CFile& file, ULONGLONG length, const CStringA& ansiPath, int blockSize,
                                 std::vector<BYTE>& block, CProtocolCodec& codec)
{
    const ResumeList info = g_pResumeInfo.Get(); // kept alive while the list is walked
    const long long total = (static_cast<long long>(length) - 1) / blockSize + 1;
    std::size_t next = 1;
    int sent = 0;
    for (long long b = 0; static_cast<ULONGLONG>(b) * blockSize < length; ++b) {
        if (!info) break;
        const SHORT count = (*info)[0];
        const bool wanted = count == -1 || (next <= static_cast<std::size_t>(count > 0 ? count : 0) &&
                                            next < info->size() && (*info)[next] == b);
        if (!wanted) continue;
        ++next;

        const ULONGLONG offset = static_cast<ULONGLONG>(b) * blockSize;
        const UINT want = static_cast<UINT>(std::min<ULONGLONG>(blockSize, length - offset));
        UINT got = 0;
        try {
            file.Seek(static_cast<LONGLONG>(offset), CFile::begin);
            got = file.Read(block.data(), want);
        } catch (CException* e) {
            e->Delete();
            got = 0;
        }
        // A file that shrank since its key was taken: the block is not what the
        // server was promised; the next pass takes the key again.
        if (got != want) return sent;
        std::vector<BYTE> frame;
        codec.BuildFileChunk(frame, m_abyDeviceAddress, g_strCurrentFileKey.Get(),
                             static_cast<BYTE>(codec.m_nBlockUnits), static_cast<SHORT>(b), static_cast<SHORT>(got),
                             block.data());
        for (;;) {
            if (!WaitUntilConnected()) return sent;
            if (Send(frame.data(), static_cast<int>(frame.size())) >= 0) break;
            if (!Pause(kSecond)) return sent;
        }
        ++sent;

        const float progress = static_cast<float>(static_cast<double>(b + 1) / (static_cast<double>(total) * 0.01));
        EnterCriticalSection(&m_csStatusMap);
        auto& entry = m_mapStatus[ansiPath.Str()];
        if (!entry) {
            entry = std::make_unique<CUploadStatusEntry>();
            entry->m_strKey = g_strCurrentFileKey.Get();
            entry->m_nStatus = -1;
        }
        entry->m_fProgress = progress;
        LeaveCriticalSection(&m_csStatusMap);

        CString status;
        status.Format(u"已发送%.02f", static_cast<double>(progress));
        SetStatusText(status + u"%......");
        Pause(50);
    }
    return sent;
}

int CCollectClient::EndSession(CUploadTask& task)
{
    if (g_strCurrentFileKey.IsEmpty()) g_strCurrentFileKey.Set(task.m_strFileKey);
    const std::string& key = task.m_strFileKey.Str();
    bool lost = false;
    // Cleared for the first end only: an answer to an earlier end of this
    // session, however late, answers the ends asked after it.
    g_strEndSessionKey.Empty();
    g_strEndSessionResult.Empty();
    for (;;) {
        if (g_strEndSessionKey.Get().Str().starts_with(key)) break;
        if (!WaitUntilConnected()) return -1;
        // Asked again after the link went: on the new link once it is logged in.
        if (lost && (!WaitForServerLogin() || !WaitUntilConnected())) return -1;
        const int link = GetConnectCount();
        CProtocolCodec codec = MakeCodec();
        std::vector<BYTE> frame;
        codec.BuildEndSession(frame, m_abyDeviceAddress, g_strCurrentFileKey.Get());
        // An answer to the end asked before, late, names the file as well and
        // ends this wait.
        const int sent = SendRequest(frame, Issue(AnswerEndSession, m_nFilePurpose, frame));
        if (sent == AskOnANewLink) {
            // An end of this file asked before its last data pass may still be
            // answered here: asked on the next link once it is logged in.
            MarkLinkBroken(link);
            lost = true;
            continue;
        }
        if (sent == -1) {
            MarkLinkBroken(link);
            return -1;
        }
        bool answered = false;
        lost = false;
        const DWORD from = GetTickCount();
        for (int pause = 0; pause < kEndSessionPauses; ++pause) {
            if (g_strEndSessionKey.Get().Str().starts_with(key)) {
                answered = true;
                break;
            }
            // The 30 s are for a link that stays silent: the request or its
            // answer went down with a link that is gone.
            if ((lost = LinkGone(link) != FALSE)) break;
            if (!Pause(PauseUntil(from, static_cast<DWORD>(pause + 1) * kSecond))) return -1;
        }
        if (answered || g_strEndSessionKey.Get().Str().starts_with(key)) break;
        if (lost) continue;
        if (!NoteUnanswered(link, [&key] { return g_strEndSessionKey.Get().Str().starts_with(key); })) return -1;
        if (g_strEndSessionKey.Get().Str().starts_with(key)) break;
        // A pause the link's end cut short: asked again once the new link is logged in.
        lost = LinkGone(link) != FALSE;
    }
    NoteAnswered();
    SetStatusText(u"正在结束会话......");
    return g_strEndSessionResult.BeginsWith("error") ? UploadRefused : 0;
}

int CCollectClient::FinishUpload(CUploadTask& task)
{
    Pause(500);
    const int result = EndSession(task);
    Pause(500);
    CString status;
    status.Format(u"%s文件已传输到采集服务器......", m_strCurrentPath.GetString());
    SetStatusText(status);
    return result;
}

int CCollectClient::UploadOneFile(const CString& path, CUploadTask& task, BOOL discard)
{
    // A file that cannot be opened asks the server for nothing; the worker
    // counts the tries and gives the file up after a few.
    auto unreadable = [this] {
        Pause(kSecond);
        return UploadUnreadable;
    };
    // A file of its own: no answer to the requests of the file before is its.
    NewFilePurpose();
    m_strPurposeKey = CStringA();
    m_nLateRounds = 0;
    for (;;) {
        if (m_bClosing) return -1;
        m_strCurrentPath = path;
        {
            CFile probe;
            if (!probe.Open(path, CFile::modeRead | CFile::shareDenyNone)) return unreadable();
            probe.Abort();
        }
        RequestFsidAndWait(task, FALSE);
        const CStringA ansiPath = ToMultiByte(path);
        g_strCurrentFileKey.Set(task.m_strFileKey);

        CFile file;
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return unreadable();
        // The length that goes with the key; the file as it is now is checked
        // against it before any block is sent.
        const ULONGLONG length = task.m_nFileLength;
        std::vector<BYTE> block;
        CProtocolCodec codec;
        try {
            block.resize(static_cast<std::size_t>(codec.m_nBlockUnits) * 256);
        } catch (const std::bad_alloc&) {
            file.Abort();
            ShowWorkerMessage(u"内存不足！");
            return -2;
        } catch (CException* e) {
            e->Delete();
            file.Abort();
            return -1;
        }
        if (discard) g_pResumeInfo.Discard();
        if (!KeyIsCurrent()) {
            // Changed while the pass waited for the link or the file id.
            file.Abort();
            if (!Pause(kSecond)) return -1;
            continue;
        }

        const int result = QueryUntilAnswered(task.m_strFileKey, task);
        if (result == 0) {
            EnterCriticalSection(&m_csStatusMap);
            auto found = m_mapStatus.find(ansiPath.Str());
            if (found != m_mapStatus.end()) found->second->m_fProgress = 100.0f;
            LeaveCriticalSection(&m_csStatusMap);
            file.Abort();
            return FinishUpload(task);
        }
        if (result == -3) {
            file.Abort();
            return -3;
        }
        if (m_bClosing) {
            file.Abort();
            return -1;
        }
        // The server's answers from before these blocks no longer hold.
        if (SendFileData(file, length, ansiPath, static_cast<int>(block.size()), block, codec) > 0) NewFilePurpose();
        file.Abort();
        discard = FALSE;
    }
}
