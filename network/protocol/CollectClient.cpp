#include "network/protocol/CollectClient.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <utility>

#include "framework/DateText.h"
#include "framework/IniFile.h"
#include "network/protocol/ProtocolCodec.h"
#include "platform/base/SystemTime.h" // _time64 on the virtual clock
#include "platform/files/File.h"
#include "platform/text/Codepage.h"
#include "platform/threads/Clock.h"
#include "platform/ui/MessageBoxApi.h"

namespace
{

// The texts of UploadStatus -2 ... 8, as they go into "upload.ini".
const TCHAR* const kStatusTexts[11] = {u"正在排队",     u"正在上传",     u"上传成功",      u"数据类型不正确",
                                       u"CRC校验失败",  u"文件已经存在", u"用户信息错误",  u"计划编号错误",
                                       u"坐标数据错误", u"本次传输失败", u"已传采集服务器"};

std::mutex& StatusTextLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

CString& UploadStatusLine()
{
    // "准备就绪" and 293 blanks, as the status line starts.
    static auto* line = new CString(CString(u"准备就绪") + CString(u' ', 293));
    return *line;
}

std::mutex& ResultFileLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

} // namespace

CReplyText& g_strPlanListText = *new CReplyText;
CReplyText& g_strPlanListTextUtf8 = *new CReplyText;
std::atomic<int> g_nPlanListMode{0};
CReplyText& g_strCurrentFileKey = *new CReplyText;

const TCHAR* const CCollectClient::kServerLateText = u"采集服务器未及时应答";

CSendQueueItem::~CSendQueueItem()
{
    WipeSecret(m_buffer.data(), m_buffer.size());
}

CCollectClient::CCollectClient()
{
    InitializeCriticalSection(&m_csStatusMap);
    InitializeCriticalSection(&m_csSendQueue);
    m_tLastReceive = _time64(nullptr);
}

CCollectClient::~CCollectClient()
{
    RequestClose();
    Stop();
    DeleteCriticalSection(&m_csSendQueue);
    DeleteCriticalSection(&m_csStatusMap);
}

CProtocolCodec CCollectClient::MakeCodec()
{
    CProtocolCodec codec;
    codec.m_bySequence = m_byRequestSequence++;
    return codec;
}

BOOL CCollectClient::Pause(DWORD ms)
{
    if (m_bClosing) return FALSE;
    if (m_bRecordPauses) {
        std::lock_guard<std::mutex> hold(m_mxRecordedPauses);
        m_recordedPauses.push_back(ms);
    }
    Sleep(ms);
    return !m_bClosing;
}

void CCollectClient::RecordPauses(BOOL on)
{
    std::lock_guard<std::mutex> hold(m_mxRecordedPauses);
    m_bRecordPauses = on;
    if (!on) m_recordedPauses.clear();
}

std::vector<DWORD> CCollectClient::TakeRecordedPauses()
{
    std::lock_guard<std::mutex> hold(m_mxRecordedPauses);
    return std::exchange(m_recordedPauses, {});
}

void CCollectClient::ShowWorkerMessage(const CString& text)
{
    // Shown by the UI thread; this thread waits for the OK.
    AfxMessageBox(text, MB_OK);
}

void CCollectClient::SendServerLogin()
{
    CProtocolCodec codec = MakeCodec();
    std::vector<BYTE> frame;
    codec.BuildServerLogin(frame, m_abyDeviceAddress, 1, 1);
    // Each request shows what it waits for before its frame can leave: the
    // answer may be taken (and its own text shown) by the receive thread before
    // this thread runs again, and must not be covered by the request's text.
    SetStatusText(u"正在登录采集服务器......");
    Send(frame.data(), static_cast<int>(frame.size()));
}

SentOn CCollectClient::SendWsLogin(const CStringA& user, const CStringA& password, BOOL direct)
{
    g_nWsLoginError = 0;
    if (g_nServerLoginState < 0) return nullptr;
    CProtocolCodec codec = MakeCodec();
    std::vector<BYTE> frame;
    codec.BuildWsLogin(frame, m_abyDeviceAddress, user, password);
    SetStatusText(u"正在登录webservice......");
    if (direct) {
        const int link = GetConnectCount();
        const SentOn sent = Issue(AnswerWsLogin, 0, frame);
        if (SendRequest(frame, sent) == AskOnANewLink) MarkLinkBroken(link);
        WipeSecret(frame.data(), frame.size());
        return sent;
    }
    return QueueFrame(std::move(frame));
}

