// CCollectClient: the socket link specialised for the collection-server
// protocol. It builds the requests and either sends them at once or queues them
// for the connection keeper, keeps the requests whose answers each link owes,
// turns each reply owed to a request asked for what is awaited now (and every
// report of the server's own) into the reply state that the waiting operations
// poll, keeps the per-file upload status entries, writes "upload.ini" when the
// server reports a file's result, and publishes the one-line status text.
// UploadOneFile is the upload procedure of one file.
//
// Lifecycle: the upload manager makes the one client of the program and keeps it
// until the end (tests make and end their own through the manager).
//
// Threads: the receive thread runs ProcessReplies and OnTransferResult; the
// upload worker runs UploadOneFile; the UI thread (plan fetch) queues the web
// login and plan requests; the keeper sends the server login, drains the send
// queue and sends heartbeats. Locks: m_csSendQueue (send queue), m_csStatusMap
// (status map and every entry), the status-text lock (g_strUploadStatus), the
// result-file lock (every write of "upload.ini"; the status map is not held then).
//
// Waits poll the reply state once a second on the virtual clock and have no
// limit, except that they all end once RequestClose was called.
//
// Secrets: user name and password go to the server in the web-service login as
// the peer expects; frames, request buffers and credentials are never logged,
// and the temporary copies of the password are wiped once the frame is built.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "network/SocketLink.h"
#include "network/UploadStatusEntry.h"
#include "network/UploadTask.h"
#include "network/protocol/ProtocolCodec.h"
#include "network/protocol/ReplyState.h"
#include "platform/base/CString.h"
#include "platform/base/CTime.h"
#include "platform/threads/CriticalSection.h"

class CFile;

// A request as it goes out: where it went, what it was asked for and, for a
// request the server answers (a web-service login, a plan list, a file id, a
// resume query, an end of session), whether its answer was taken.
//
// m_nLink is 0 while the frame waits in the queue, then the connect count of the
// link it went out on. A frame counts as sent only on that link: once it is
// closed or replaced, the frame went down with it (a frame written after the
// server closed is accepted by the socket all the same), and whoever waits for
// its answer asks again on the link there is now.
//
// m_nPurpose names what the request was asked for: one file as it stood between
// two of its data passes, or one login or plan request of its own. Answers to
// requests of one purpose say the same, so any of them answers the others.
struct CSentRequest {
    CSentRequest(int kind, std::uint64_t purpose) : m_nKind(kind), m_nPurpose(purpose) {}
    const int m_nKind; // CCollectClient::AnswerKind, -1 for a frame nothing answers
    const std::uint64_t m_nPurpose;
    std::string m_strKey; // the file an end of session names (its answer names it too)
    std::atomic<int> m_nLink{0};
    bool m_bAnswered = false; // under the client's answer lock
};
using SentOn = std::shared_ptr<CSentRequest>;

// One frame waiting for the keeper. A web-service login holds the password, so
// every frame is overwritten before its memory is given back.
struct CSendQueueItem {
    CSendQueueItem() = default;
    CSendQueueItem(const CSendQueueItem&) = delete;
    CSendQueueItem& operator=(const CSendQueueItem&) = delete;
    ~CSendQueueItem();

    std::vector<BYTE> m_buffer;
    DWORD m_dwCreated = 0; // tick count when queued
    SentOn m_sentOn;       // the request: where it went once the keeper sent it
};

// The client's own process-wide values.
extern CReplyText& g_strPlanListText;     // last plan-list text, ANSI code page
extern CReplyText& g_strPlanListTextUtf8; // the same as it arrived (UTF-8): what the plan dialogs parse
extern std::atomic<int> g_nPlanListMode;  // 0 JSON array of plans, 1 plain text with "planNo" values
extern CReplyText& g_strCurrentFileKey;   // key of the file being uploaded

class CCollectClient : public CSocketLink
{
public:
    CCollectClient();
    ~CCollectClient() override;

