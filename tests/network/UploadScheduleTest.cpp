// The upload under seeded random schedules of a server that gives only what the
// protocol promises: each request answered at most once, late or never, an
// answer that may fail its sum, answers of every kind overtaking each other,
// a link cut at any frame, plan fetches at any moment. The client is the
// program's own (its requests, its send queue, its bookkeeping of owed
// answers, its reply loop and reply state, its link); the upload worker, the
// keeper and the plan fetch are driven step by step as their code runs them
// (the waits of 32, 62, 30 and 31 s, asking again, a new link when one is
// marked broken or cut, the keeper's web login and the one owed after a
// fetch), and the server is a model answering on a timeline of its own. One
// schedule takes no real time beyond its work, and the same seed gives the
// same run: a failing seed is printed with the way to run it alone.
//
// After each schedule: every file was stored once, whole, under its own key;
// no end of session was sent for a file whose blocks the server lacked, but
// after a cut; the queue did not stand still (no answer moved it on for far
// longer than its answers' waits, the cuts and the reconnects take); and, in
// one schedule of kRecordedEvery, each file's status entry and "upload.ini"
// line say what the server did.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fuzz/SinkPeer.h"
#include "network/UploadTask.h"
#include "network/protocol/CollectClient.h"
#include "network/protocol/ProtocolCodec.h"
#include "network/protocol/ReplyState.h"
#include "platform/text/Codepage.h"
#include "tests/network/FrameBytes.h"
#include "tests/support/TempImage.h"

using namespace r8test;

namespace
{

constexpr int kKinds = CCollectClient::AnswerKinds;
constexpr std::uint64_t kSecond = 1000;
constexpr std::uint64_t kStandStill = 20 * 60 * kSecond;
constexpr std::uint32_t kRecordedEvery = 20;
const BYTE kAddress[5] = {0, 0, 0, 1, 0};

// Draws from the generator's own output: the library's distributions differ
// between standard libraries, and a seed must mean one schedule everywhere.
class ScheduleDraw
{
public:
    explicit ScheduleDraw(std::uint32_t seed) : m_random(seed) {}
    std::uint32_t Below(std::uint32_t n) { return n ? static_cast<std::uint32_t>(m_random() % n) : 0; }
    bool Percent(std::uint32_t p) { return Below(100) < p; }

private:
    std::mt19937 m_random;
};

struct KindSchedule {
    std::uint64_t maxDelay = 0; // ms; an answer comes after 0 ... this
    std::uint32_t withheld = 0; // percent of answers never given
    std::uint32_t spoiled = 0;  // percent given with a wrong sum
};

struct Schedule {
    std::array<KindSchedule, kKinds> kinds;
    std::uint32_t cutPerFrame = 0; // per mille of frames at which the link is cut
    std::uint32_t fetchPerMinute = 0;
    std::vector<int> blocks; // per file
};

Schedule MakeSchedule(ScheduleDraw& draw)
{
    Schedule s;
    // The waits of the kinds: web login and plan list 31 s, file id 32, resume 62, end 30.
    const std::array<std::uint64_t, kKinds> waits{31000, 31000, 32000, 62000, 30000};
    for (int k = 0; k < kKinds; ++k) {
        KindSchedule& ks = s.kinds[static_cast<std::size_t>(k)];
        // From prompt to several waits late.
        const std::uint32_t spread = draw.Below(4);
        ks.maxDelay = spread == 0 ? 0 : spread == 1 ? 2000 : waits[static_cast<std::size_t>(k)] * (spread - 1) + 5000;
        ks.withheld = draw.Percent(40) ? draw.Below(30) : 0;
        ks.spoiled = draw.Percent(30) ? draw.Below(20) : 0;
    }
    s.cutPerFrame = draw.Percent(50) ? draw.Below(60) : 0;
    s.fetchPerMinute = draw.Below(3);
    const int files = 1 + static_cast<int>(draw.Below(4));
    for (int f = 0; f < files; ++f)
        s.blocks.push_back(1 + static_cast<int>(draw.Below(4)));
    return s;
}

const char kFolder[] = "Flash Disk/R8Data/R8Strength/proj";

std::string NameOf(int file)
{
    return "F" + std::to_string(file) + ".QSW";
}

// The file's path on the device: the status map's key, and where its
// "upload.ini" line goes.
std::string PathOf(int file)
{
    return "\\Flash Disk\\R8Data\\R8Strength\\proj\\" + NameOf(file);
}

std::string KeyOf(int file)
{
    char key[33];
    std::snprintf(key, sizeof key, "%08X%08X%08X%08X", 0xC0DE0000u + static_cast<unsigned>(file), 1u, 2u, 3u);
    return key;
}

// What a request asked, for the server model.
struct Asked {
    SentOn sent;
    int kind;
    int file; // -1 for a web login or plan request
    bool handled = false;
};

struct DueAnswer {
    std::uint64_t due;
    int link;
    std::string frame;
};

struct ModelFile {
    std::set<int> blocks;
    bool known = false;  // a file id was asked
    bool stored = false; // a session of the file ended whole
};

class ScheduleRun
{
public:
    ScheduleRun(CCollectClient& client, std::uint16_t port, std::uint32_t seed)
        : m_client(client), m_port(port), m_draw(seed), m_schedule(MakeSchedule(m_draw)),
          m_recorded(seed % kRecordedEvery == 0)
    {
        m_files.resize(m_schedule.blocks.size());
        m_server.resize(m_schedule.blocks.size());
        // Queued, as the manager queues them: the entries the results go to.
        EnterCriticalSection(&m_client.m_csStatusMap);
        m_client.m_mapStatus.clear();
        for (std::size_t f = 0; m_recorded && f < m_files.size(); ++f) {
            auto entry = std::make_unique<CUploadStatusEntry>();
            entry->m_strKey = KeyOf(static_cast<int>(f)).c_str();
            entry->m_nStatus = -2;
            m_client.m_mapStatus[PathOf(static_cast<int>(f))] = std::move(entry);
        }
        LeaveCriticalSection(&m_client.m_csStatusMap);
    }

