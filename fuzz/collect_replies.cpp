// Frames from the collection server through the client's reply loop
// (ProcessReplies), with the client in the states it can be in: requests of
// each kind asked, sent, asked again behind one still owed, withdrawn, a new
// link; any protocol and server-login state; a file waiting for its result.
//
// Input: three state bytes (protocol state, server-login state, the waiting
// file's entry), then steps, each one byte, some with bytes of their own:
//   00llllll l2      a frame of (l << 8 | l2) bytes follows: queued as the link's
//                    receive thread queues what it cut, then the reply loop runs
//   01ppkkkk         a request of kind k % 5 (web login, plan list, file id,
//                    resume query, end of session) is queued, for a purpose of
//                    its own (p 0) or for one of three shared ones (p 1-3)
//   10......         the keeper drains the send queue
//   0xFF 'L'         a new link (as the keeper's reconnect); once an input and
//                    two bytes long, as a new link costs its receive thread
//   11......         otherwise: the last request queued is withdrawn
//
// The target keeps its own list of the requests sent on the link whose answers
// may still come, and checks: the queued requests go out in order until one
// whose answer could be taken for that of a request of another purpose still
// owed there (of its kind; for an end of session, of its file), which is not
// sent: the link is marked broken and it waits in the queue with those after
// it; all requests of a kind owed on the link (of a file, for ends of session)
// have one purpose; an answer settles one of them and no other (answers of
// other kinds, or later ones, say nothing of the rest); it changes the reply
// state, the status line and the waiting file only when that purpose is the
// one of the request last made of its kind; one that does is in the reply
// state as it came; the client's counts agree.
// The requests go to a peer on 127.0.0.1 that reads and drops them.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fuzz/FuzzImage.h"
#include "fuzz/SinkPeer.h"
#include "network/UploadTask.h"
#include "network/protocol/CollectClient.h"
#include "network/protocol/ProtocolCodec.h"
#include "network/protocol/ReplyState.h"

namespace
{

constexpr int kKinds = CCollectClient::AnswerKinds;
const char kKey[] = "00112233445566778899AABBCCDDEEFF";
const char16_t kPath[] = u"\\Flash Disk\\d\\F.QSW";

void Check(bool condition)
{
    if (!condition) std::abort();
}

// A server frame: function, control, tag and fields, as the server writes them.
std::vector<BYTE> ServerFrame(BYTE function, BYTE tag, const std::string& fields)
{
    std::string body{static_cast<char>(function), static_cast<char>(0xD1), static_cast<char>(tag)};
    body += fields;
    const int l = static_cast<int>(body.size()) + 8;
    std::string f = "H";
    for (int i = 0; i < 2; ++i) {
        f += static_cast<char>(l & 0xFF);
        f += static_cast<char>(l >> 8);
    }
    f += std::string{'H', 1, 1, 0x21, 0, 0, 0, 1, 0} + body;
    BYTE sum = 0;
    for (std::size_t i = 6; i < f.size(); ++i)
        sum = static_cast<BYTE>(sum + static_cast<BYTE>(f[i]));
    f += static_cast<char>(sum);
    f += 'T';
    return std::vector<BYTE>(f.begin(), f.end());
}

struct Setup {
    std::uint16_t port = r8fuzz::StartSinkPeer();
    CCollectClient* client = new CCollectClient; // lives for the process, as in the program
    std::array<std::vector<BYTE>, kKinds> requests;
    // An answer of each kind, read to settle what a link still owes.
    std::array<std::vector<BYTE>, kKinds> answers{
        ServerFrame(0xFE, 0x00, std::string("\x05TOKEN", 6)),
        ServerFrame(0xFE, 0x01, std::string("\0\x02\0\0\0[]", 7)),
        ServerFrame(0xFE, 0x22, std::string("\x01", 1)),
        ServerFrame(0xFE, 0x24, std::string("\x10\0\0", 3)),
        ServerFrame(0xFE, 0x25, std::string(kKey) + std::string(1, '\0')),
    };