    // ---- Requests (Parts of the exchange that the manager and keeper drive) ----
    void SendServerLogin();
    // Needs g_nServerLoginState >= 0. Queued for the keeper, or sent at once with
    // `direct` (the keeper's own re-login after a reconnect). Clears g_nWsLoginError.
    // The frame's whereabouts; null when nothing was queued or sent.
    SentOn SendWsLogin(const CStringA& user, const CStringA& password, BOOL direct = FALSE);
    // Needs protocol state >= 0; queued. Null when nothing was queued.
    SentOn RequestPlanList(const CStringA& keyword);
    // Appends the frame to the send queue; the answer says where it went. A
    // request the server answers becomes the one awaited of its kind, asked for
    // `purpose` (0: a purpose of its own).
    SentOn QueueFrame(std::vector<BYTE> frame, std::uint64_t purpose = 0);
    // Takes the frame out of the queue while it still waits there (a request
    // asked again is replaced, not sent twice); FALSE when it was sent already.
    BOOL WithdrawFrame(const SentOn& sent);
    // TRUE once the link a frame went out on is closed or replaced: its answer
    // will never come. FALSE while the frame still waits in the queue.
    BOOL WentDownWithItsLink(const SentOn& sent) const;
    // The same for a frame sent directly on the link of this connect count.
    BOOL LinkGone(int link) const;

    // ---- Answers owed ----
    // Of a server the client assumes only what the protocol gives: it answers
    // each request at most once, late or never; an answer may fail its sum (and
    // is then as good as none); a link may be cut anywhere; answers of different
    // kinds may overtake each other. An answer other than an end of session does
    // not say which request it answers (a reply's control byte counts the
    // server's own frames, not the request's). So the client never asks so that
    // an answer could belong to two requests: per link it keeps the requests
    // sent whose answers may still come, and a request is sent on a link only
    // when none of its kind owed there was asked for another purpose (for an end
    // of session: none of the same file). Otherwise the link is marked broken
    // and the request goes out on the next one, where nothing is owed. An
    // answer thus answers one purpose: it settles one of its kind's owed
    // requests and is taken into the reply state when that purpose is the one
    // of the request last made of its kind (the one someone waits for): the
    // same file, with no data pass between them, or the same login or plan
    // request. An answer owed to another file's or another fetch's request, or
    // to none, changes nothing.
    enum AnswerKind { AnswerWsLogin, AnswerPlanList, AnswerFileId, AnswerResume, AnswerEndSession, AnswerKinds };
    // The kind a frame counts as (a request and its answer have the same
    // function and tag; CProtocolCodec::FrameKind's value); -1 for the others.
    static int AnswerKindOf(int frameKind);
    // SendRequest's result for a request whose answer could be taken for
    // another's on the link there is now: not sent (DrainSendQueue and the
    // direct senders then mark the link broken).
    enum { AskOnANewLink = -3 };
    // Answers of a kind that the link of this connect count still owes.
    int AnswersOwed(int link, int kind) const;
    // TRUE once the request went out and an answer for it is in the reply state.
    BOOL Answered(const SentOn& sent) const;
    // TRUE while the link there is now holds a web login: its last web-login
    // answer read accepted the account.
    BOOL HoldsWsLogin() const;
    // A purpose of its own, for requests that no other request answers for.
    std::uint64_t NewPurpose() { return ++m_nLastPurpose; }

    // ---- A server that does not answer in time ----
    // When the current file's requests go unanswered within their waits this
    // many rounds in a row on one link, each further try waits longer before it
    // is made (the answer, should it come meanwhile, is taken all the same),
    // and the upload screen says so. The file stays queued. A new link starts
    // afresh: its server has not been late yet.
    static constexpr int kLateRoundsBeforeSpacing = 3;
    BOOL ServerAnswersLate() const { return m_bServerLate && m_nLateLink == GetConnectCount(); }
    static const TCHAR* const kServerLateText;