SentOn CCollectClient::RequestPlanList(const CStringA& keyword)
{
    if (CProtocolCodec::GetProtocolState() < 0) return nullptr;
    CProtocolCodec codec = MakeCodec();
    std::vector<BYTE> frame;
    codec.BuildPlanListRequest(frame, m_abyDeviceAddress, g_strWsAnswer.Get(), keyword);
    SetStatusText(u"正在获取计划列表......");
    return QueueFrame(std::move(frame));
}

SentOn CCollectClient::QueueFrame(std::vector<BYTE> frame, std::uint64_t purpose)
{
    auto item = std::make_unique<CSendQueueItem>();
    const int kind = AnswerKindOf(CProtocolCodec::FrameKind(frame.data(), static_cast<int>(frame.size())));
    item->m_sentOn = kind >= 0 ? Issue(kind, purpose, frame) : std::make_shared<CSentRequest>(-1, 0);
    item->m_buffer = std::move(frame);
    item->m_dwCreated = GetTickCount();
    SentOn sent = item->m_sentOn;
    EnterCriticalSection(&m_csSendQueue);
    m_listSendQueue.push_back(std::move(item));
    LeaveCriticalSection(&m_csSendQueue);
    return sent;
}

BOOL CCollectClient::WithdrawFrame(const SentOn& sent)
{
    if (!sent) return FALSE;
    EnterCriticalSection(&m_csSendQueue);
    const auto before = m_listSendQueue.size();
    std::erase_if(m_listSendQueue, [&sent](const auto& item) { return item->m_sentOn == sent; });
    const BOOL withdrawn = m_listSendQueue.size() != before;
    LeaveCriticalSection(&m_csSendQueue);
    return withdrawn;
}

BOOL CCollectClient::WentDownWithItsLink(const SentOn& sent) const
{
    const int link = sent ? sent->m_nLink.load() : 0;
    return link != 0 && LinkGone(link);
}

BOOL CCollectClient::LinkGone(int link) const
{
    return link != GetConnectCount() || m_nState != StateConnected;
}

int CCollectClient::AnswerKindOf(int frameKind)
{
    switch (frameKind) {
    case 0xFE00:
        return AnswerWsLogin;
    case 0xFE01:
        return AnswerPlanList;
    case 0xFE22:
        return AnswerFileId;
    case 0xFE24:
        return AnswerResume;
    case 0xFE25:
        return AnswerEndSession;
    default:
        return -1;
    }
}

bool CCollectClient::CountOn(int link) const
{
    if (link < m_nAnswerLink) return false;
    if (link > m_nAnswerLink) {
        m_nAnswerLink = link;
        m_owed.clear();
        m_bWsLoginHeld = FALSE;
    }
    return true;
}

SentOn CCollectClient::Issue(int kind, std::uint64_t purpose, const std::vector<BYTE>& frame)
{
    auto request = std::make_shared<CSentRequest>(kind, purpose ? purpose : NewPurpose());
    if (kind == AnswerEndSession) {
        // The key follows the function, control and tag bytes.
        const int start = CProtocolCodec::FindFrame(frame.data(), static_cast<int>(frame.size()));
        const std::size_t at = static_cast<std::size_t>(start) + CProtocolCodec::kHeaderSize + 3;
        if (start >= 0 && frame.size() >= at + 32 + 2)
            request->m_strKey.assign(reinterpret_cast<const char*>(frame.data() + at), 32);
    }
    std::lock_guard<std::mutex> hold(m_mxAnswers);
    m_apAwaited[static_cast<std::size_t>(kind)] = request;
    return request;
}