    Setup()
    {
        const BYTE address[5] = {0, 0, 0, 1, 0};
        CUploadTask task;
        task.m_strFileKey = kKey;
        CProtocolCodec codec;
        codec.BuildWsLogin(requests[CCollectClient::AnswerWsLogin], address, "operator", "secret");
        codec.BuildPlanListRequest(requests[CCollectClient::AnswerPlanList], address, "TOKEN-7", "keyword");
        codec.BuildFsidRequest(requests[CCollectClient::AnswerFileId], address, task);
        codec.BuildResultQuery(requests[CCollectClient::AnswerResume], address, kKey);
        codec.BuildEndSession(requests[CCollectClient::AnswerEndSession], address, kKey);
    }
};

Setup& TheSetup()
{
    // The image goes with the process; the client and its peer live on to the end.
    static r8fuzz::FuzzImage image{"Flash Disk/d"};
    static Setup* setup = new Setup;
    return *setup;
}

void NewLink(CCollectClient& client, std::uint16_t port)
{
    client.Stop();
    if (!client.Create(1, 4096) || !client.Connect(u"127.0.0.1", port)) std::abort();
}

// A link that owes nothing, as a new one (a new link for every input would cost
// its receive thread): every answer the last input left owed is read.
void Settle(Setup& setup)
{
    CCollectClient& client = *setup.client;
    if (client.m_nState != CSocketLink::StateConnected) NewLink(client, setup.port);
    const int link = client.GetConnectCount();
    for (int k = 0; k < kKinds; ++k) {
        for (int owed = client.AnswersOwed(link, k); owed > 0; --owed) {
            client.m_nQueuedBytes += static_cast<int>(setup.answers[static_cast<std::size_t>(k)].size());
            client.m_queueReceived.Append(ReceivedFrame{setup.answers[static_cast<std::size_t>(k)], 0});
        }
    }
    client.ProcessReplies();
    for (int k = 0; k < kKinds; ++k)
        Check(client.AnswersOwed(link, k) == 0);
}

// Everything an answer may change.
struct Seen {
    std::vector<std::string> texts;
    std::vector<SHORT> resume;
    bool hasResume = false;
    int protocolState, serverLogin, wsError, planMode;
    CString status;
    int entry;

    bool operator==(const Seen&) const = default;
};

int EntryStatus(CCollectClient& client)
{
    EnterCriticalSection(&client.m_csStatusMap);
    auto found = client.m_mapStatus.find(CCollectClient::ToMultiByte(CString(kPath)).Str());
    const int status = found == client.m_mapStatus.end() ? -100 : found->second->m_nStatus;
    LeaveCriticalSection(&client.m_csStatusMap);
    return status;
}

Seen Look(CCollectClient& client)
{
    Seen seen;
    for (const CReplyText* text :
         {&g_strWsAnswer, &g_strWsLoginResult, &g_strPlanListReply, &g_strPlanListReplyUtf8, &g_strPlanListResult,
          &g_strFsidResult, &g_strEndSessionKey, &g_strEndSessionResult, &g_strPlanListText, &g_strPlanListTextUtf8}) {
        seen.texts.emplace_back(text->Get().Str());
    }
    if (const ResumeList list = g_pResumeInfo.Get()) {
        seen.hasResume = true;
        seen.resume = *list;
    }
    seen.protocolState = CProtocolCodec::GetProtocolState();
    seen.serverLogin = g_nServerLoginState;
    seen.wsError = g_nWsLoginError;
    seen.planMode = g_nPlanListMode;
    seen.status = CCollectClient::GetStatusText();
    seen.entry = EntryStatus(client);
    return seen;
}

// What the target expects the client to hold: the requests sent on the link
// whose answers are owed, oldest first, and the request last made of each kind.
struct Book {
    std::deque<SentOn> owed;
    std::array<SentOn, kKinds> awaited;
    std::set<SentOn> answered;
    std::vector<SentOn> queued; // in queue order