    // The keeper's step: sends queued frames in order while the link is up. A
    // frame whose send fails stays first in the queue.
    void DrainSendQueue();
    BOOL IsSendQueueEmpty();
    // Marks the link broken (the keeper reconnects it). `link` is the connect
    // count of the link the failure happened on: a mark that comes late, once
    // another link replaced that one, changes nothing.
    void MarkLinkBroken();
    void MarkLinkBroken(int link);
    // The connect count of the link last marked broken.
    int BrokenLink() const { return m_nBrokenLink.load(); }

    // ---- The upload procedure (worker thread) ----
    // 0 uploaded and the session ended; -1 the end of session could not be sent;
    // -2 out of memory; -3 the file key is empty; UploadRefused the server
    // answered the end of session with "error" (its check of the file failed);
    // UploadUnreadable the file cannot be opened (deleted, card pulled), found
    // before anything of it is sent and a second after.
    enum { UploadRefused = -4, UploadUnreadable = -5 };
    int UploadOneFile(const CString& path, CUploadTask& task, BOOL discard);
    // The file's key and length, taken from one read of the file as it is now
    // (a file that changes meanwhile is read again); the entry's key follows.
    CStringA GetFileKey(const CStringA& ansiPath, DWORD& length);
    int RequestFsidAndWait(CUploadTask& task, BOOL force);
    // Null when nothing was sent: no web login (or the client is closing).
    SentOn RequestFsid(CUploadTask& task);
    // 0 the server holds the whole file, -1 it lacks blocks or does not know the
    // file, -2 no answer in time, -3 empty key.
    int QueryTransferResult(const CStringA& key);
    int QueryUntilAnswered(const CStringA& key, CUploadTask& task);
    BOOL NeedsNewFsid() const;
    int SendFileData(CFile& file, ULONGLONG length, const CStringA& ansiPath, int blockSize, std::vector<BYTE>& block,
                     CProtocolCodec& codec);
    // 0, -1 the frame could not be sent, UploadRefused.
    int EndSession(CUploadTask& task);
    int FinishUpload(CUploadTask& task);
    // The worker gives a file up: its status and its line in "upload.ini" say it
    // failed (the server's own failure status when it sent one, else `status`:
    // 2 "CRC校验失败", 7 "本次传输失败").
    void GiveUpFile(const CString& path, int status = 2);
    // FALSE only when the client is closing.
    BOOL WaitUntilConnected();
    BOOL WaitForServerLogin();

    // ---- Replies (receive thread) ----
    void ProcessReplies();
    void OnTransferResult(const CStringA& key, int status);

    // ---- Status ----
    static void SetStatusText(const CString& text);
    static CString GetStatusText();
    // The text in the ANSI code page, whole (the frames cut counted texts to 255
    // bytes themselves; status-map keys are never cut).
    static CStringA ToMultiByte(const CString& text);
    static const TCHAR* StatusText(int status); // nullptr outside -2 ... 8

    // Ends every wait of this client; used when the program (or a test) closes.
    void RequestClose() { m_bClosing = TRUE; }
    BOOL IsClosing() const { return m_bClosing; }

    std::atomic<std::int64_t> m_tLastHeartbeat{0};
    std::atomic<std::int64_t> m_tLastReceive{0};
    std::atomic<int> m_nHeartbeatInterval{20};
    BYTE m_abyDeviceAddress[5] = {0, 0, 0, 1, 0};
    std::atomic<BYTE> m_byRequestSequence{0};
    std::map<std::string, std::unique_ptr<CUploadStatusEntry>> m_mapStatus; // by the ANSI path
    CRITICAL_SECTION m_csStatusMap;
    CString m_strCurrentPath;
    std::atomic<DWORD> m_dwLastFrameTick{0};
    std::atomic<int> m_nResultQueries{0}; // calls of QueryTransferResult, for the tests' pace checks