    // The file's entry: its status, and its progress set.
    int Entry(int file, float progress = -1.0f)
    {
        if (!m_recorded) return 8;
        EnterCriticalSection(&m_client.m_csStatusMap);
        CUploadStatusEntry& entry = *m_client.m_mapStatus[PathOf(file)];
        if (progress >= 0.0f) {
            entry.m_fProgress = progress;
            entry.m_nStatus = -1;
        }
        const int status = entry.m_nStatus;
        LeaveCriticalSection(&m_client.m_csStatusMap);
        return status;
    }

    // Empty when every invariant held.
    std::string Go()
    {
        // A bound for the whole queue: per file its own waits several times
        // over (each wait may run out, each answer come late or never), plus
        // the reconnects and logins the cuts and fetches cost.
        while (m_done < m_files.size() && m_failure.empty()) {
            Keeper();
            Fetch();
            Worker();
            Deliver();
            m_now += kSecond;
            // The queue stands still: no answer moved the file at the head on
            // for far longer than its answers' waits (each several times over,
            // late or withheld), the reconnects and logins, could take.
            if (m_now - m_lastProgress > kStandStill) {
                Fail("the queue stood still at file " + std::to_string(m_done) + " (step " +
                     std::to_string(m_files[m_done].step) + ")");
            }
        }
        // What is still queued is withdrawn: the next schedule starts afresh.
        for (const Asked& a : m_asked)
            m_client.WithdrawFrame(a.sent);
        const std::string ini = m_recorded ? IniText() : std::string();
        for (std::size_t f = 0; f < m_files.size(); ++f) {
            const int file = static_cast<int>(f);
            if (!m_server[f].stored) return Fail("file " + std::to_string(f) + " never stored");
            // What the client recorded is what the server did: the end of the
            // file's session answered, in its entry and its "upload.ini" line.
            const std::size_t at = ini.find(NameOf(file) + "=");
            const std::string line = at == std::string::npos ? "" : ini.substr(at, ini.find("\r\n", at) - at);
            if (m_recorded && (Entry(file) != 8 || !line.ends_with("##已传采集服务器"))) {
                return Fail("file " + std::to_string(f) + " recorded as " + std::to_string(Entry(file)) + ", \"" +
                            line + "\"");
            }
        }
        return m_failure;
    }

private:
    enum Step { NeedId, WaitId, NeedResume, WaitResume, NeedEnd, WaitEnd, Done };
    struct File {
        Step step = NeedId;
        std::uint64_t purpose = 0;
        SentOn request;
        std::uint64_t deadline = 0;
        bool ended = false;    // an end of this session was asked
        bool cutSince = false; // a cut since the file's last data pass began
    };