bool CCollectClient::WouldBeAmbiguous(const CSentRequest& request) const
{
    // Answers of a kind other than the end of session do not say whose they
    // are, and the server may answer late, never, or after answers of other
    // kinds: all that pairs an answer with its request is that no two
    // requests of its kind that it could answer were asked for different
    // purposes on one link. An end of session names its file: only the ends of
    // the same file count.
    const bool named = request.m_nKind == AnswerEndSession;
    return std::any_of(m_owed.begin(), m_owed.end(), [&](const SentOn& r) {
        return r->m_nKind == request.m_nKind && r->m_nPurpose != request.m_nPurpose &&
               (!named || r->m_strKey == request.m_strKey);
    });
}

int CCollectClient::SendRequest(const std::vector<BYTE>& frame, const SentOn& request)
{
    const int kind = request->m_nKind;
    // Requests the server answers take their places among the owed before their
    // frames reach the link (the answer may be read before Send returns).
    std::unique_lock<std::mutex> order(m_mxSendOrder, std::defer_lock);
    if (kind >= 0) order.lock();
    const int link = GetConnectCount();
    if (kind >= 0) {
        std::lock_guard<std::mutex> hold(m_mxAnswers);
        // Replaced since the count was read: the frame would go out on a link
        // whose answers are not kept here. It waits for the next try.
        if (!CountOn(link)) return -1;
        // An answer that could belong to two requests is never asked for: the
        // request goes out on a new link, where nothing else is owed.
        if (WouldBeAmbiguous(*request)) return AskOnANewLink;
        m_owed.push_back(request);
        request->m_nLink = link;
        // A web login sent replaces the one the link held, whatever its answer
        // will say, and whether it comes at all.
        if (kind == AnswerWsLogin) m_bWsLoginHeld = FALSE;
    }
    const int sent = Send(frame.data(), static_cast<int>(frame.size()));
    if (sent < 0) {
        // Not sent: its answer is owed nowhere, and a queued frame waits on.
        if (kind >= 0) {
            std::lock_guard<std::mutex> hold(m_mxAnswers);
            if (link == m_nAnswerLink) {
                const auto found = std::find(m_owed.begin(), m_owed.end(), request);
                if (found != m_owed.end()) m_owed.erase(found);
            }
            request->m_nLink = 0;
        }
        return sent;
    }
    // Taken by the socket is not yet received: the frame is known to have gone
    // out on this link only, and is lost when the link is.
    request->m_nLink = link;
    return sent;
}

int CCollectClient::AnswersOwed(int link, int kind) const
{
    std::lock_guard<std::mutex> hold(m_mxAnswers);
    if (link != m_nAnswerLink) return 0;
    return static_cast<int>(
        std::count_if(m_owed.begin(), m_owed.end(), [kind](const SentOn& r) { return r->m_nKind == kind; }));
}

BOOL CCollectClient::Answered(const SentOn& sent) const
{
    if (!sent || sent->m_nKind < 0) return FALSE;
    const int link = sent->m_nLink;
    if (link == 0) return FALSE;
    std::lock_guard<std::mutex> hold(m_mxAnswers);
    return link == m_nAnswerLink && sent->m_bAnswered;
}

BOOL CCollectClient::HoldsWsLogin() const
{
    std::lock_guard<std::mutex> hold(m_mxAnswers);
    return m_bWsLoginHeld && m_nAnswerLink == GetConnectCount() && m_nState == StateConnected;
}

SentOn CCollectClient::TakeOwed(int kind, int link, const CReply& reply)
{
    if (!CountOn(link)) return nullptr;
    // An end of session names its file: an end of that file's session.
    const bool named = kind == AnswerEndSession;
    const std::string key = named ? reply.m_strText.substr(0, 32) : std::string();
    const auto found = std::find_if(m_owed.begin(), m_owed.end(), [&](const SentOn& r) {
        return r->m_nKind == kind && (!named || r->m_strKey == key);
    });
    // None owed it (never asked, or already answered): nothing changes.
    if (found == m_owed.end()) return nullptr;
    // Every request it could answer was asked for one purpose (SendRequest), so
    // which of them it answers makes no difference: one of them is owed no more.
    // The others stay owed: the server answers each request once, late or never,
    // and its answers of different kinds may overtake each other, so an answer
    // of another kind, or a later one of this kind, says nothing of them.
    SentOn request = *found;
    m_owed.erase(found);
    return request;
}