    // The upload procedure's pauses in virtual ms, in the order made, kept while
    // recording is on (off by default: the list would grow with every file). The
    // upload benchmark sleeps the same pauses for its floor.
    void RecordPauses(BOOL on);
    std::vector<DWORD> TakeRecordedPauses();

protected:
    void OnReceive() override { ProcessReplies(); }

private:
    CProtocolCodec MakeCodec();
    void WriteResultLine(const std::string& ansiPath, int status);
    void ShowWorkerMessage(const CString& text);
    // Pauses `ms` of virtual time unless the client is closing; FALSE when closing.
    BOOL Pause(DWORD ms);

    // Worker thread: the file as its key was taken; a pass that finds it
    // otherwise takes the key again.
    BOOL KeyIsCurrent();

    // A new request of a kind the server answers: from now on the one awaited.
    // An end of session keeps the key its frame names.
    SentOn Issue(int kind, std::uint64_t purpose, const std::vector<BYTE>& frame);
    // Sends a frame on the link there is now; a request the server answers is
    // owed its answer there from before it goes (the answer may be read before
    // Send returns). Send's result, or AskOnANewLink (nothing sent).
    int SendRequest(const std::vector<BYTE>& frame, const SentOn& request);
    // Under m_mxAnswers: the owed requests are kept for the link of this connect
    // count, from nothing on a new one; FALSE for a link older than the one kept.
    bool CountOn(int link) const;
    // Under m_mxAnswers: TRUE when an answer to `request` could be taken for
    // that of a request of another purpose still owed on the link kept.
    bool WouldBeAmbiguous(const CSentRequest& request) const;
    // Reply thread, under m_mxAnswers: the owed request an answer read on the
    // link settles, taken off the owed list; null when none is owed it, and
    // then nothing changes.
    SentOn TakeOwed(int kind, int link, const CReply& reply);

    // Worker thread: the purpose of the current file's requests, renewed for
    // each file, each key taken and each data pass that sent blocks.
    void NewFilePurpose() { m_nFilePurpose = NewPurpose(); }
    // Worker thread: the current file's request of this round, asked on the
    // link of connect count `link`, went unanswered in time, or was answered.
    // After a few rounds in a row unanswered on one link, the pause before the
    // next try, ended early by `answered` or by the link's end (a new link
    // starts the count afresh); FALSE when closing.
    BOOL NoteUnanswered(int link, const std::function<bool()>& answered);
    void NoteAnswered();

    std::deque<std::unique_ptr<CSendQueueItem>> m_listSendQueue;
    CRITICAL_SECTION m_csSendQueue;
    std::atomic<BOOL> m_bClosing{FALSE};
    std::atomic<int> m_nBrokenLink{-1};
    // The requests sent on the link of connect count m_nAnswerLink whose
    // answers may still come, oldest first (kept afresh on each new link); the
    // request last made of each kind; whether that link holds a web login.
    // m_mxSendOrder is held from a request's place in that list until its frame
    // is on the link, so that the requests go out in the order they are owed.
    mutable std::mutex m_mxAnswers;
    std::mutex m_mxSendOrder;
    mutable int m_nAnswerLink = 0;
    mutable std::deque<SentOn> m_owed;
    mutable BOOL m_bWsLoginHeld = FALSE;
    std::array<SentOn, AnswerKinds> m_apAwaited;
    std::atomic<std::uint64_t> m_nLastPurpose{0};
    std::atomic<std::uint64_t> m_nFilePurpose{0};
    CStringA m_strPurposeKey;        // worker thread: the key m_nFilePurpose was taken for
    int m_nLateRounds = 0;           // worker thread
    std::atomic<int> m_nLateLink{0}; // written by the worker thread: the link m_nLateRounds counts on
    std::atomic<BOOL> m_bServerLate{FALSE};
    ULONGLONG m_keyFileSize = 0;
    CTime m_keyFileTime;
    std::atomic<BOOL> m_bRecordPauses{FALSE};
    std::mutex m_mxRecordedPauses;
    std::vector<DWORD> m_recordedPauses;
};