    void NewLink() { owed.clear(); }
    int Owed(int kind) const
    {
        return static_cast<int>(
            std::count_if(owed.begin(), owed.end(), [kind](const SentOn& r) { return r->m_nKind == kind; }));
    }
};

void CheckCounts(CCollectClient& client, const Book& book)
{
    const int link = client.GetConnectCount();
    for (int k = 0; k < kKinds; ++k) {
        Check(client.AnswersOwed(link, k) == book.Owed(k));
        // Of a request sent on this link (one on an earlier link went down with it).
        const SentOn& awaited = book.awaited[k];
        if (!awaited || awaited->m_nLink != link) continue;
        Check((client.Answered(awaited) != FALSE) == (book.answered.count(awaited) > 0));
    }
}

// Whether an answer to `request` could be taken for that of an owed request
// of another purpose.
bool Ambiguous(const Book& book, const SentOn& request)
{
    const bool named = request->m_nKind == CCollectClient::AnswerEndSession;
    return std::any_of(book.owed.begin(), book.owed.end(), [&](const SentOn& r) {
        return r->m_nKind == request->m_nKind && r->m_nPurpose != request->m_nPurpose &&
               (!named || r->m_strKey == request->m_strKey);
    });
}

void Drain(CCollectClient& client, Book& book)
{
    const int link = client.GetConnectCount();
    const int brokenBefore = client.BrokenLink();
    client.DrainSendQueue();
    // The queued requests went out in order up to the first whose answer could
    // be another's: that one, and those after it, wait for a new link, and
    // this one is marked broken.
    std::size_t sent = 0;
    for (; sent < book.queued.size() && !Ambiguous(book, book.queued[sent]); ++sent) {
        Check(book.queued[sent]->m_nLink == link);
        book.owed.push_back(book.queued[sent]);
    }
    const bool held = sent < book.queued.size();
    for (std::size_t i = sent; i < book.queued.size(); ++i)
        Check(book.queued[i]->m_nLink == 0);
    book.queued.erase(book.queued.begin(), book.queued.begin() + static_cast<std::ptrdiff_t>(sent));
    Check((client.IsSendQueueEmpty() != FALSE) == !held);
    Check(!held || client.BrokenLink() == link);
    Check(held || client.BrokenLink() == brokenBefore);
    // Every answer owed on the link could be one request's only.
    for (const SentOn& r : book.owed)
        Check(!Ambiguous(book, r));
}

void Deliver(CCollectClient& client, Book& book, const std::vector<BYTE>& bytes)
{
    CReply reply;
    const int read = CProtocolCodec::ReadReply(bytes.data(), static_cast<int>(bytes.size()), reply);
    const int k = read < 0 ? -1 : CCollectClient::AnswerKindOf(reply.m_nKind);
    bool taken = k < 0 && read >= 0;
    if (k >= 0) {
        auto& owed = book.owed;
        const auto found = std::find_if(owed.begin(), owed.end(), [&](const SentOn& r) {
            return r->m_nKind == k &&
                   (k != CCollectClient::AnswerEndSession || r->m_strKey == reply.m_strText.substr(0, 32));
        });
        if (found != owed.end()) {
            const SentOn& awaited = book.awaited[static_cast<std::size_t>(k)];
            taken = awaited && awaited->m_nPurpose == (*found)->m_nPurpose;
            if (taken) {
                book.answered.insert(*found);
                book.answered.insert(awaited);
            }
            // It settles one request; the others of its kind stay owed.
            owed.erase(found);
        }
    }

    const Seen before = Look(client);
    client.m_nQueuedBytes += static_cast<int>(bytes.size());
    client.m_queueReceived.Append(ReceivedFrame{bytes, 0});
    client.ProcessReplies();
    const Seen after = Look(client);

    if (!taken) {
        Check(after == before);
    } else if (k == CCollectClient::AnswerWsLogin) {
        Check(g_strWsAnswer.Get().Str() == reply.m_strText);
    } else if (k == CCollectClient::AnswerPlanList) {
        Check(g_strPlanListTextUtf8.Get().Str() == reply.m_strText && CProtocolCodec::GetProtocolState() == 1);
    } else if (k == CCollectClient::AnswerFileId) {
        Check(g_strFsidResult.Get().Str() == "get" && CProtocolCodec::GetProtocolState() == 2);
    } else if (k == CCollectClient::AnswerResume) {
        Check(after.hasResume && after.resume == reply.m_resume && CProtocolCodec::GetProtocolState() == 4);
    } else if (k == CCollectClient::AnswerEndSession) {
        Check(g_strEndSessionKey.Get().Str() == reply.m_strText);
    }
    if (after.hasResume) {
        const SHORT count = after.resume[0];
        Check(count >= -1 && after.resume.size() == static_cast<std::size_t>(std::max<int>(count, 0)) + 1);
    }
    CheckCounts(client, book);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3) return 0;
    Setup& setup = TheSetup();
    CCollectClient& client = *setup.client;
    EnterCriticalSection(&client.m_csStatusMap);
    client.m_mapStatus.clear();
    LeaveCriticalSection(&client.m_csStatusMap);
    Settle(setup);
    ResetReplyState();
    CCollectClient::SetStatusText(u"");
    CProtocolCodec::SetProtocolState(data[0] % 6 - 1);
    g_nServerLoginState = data[1] % 3 - 2;
    EnterCriticalSection(&client.m_csStatusMap);
    if (data[2] & 1) {
        auto entry = std::make_unique<CUploadStatusEntry>();
        entry->m_strKey = kKey;
        entry->m_nStatus = data[2] & 2 ? 8 : -1;
        entry->m_fProgress = 100.0f;
        client.m_mapStatus[CCollectClient::ToMultiByte(CString(kPath)).Str()] = std::move(entry);
    }
    LeaveCriticalSection(&client.m_csStatusMap);