    std::string Fail(const std::string& what)
    {
        if (m_failure.empty()) m_failure = what + " (at " + std::to_string(m_now) + " ms)";
        return m_failure;
    }

    int Link() const { return m_client.GetConnectCount(); }
    bool Up() const { return m_client.m_nState == CSocketLink::StateConnected; }

    void NewLink()
    {
        m_client.Stop();
        if (!m_client.Create(1, 4096) || !m_client.Connect(u"127.0.0.1", m_port)) std::abort();
        // The server login, answered: the pairing under test is of the answers
        // the client keeps owed.
        g_nServerLoginState = 0;
        CProtocolCodec::SetProtocolState(-1);
        m_keeperLogin = nullptr;
        ++m_links;
    }

    void Cut()
    {
        m_client.Stop();
        for (File& f : m_files)
            f.cutSince = true;
    }

    // The keeper: a link cut or marked broken is replaced and logged in again
    // (server and web service); a login owed after a fetch is made up; queued
    // frames go out.
    void Keeper()
    {
        const bool broken = g_nServerLoginState == -2 && m_client.BrokenLink() == Link();
        if (!Up() || broken) {
            NewLink();
            // A fetch holds the web-login turn: it logs in itself, and the
            // keeper makes the login up after it when the link lacks one.
            if (m_fetching) {
                m_loginOwed = true;
            } else {
                KeeperLogin();
            }
        }
        if (m_keeperLogin) {
            if (m_client.Answered(m_keeperLogin)) {
                m_keeperLogin = nullptr;
            } else if (m_now >= m_keeperDeadline || m_fetching) {
                // Unanswered (or a fetch takes the turn, and owes it back).
                if (m_fetching) {
                    m_loginOwed = true;
                } else {
                    m_client.MarkLinkBroken(m_keeperLogin->m_nLink ? m_keeperLogin->m_nLink.load() : Link());
                }
                m_keeperLogin = nullptr;
            }
        }
        if (m_loginOwed && !m_fetching && !m_keeperLogin) {
            m_loginOwed = false;
            if (!(m_client.HoldsWsLogin() && CProtocolCodec::GetProtocolState() >= 0)) KeeperLogin();
        }
        Drain();
    }

    void KeeperLogin()
    {
        if (m_client.AnswersOwed(Link(), CCollectClient::AnswerWsLogin) > 0) {
            m_client.MarkLinkBroken(Link());
            return;
        }
        CProtocolCodec::SetProtocolState(-1);
        m_keeperLogin = m_client.SendWsLogin("operator", "secret", TRUE);
        m_keeperDeadline = m_now + 31 * kSecond;
        if (m_keeperLogin && m_keeperLogin->m_nLink) Handle({m_keeperLogin, CCollectClient::AnswerWsLogin, -1});
    }

    // The queued frames go out; the server reads each as it arrives, unless
    // the link is cut at it (before it is read, or after, its answer lost).
    void Drain()
    {
        m_client.DrainSendQueue();
        for (Asked& a : m_asked) {
            if (a.handled || !a.sent || a.sent->m_nLink != Link() || !Up()) continue;
            Handle(a);
            a.handled = true;
        }
        // Read, or gone with an earlier link.
        const int link = Link();
        std::erase_if(m_asked, [link](const Asked& a) {
            return a.handled || !a.sent || (a.sent->m_nLink != 0 && a.sent->m_nLink != link);
        });
    }

    // A request still queued is replaced when asked again, not doubled.
    void Withdraw(const SentOn& sent)
    {
        if (!sent || !m_client.WithdrawFrame(sent)) return;
        std::erase_if(m_asked, [&sent](const Asked& a) { return a.sent == sent; });
    }

    void Queue(std::vector<BYTE> frame, int kind, int file, std::uint64_t purpose, SentOn& out)
    {
        out = m_client.QueueFrame(std::move(frame), purpose);
        m_asked.push_back({out, kind, file});
    }