BOOL CCollectClient::IsSendQueueEmpty()
{
    EnterCriticalSection(&m_csSendQueue);
    const BOOL empty = m_listSendQueue.empty();
    LeaveCriticalSection(&m_csSendQueue);
    return empty;
}

void CCollectClient::DrainSendQueue()
{
    for (;;) {
        if (m_nState != StateConnected) return;
        EnterCriticalSection(&m_csSendQueue);
        if (m_listSendQueue.empty()) {
            LeaveCriticalSection(&m_csSendQueue);
            return;
        }
        CSendQueueItem& item = *m_listSendQueue.front();
        const int link = GetConnectCount();
        const int sent = SendRequest(item.m_buffer, item.m_sentOn);
        if (sent < 0) {
            // The frame stays first; it goes out on the next link when its
            // answer could be taken for another's on this one.
            LeaveCriticalSection(&m_csSendQueue);
            if (sent == AskOnANewLink) MarkLinkBroken(link);
            return;
        }
        m_tLastReceive = _time64(nullptr);
        m_listSendQueue.pop_front();
        LeaveCriticalSection(&m_csSendQueue);
    }
}

void CCollectClient::MarkLinkBroken()
{
    MarkLinkBroken(GetConnectCount());
}

void CCollectClient::MarkLinkBroken(int link)
{
    // Under the link mutex: the keeper's reconnect resets the login state under
    // it, so a mark lands either before that reset or on a count it no longer has.
    std::lock_guard<std::recursive_mutex> hold(LinkMutex());
    if (link != GetConnectCount()) return;
    m_nBrokenLink = link;
    g_nServerLoginState = -2;
    CProtocolCodec::SetProtocolState(-1);
}

void CCollectClient::GiveUpFile(const CString& path, int status)
{
    const std::string ansiPath = ToMultiByte(path).Str();
    EnterCriticalSection(&m_csStatusMap);
    auto found = m_mapStatus.find(ansiPath);
    if (found != m_mapStatus.end() && found->second->m_nStatus >= 1 && found->second->m_nStatus <= 7)
        status = found->second->m_nStatus;
    LeaveCriticalSection(&m_csStatusMap);
    {
        std::lock_guard<std::mutex> hold(ResultFileLock());
        WriteResultLine(ansiPath, status);
    }
    EnterCriticalSection(&m_csStatusMap);
    found = m_mapStatus.find(ansiPath);
    if (found != m_mapStatus.end()) found->second->m_nStatus = status;
    LeaveCriticalSection(&m_csStatusMap);
}

void CCollectClient::SetStatusText(const CString& text)
{
    if (text.GetLength() >= 256) return;
    std::lock_guard<std::mutex> hold(StatusTextLock());
    UploadStatusLine() = text;
}

CString CCollectClient::GetStatusText()
{
    std::lock_guard<std::mutex> hold(StatusTextLock());
    return UploadStatusLine();
}

CStringA CCollectClient::ToMultiByte(const CString& text)
{
    return CStringA(platform::text::WideToGbk(text.Str()));
}

const TCHAR* CCollectClient::StatusText(int status)
{
    if (status < -2 || status > 8) return nullptr;
    return kStatusTexts[status + 2];
}