    Book book;
    const std::array<std::uint64_t, 4> purposes{0, client.NewPurpose(), client.NewPurpose(), client.NewPurpose()};
    bool newLink = false;
    std::size_t at = 3;
    while (at < size) {
        const std::uint8_t op = data[at++];
        switch (op >> 6) {
        case 0: {
            if (at >= size) break;
            const std::size_t asked = (static_cast<std::size_t>(op & 0x3F) << 8) | data[at];
            ++at;
            const std::size_t length = std::min(asked, size - at);
            if (length == 0) break; // the receive loop queues no empty frame
            Deliver(client, book, std::vector<BYTE>(data + at, data + at + length));
            at += length;
            break;
        }
        case 1: {
            const int k = (op & 0x0F) % kKinds;
            const std::uint64_t purpose = purposes[(op >> 4) & 3];
            const SentOn request = client.QueueFrame(setup.requests[static_cast<std::size_t>(k)], purpose);
            Check(request && request->m_nKind == k && request->m_nLink == 0);
            Check(purpose == 0 || request->m_nPurpose == purpose);
            Check(k != CCollectClient::AnswerEndSession || request->m_strKey == kKey);
            book.awaited[static_cast<std::size_t>(k)] = request;
            book.queued.push_back(request);
            break;
        }
        case 2:
            Drain(client, book);
            break;
        default:
            if (op == 0xFF && at < size && data[at] == 'L') {
                ++at;
                if (newLink) break;
                newLink = true;
                NewLink(client, setup.port);
                book.NewLink();
            } else if (!book.queued.empty()) {
                Check(client.WithdrawFrame(book.queued.back()));
                book.queued.pop_back();
            }
            CheckCounts(client, book);
            break;
        }
    }
    for (const SentOn& request : book.queued)
        client.WithdrawFrame(request);
    return 0;
}