    void Handle(const Asked& a)
    {
        const std::uint32_t cut = m_draw.Below(1000) < m_schedule.cutPerFrame ? 1 + m_draw.Below(2) : 0;
        if (cut == 1) {
            Cut(); // the request never reached the server
            return;
        }
        std::string answer;
        switch (a.kind) {
        case CCollectClient::AnswerWsLogin:
            answer = ReplyFrame(0xFE, 0x00, Counted("TOKEN-7"));
            break;
        case CCollectClient::AnswerPlanList:
            answer = ReplyFrame(0xFE, 0x01, std::string(1, '\0') + Le32(2) + "[]");
            break;
        case CCollectClient::AnswerFileId:
            m_server[static_cast<std::size_t>(a.file)].known = true;
            answer = ReplyFrame(0xFE, 0x22, std::string(1, '\1'));
            break;
        case CCollectClient::AnswerResume: {
            const ModelFile& s = m_server[static_cast<std::size_t>(a.file)];
            std::string list;
            int count = 0;
            if (!s.known) {
                count = -1;
            } else {
                for (int b = 0; b < m_schedule.blocks[static_cast<std::size_t>(a.file)]; ++b) {
                    if (s.blocks.count(b)) continue;
                    list += Le16(b);
                    ++count;
                }
            }
            answer = ReplyFrame(0xFE, 0x24, "\x10" + Le16(count) + list);
            break;
        }
        case CCollectClient::AnswerEndSession: {
            ModelFile& s = m_server[static_cast<std::size_t>(a.file)];
            const bool whole = static_cast<int>(s.blocks.size()) == m_schedule.blocks[static_cast<std::size_t>(a.file)];
            if (whole) {
                s.stored = true;
            } else if (!m_files[static_cast<std::size_t>(a.file)].cutSince) {
                Fail("end of session for file " + std::to_string(a.file) + " whose blocks the server lacks");
            }
            answer = ReplyFrame(0xFE, 0x25, KeyOf(a.file) + std::string(1, whole ? '\0' : '\1'));
            break;
        }
        default:
            return;
        }
        if (cut == 2) {
            Cut(); // read, and the link cut before its answer
            return;
        }
        const KindSchedule& ks = m_schedule.kinds[static_cast<std::size_t>(a.kind)];
        if (m_draw.Percent(ks.withheld)) return;
        if (m_draw.Percent(ks.spoiled)) answer[answer.size() - 2] = static_cast<char>(answer[answer.size() - 2] ^ 0x5A);
        m_answers.push_back({m_now + m_draw.Below(static_cast<std::uint32_t>(ks.maxDelay + 1)), Link(), answer});
    }

    // The answers due reach the link they were asked on, in the order due
    // (whatever their kinds and the order asked); on a link that is gone, none.
    void Deliver()
    {
        std::stable_sort(m_answers.begin(), m_answers.end(),
                         [](const DueAnswer& a, const DueAnswer& b) { return a.due < b.due; });
        while (!m_answers.empty() && m_answers.front().due <= m_now) {
            const DueAnswer a = m_answers.front();
            m_answers.erase(m_answers.begin());
            if (a.link != Link() || !Up()) continue;
            m_client.m_nQueuedBytes += static_cast<int>(a.frame.size());
            m_client.m_queueReceived.Append(ReceivedFrame{std::vector<BYTE>(a.frame.begin(), a.frame.end()), 0});
            m_client.ProcessReplies();
        }
    }

    // A plan fetch at a random moment: its web login, then its plan list, each
    // waited for 31 s; a link that owes a web login or plan list is given up
    // first (its answer could be taken for the fetch's).
    void Fetch()
    {
        if (!m_fetching) {
            if (m_now % (60 * kSecond) != 0 || m_draw.Below(100) >= 60 * m_schedule.fetchPerMinute / 2) return;
            m_fetching = true;
            m_fetchStep = 0;
            m_fetchDeadline = m_now + 31 * kSecond;
        }
        if (m_now >= m_fetchDeadline) {
            const bool withdrawn = m_fetchRequest && m_client.WithdrawFrame(m_fetchRequest);
            if (withdrawn) std::erase_if(m_asked, [this](const Asked& a) { return a.sent == m_fetchRequest; });
            if (m_fetchRequest && !withdrawn && m_fetchStep == 1 && m_fetchRequest->m_nLink) {
                m_client.MarkLinkBroken(m_fetchRequest->m_nLink);
            }
            EndFetch();
            return;
        }
        if (m_fetchStep == 0 || (m_fetchRequest && m_client.WentDownWithItsLink(m_fetchRequest))) {
            if (!Up() || g_nServerLoginState < 0) return;
            if (m_client.AnswersOwed(Link(), CCollectClient::AnswerWsLogin) > 0 ||
                m_client.AnswersOwed(Link(), CCollectClient::AnswerPlanList) > 0) {
                m_client.MarkLinkBroken(Link());
                return;
            }
            CProtocolCodec::SetProtocolState(-1);
            m_fetchRequest = m_client.SendWsLogin("operator", "secret");
            m_asked.push_back({m_fetchRequest, CCollectClient::AnswerWsLogin, -1});
            m_fetchStep = 1;
            return;
        }
        if (m_fetchStep == 1 && m_client.Answered(m_fetchRequest)) {
            CProtocolCodec::SetProtocolState(0);
            g_strPlanListResult.Empty();
            m_fetchRequest = m_client.RequestPlanList("keyword");
            m_asked.push_back({m_fetchRequest, CCollectClient::AnswerPlanList, -1});
            m_fetchStep = 2;
            m_fetchDeadline = m_now + 31 * kSecond;
            return;
        }
        if (m_fetchStep == 2 && !g_strPlanListResult.IsEmpty()) EndFetch();
    }