void CCollectClient::ProcessReplies()
{
    std::vector<BYTE> frame;
    while (PopFrame(frame)) {
        const std::int64_t now = _time64(nullptr);
        m_tLastReceive = now;
        m_tLastHeartbeat = now;
        CReply reply;
        const int result = CProtocolCodec::ReadReply(frame.data(), static_cast<int>(frame.size()), reply);
        if (result == -1) continue;
        if (result == 0) m_dwLastFrameTick = GetTickCount();
        const int kind = AnswerKindOf(reply.m_nKind);
        const int link = GetConnectCount();
        CReplyKeyStatus record;
        int taken;
        {
            // The judgement and the taking under one hold: a request made meanwhile
            // (Issue) comes either before, and the answer, owed to an earlier
            // purpose, changes nothing, or after, once the reply state holds what
            // the answer said.
            std::unique_lock<std::mutex> hold(m_mxAnswers, std::defer_lock);
            SentOn request;
            if (kind >= 0) {
                hold.lock();
                request = TakeOwed(kind, link, reply);
                // Owed to none: it changes nothing.
                if (!request) continue;
                if (kind == AnswerWsLogin) m_bWsLoginHeld = result == 0;
                const SentOn& awaited = m_apAwaited[static_cast<std::size_t>(kind)];
                // Owed to another file's or another fetch's request: not the
                // answer anyone waits for now, so it changes nothing.
                if (!awaited || awaited->m_nPurpose != request->m_nPurpose) continue;
            }
            taken = CProtocolCodec::TakeReply(reply, record);
            switch (taken) {
            case CProtocolCodec::kWsLoginRefused:
                g_nWsLoginError = CProtocolCodec::kWsLoginRefused;
                // The link has no web login now: the answer the web service gave
                // ("-1") goes out in no request. Another answer (a file id, a resume
                // list) may have moved the state on since the login reset it.
                CProtocolCodec::SetProtocolState(-1);
                SetStatusText(u"用户名或密码错误");
                break;
            case CProtocolCodec::kPlanListArrived:
                SetStatusText(u"获取计划列表成功");
                g_strPlanListText.Set(g_strPlanListReply.Get());
                g_strPlanListTextUtf8.Set(g_strPlanListReplyUtf8.Get());
                g_nPlanListMode = g_nPlanListReplyMode.load();
                break;
            default:
                break;
            }
            // Marked once the reply state holds it: a waiter that sees its request
            // answered reads what the answer said.
            if (request) {
                request->m_bAnswered = true;
                m_apAwaited[static_cast<std::size_t>(kind)]->m_bAnswered = true;
            }
        }
        if (taken == CProtocolCodec::kEndSessionAnswer || taken == CProtocolCodec::kTransferResult)
            OnTransferResult(record.m_strKey, static_cast<signed char>(record.m_byStatus));
    }
}

void CCollectClient::OnTransferResult(const CStringA& key, int status)
{
    std::string path;
    EnterCriticalSection(&m_csStatusMap);
    for (auto& [mapKey, candidate] : m_mapStatus) {
        if (candidate->m_strKey.Str().compare(0, 32, key.Str(), 0, 32) != 0) continue;
        if (candidate->m_nStatus != -1 && candidate->m_nStatus != 8) continue;
        if (candidate->m_fProgress < 99.0f) continue;
        path = mapKey;
        break;
    }
    LeaveCriticalSection(&m_csStatusMap);
    if (path.empty()) return;

    // The result file has its own lock: the status map is not held while the
    // file is rewritten, so the status icons and the worker never wait on the disk.
    {
        std::lock_guard<std::mutex> hold(ResultFileLock());
        WriteResultLine(path, status);
    }
    EnterCriticalSection(&m_csStatusMap);
    auto found = m_mapStatus.find(path);
    if (found != m_mapStatus.end()) found->second->m_nStatus = status;
    LeaveCriticalSection(&m_csStatusMap);
}

void CCollectClient::WriteResultLine(const std::string& ansiPath, int status)
{
    // The map key is the ANSI path; it is split as wide text so that a GBK
    // trail byte 0x5C is never taken for a backslash.
    const CString widePath(platform::text::GbkToWide(ansiPath));
    const int slash = widePath.ReverseFind(u'\\');
    const CString folder = slash >= 0 ? widePath.Left(slash) : CString();
    const CString fileName = slash >= 0 ? widePath.Mid(slash + 1) : widePath;

    CString value;
    if (const TCHAR* text = StatusText(status)) {
        value = GetLocalTimeText() + u"##" + text;
    } else {
        value = u"未知错误";
    }
    // "/upload.ini" for a path without a folder names no place inside a root of
    // the device, so that result line is lost, as on the device.
    const CString resultFile = folder + u"/upload.ini";
    CFileStatus fileStatus;
    if (!CFile::GetStatus(resultFile, fileStatus)) {
        CFile create;
        if (create.Open(resultFile, CFile::modeCreate | CFile::modeWrite)) {
            try {
                create.Close();
            } catch (CException* e) {
                e->Delete();
            }
        }
    }
    // Refuses names with CR or LF; the line is lost then, the status still taken.
    WriteIniValue(u"result", fileName, value, resultFile);
}