    void EndFetch()
    {
        m_fetching = false;
        m_fetchRequest = nullptr;
        m_loginOwed = true;
    }

    std::vector<BYTE> Request(int kind, int file)
    {
        CProtocolCodec codec;
        std::vector<BYTE> frame;
        const CStringA key(KeyOf(file));
        if (kind == CCollectClient::AnswerFileId) {
            CUploadTask task;
            task.m_strFileKey = key;
            task.m_nFileLength = 4096u * static_cast<DWORD>(m_schedule.blocks[static_cast<std::size_t>(file)]);
            codec.BuildFsidRequest(frame, kAddress, task);
        } else if (kind == CCollectClient::AnswerResume) {
            codec.BuildResultQuery(frame, kAddress, key);
        } else {
            codec.BuildEndSession(frame, kAddress, key);
        }
        return frame;
    }

    // The upload worker on the file at the head of the queue.
    void Worker()
    {
        if (m_done >= m_files.size()) return;
        const int i = static_cast<int>(m_done);
        File& f = m_files[m_done];
        if (f.purpose == 0) f.purpose = m_client.NewPurpose();
        const bool loggedIn = Up() && g_nServerLoginState >= 0 && CProtocolCodec::GetProtocolState() >= 0;
        auto lost = [&] { return m_client.WentDownWithItsLink(f.request); };
        switch (f.step) {
        case NeedId:
            if (!loggedIn) return;
            g_strFsidResult.Empty();
            Withdraw(f.request);
            Queue(Request(CCollectClient::AnswerFileId, i), CCollectClient::AnswerFileId, i, f.purpose, f.request);
            f.deadline = m_now + 32 * kSecond;
            f.step = WaitId;
            return;
        case WaitId:
            if (!g_strFsidResult.IsEmpty()) {
                f.step = NeedResume;
                m_lastProgress = m_now;
            } else if (lost() || m_now >= f.deadline) {
                f.step = NeedId;
            }
            return;
        case NeedResume:
            if (!loggedIn) return;
            g_pResumeInfo.Discard();
            Withdraw(f.request);
            Queue(Request(CCollectClient::AnswerResume, i), CCollectClient::AnswerResume, i, f.purpose, f.request);
            f.deadline = m_now + 62 * kSecond;
            f.step = WaitResume;
            return;
        case WaitResume: {
            const ResumeList info = g_pResumeInfo.Get();
            if (!info) {
                if (lost() || m_now >= f.deadline) f.step = NeedResume;
                return;
            }
            m_lastProgress = m_now;
            if ((*info)[0] == -1) {
                f.step = NeedId;
                return;
            }
            if ((*info)[0] == 0) {
                // The server holds it whole: its progress is full.
                Entry(i, 100.0f);
                f.step = NeedEnd;
                return;
            }
            // The blocks listed go out as data frames on the link there is now;
            // a cut at one loses it and the rest.
            f.cutSince = false;
            for (std::size_t p = 1; p < info->size(); ++p) {
                if (!Up()) break;
                if (m_draw.Below(1000) < m_schedule.cutPerFrame) {
                    Cut();
                    break;
                }
                // Blocks after the session ended whole would make a second copy.
                if (m_server[m_done].stored) Fail("file " + std::to_string(i) + " sent again after it was stored");
                m_server[m_done].blocks.insert((*info)[p]);
            }
            f.purpose = m_client.NewPurpose(); // the server's earlier answers no longer hold
            f.step = NeedResume;
            return;
        }
        case NeedEnd:
            if (!Up() || g_nServerLoginState < 0) return;
            if (!f.ended) {
                g_strEndSessionKey.Empty();
                g_strEndSessionResult.Empty();
                f.ended = true;
            }
            Withdraw(f.request);
            Queue(Request(CCollectClient::AnswerEndSession, i), CCollectClient::AnswerEndSession, i, f.purpose,
                  f.request);
            f.deadline = m_now + 30 * kSecond;
            f.step = WaitEnd;
            return;
        case WaitEnd:
            if (g_strEndSessionKey.Get().Str().starts_with(KeyOf(i))) {
                if (g_strEndSessionResult.BeginsWith("error")) {
                    // Refused: the file goes round again from its file id.
                    f = File{};
                    return;
                }
                f.step = Done;
                ++m_done;
                m_lastProgress = m_now;
            } else if (lost() || m_now >= f.deadline) {
                f.step = NeedEnd;
            }
            return;
        case Done:
            return;
        }
    }

    CCollectClient& m_client;
    std::uint16_t m_port;
    ScheduleDraw m_draw;
    Schedule m_schedule;
    std::uint64_t m_now = 0;
    std::vector<File> m_files;
    std::vector<ModelFile> m_server;
    std::size_t m_done = 0;
    std::vector<Asked> m_asked;
    std::vector<DueAnswer> m_answers;
    SentOn m_keeperLogin;
    std::uint64_t m_keeperDeadline = 0;
    bool m_loginOwed = false;
    bool m_fetching = false;
    int m_fetchStep = 0;
    SentOn m_fetchRequest;
    std::uint64_t m_fetchDeadline = 0;
    int m_links = 0;
    std::uint64_t m_lastProgress = 0;
    // The results are recorded (status entries, "upload.ini") in one schedule
    // of kRecordedEvery: each line is a replace of the file on the disk.
    const bool m_recorded;
    std::string m_failure;

public:
    static TempImage& Image()
    {
        static TempImage* image = new TempImage; // lives for the process
        return *image;
    }

private:
    static std::string IniText()
    {
        const std::string gbk = ReadHostFile(Image().Host(std::string(kFolder) + "/upload.ini"));
        return platform::text::WideToUtf8(platform::text::GbkToWide(gbk));
    }
};

CCollectClient& Client()
{
    static CCollectClient* client = new CCollectClient; // lives for the process, as in the program
    return *client;
}

std::string RunSeed(std::uint32_t seed)
{
    ScheduleRun::Image(); // the device image, before the client touches a file
    static const std::uint16_t port = r8fuzz::StartSinkPeer();
    CCollectClient& client = Client();
    // Every schedule starts from a link that owes nothing and a fresh reply state.
    client.Stop();
    ResetReplyState();
    std::filesystem::create_directories(ScheduleRun::Image().Host(kFolder));
    std::filesystem::remove(ScheduleRun::Image().Host(std::string(kFolder) + "/upload.ini"));
    ScheduleRun run(client, port, seed);
    return run.Go();
}

TEST(UploadSchedules, NoAnswerIsTakenByARequestItWasNotMeantForUnderAnyOrder)
{
    // The last link's receive thread ends with the test, not with the process.
    struct StopAtEnd {
        ~StopAtEnd() { Client().Stop(); }
    } stopAtEnd;
    // R8_UPLOAD_SEED runs one schedule alone; R8_UPLOAD_SCHEDULES sets how many.
    if (const char* one = std::getenv("R8_UPLOAD_SEED")) {
        const std::uint32_t seed = static_cast<std::uint32_t>(std::strtoul(one, nullptr, 10));
        const std::string failure = RunSeed(seed);
        EXPECT_TRUE(failure.empty()) << "seed " << seed << ": " << failure;
        return;
    }
    const char* count = std::getenv("R8_UPLOAD_SCHEDULES");
    const std::uint32_t schedules = count ? static_cast<std::uint32_t>(std::strtoul(count, nullptr, 10)) : 2000;
    int failed = 0;
    for (std::uint32_t seed = 1; seed <= schedules && failed < 5; ++seed) {
        const std::string failure = RunSeed(seed);
        if (failure.empty()) continue;
        ++failed;
        ADD_FAILURE() << "seed " << seed << ": " << failure << "\n  alone: R8_UPLOAD_SEED=" << seed
                      << " test_network --gtest_filter=UploadSchedules.*";
    }
}

} // namespace
