#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>

#include "network/protocol/CollectClient.h"
#include "platform/text/Codepage.h"
#include "tests/network/CollectServer.h"
#include "tests/network/FrameBytes.h"
#include "tests/network/RawPeer.h"
#include "tests/support/TempImage.h"

using namespace r8test;

namespace
{

const std::string kKey = "00112233445566778899AABBCCDDEEFF";

class CollectClient : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetReplyState();
        std::filesystem::create_directories(m_image.Host("Flash Disk/data"));
    }
    void TearDown() override { ResetReplyState(); }

    void AddEntry(const std::u16string& path, int status, float progress, const std::string& key = kKey)
    {
        auto entry = std::make_unique<CUploadStatusEntry>();
        entry->m_strKey = key.c_str();
        entry->m_nStatus = status;
        entry->m_fProgress = progress;
        EnterCriticalSection(&m_client.m_csStatusMap);
        m_client.m_mapStatus[CCollectClient::ToMultiByte(CString(path)).Str()] = std::move(entry);
        LeaveCriticalSection(&m_client.m_csStatusMap);
    }
    int Status(const std::u16string& path)
    {
        EnterCriticalSection(&m_client.m_csStatusMap);
        const int status = m_client.m_mapStatus.at(CCollectClient::ToMultiByte(CString(path)).Str())->m_nStatus;
        LeaveCriticalSection(&m_client.m_csStatusMap);
        return status;
    }
    std::string Ini()
    {
        return platform::text::WideToUtf8(
            platform::text::GbkToWide(ReadHostFile(m_image.Host("Flash Disk/data/upload.ini"))));
    }

    TempImage m_image;
    CCollectClient m_client;
};

const std::string kStamp = "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d##";

TEST_F(CollectClient, TransferResultsAreWrittenWithTheirTexts)
{
    const struct {
        int status;
        const char* text; // as a regular expression after the key
    } cases[] = {
        {8, "已传采集服务器"}, {0, "上传成功"},     {1, "数据类型不正确"}, {2, "CRC校验失败"},
        {3, "文件已经存在"},   {7, "本次传输失败"}, {9, nullptr},          {-3, nullptr},
    };
    for (const auto& c : cases) {
        AddEntry(u"\\Flash Disk\\data\\F.QSW", -1, 100.0f);
        m_client.OnTransferResult(kKey.c_str(), c.status);
        EXPECT_EQ(Status(u"\\Flash Disk\\data\\F.QSW"), c.status);
        const std::string value = c.text ? kStamp + c.text : std::string("未知错误");
        EXPECT_TRUE(std::regex_match(Ini(), std::regex("\r\n\r\n\\[result\\]\r\nF\\.QSW=" + value + "\r\n"))) << Ini();
    }
}

TEST_F(CollectClient, TheEndAnswerIsReplacedByTheFinalResult)
{
    AddEntry(u"\\Flash Disk\\data\\F.QSW", -1, 100.0f);
    AddEntry(u"\\Flash Disk\\data\\G.QSW", -1, 100.0f, "FFEEDDCCBBAA99887766554433221100");
    m_client.OnTransferResult(kKey.c_str(), 8);
    m_client.OnTransferResult(kKey.c_str(), 0);
    const std::string after = Ini();
    EXPECT_TRUE(std::regex_match(after, std::regex("\r\n\r\n\\[result\\]\r\nF\\.QSW=" + kStamp + "上传成功\r\n")))
        << after;
    // A later result for a finished file changes nothing.
    m_client.OnTransferResult(kKey.c_str(), 4);
    EXPECT_EQ(Ini(), after);
    EXPECT_EQ(Status(u"\\Flash Disk\\data\\F.QSW"), 0);
    EXPECT_EQ(Status(u"\\Flash Disk\\data\\G.QSW"), -1);
}

TEST_F(CollectClient, UnfinishedOrUnknownFilesAreLeftAlone)
{
    AddEntry(u"\\Flash Disk\\data\\F.QSW", -1, 98.9f);
    AddEntry(u"\\Flash Disk\\data\\Q.QSW", -2, 100.0f, "FFEEDDCCBBAA99887766554433221100");
    m_client.OnTransferResult(kKey.c_str(), 0);
    m_client.OnTransferResult("FFEEDDCCBBAA99887766554433221100", 0);
    m_client.OnTransferResult("0000000000000000000000000000000X", 0);
    EXPECT_EQ(Status(u"\\Flash Disk\\data\\F.QSW"), -1);
    EXPECT_EQ(Status(u"\\Flash Disk\\data\\Q.QSW"), -2);
    EXPECT_EQ(ReadHostFile(m_image.Host("Flash Disk/data/upload.ini")), "");
}

TEST_F(CollectClient, NamesThatCannotBeWrittenStillTakeTheStatus)
{
    // No folder: "/upload.ini" names no place on the device, so nothing is written.
    AddEntry(u"F.QSW", -1, 100.0f);
    m_client.OnTransferResult(kKey.c_str(), 0);
    EXPECT_EQ(Status(u"F.QSW"), 0);
    EXPECT_FALSE(std::filesystem::exists(m_image.Host("upload.ini")));
    // A line break in the name would add lines to the file.
    AddEntry(u"\\Flash Disk\\data\\A\r\nB=x.QSW", -1, 100.0f, "FFEEDDCCBBAA99887766554433221100");
    m_client.OnTransferResult("FFEEDDCCBBAA99887766554433221100", 3);
    EXPECT_EQ(Status(u"\\Flash Disk\\data\\A\r\nB=x.QSW"), 3);
    EXPECT_EQ(Ini().find("B=x"), std::string::npos);
}

TEST_F(CollectClient, StatusLineTakesShortTextsOnly)
{
    CCollectClient::SetStatusText(u"短");
    CCollectClient::SetStatusText(CString(u'x', 256));
    EXPECT_EQ(CCollectClient::GetStatusText().Str(), u"短");
    CCollectClient::SetStatusText(CString(u'y', 255));
    EXPECT_EQ(CCollectClient::GetStatusText().GetLength(), 255);
}

TEST_F(CollectClient, RepliesOnTheLinkUpdateTheState)
{
    RawPeer peer;
    ASSERT_TRUE(m_client.Create(1, 4096));
    ASSERT_TRUE(m_client.Connect(u"127.0.0.1", peer.Port()));
    ASSERT_TRUE(peer.Accept());
    peer.Send(ReplyFrame(0x01, 0x01, std::string(1, '\0')));
    ASSERT_TRUE(CollectServer::WaitUntil([] { return g_nServerLoginState == 0; }));
    ASSERT_TRUE(m_client.SendWsLogin("operator", "wrong", TRUE));
    peer.Send(ReplyFrame(0xFE, 0x00, Counted("-1")));
    // The reader publishes the refusal before the client words it: wait for both.
    ASSERT_TRUE(CollectServer::WaitUntil(
        [] { return g_nWsLoginError == 0xFE00 && CCollectClient::GetStatusText().Str() == u"用户名或密码错误"; }));

    const std::string plans = "[{\"planNo\":\"A\"}]";
    CProtocolCodec::SetProtocolState(0);
    ASSERT_TRUE(m_client.RequestPlanList("keyword"));
    m_client.DrainSendQueue();
    peer.Send(ReplyFrame(0xFE, 0x01, "\x01" + Le32(static_cast<std::uint32_t>(plans.size())) + plans));
    // The reader words the list, then stores its texts, then its mode: wait for all.
    ASSERT_TRUE(CollectServer::WaitUntil([&] {
        return std::string(g_strPlanListTextUtf8.Get()) == plans && g_nPlanListMode == 1 &&
               CCollectClient::GetStatusText().Str() == u"获取计划列表成功";
    }));
    m_client.Stop();
}

// Each answer the server sends for a request, and what the client makes of it
// when it answers the request awaited, an earlier one, or none.
struct AnswerKindCase {
    const char* name;
    std::string request;          // a request frame as the program builds it
    std::string answer;           // the server's answer to it
    std::function<bool()> taken;  // the reply state holds that answer
    std::function<void()> forget; // as a waiter clears what it waits for
};

std::vector<unsigned char> Built(const std::function<void(CProtocolCodec&, std::vector<BYTE>&)>& build)
{
    CProtocolCodec codec;
    std::vector<BYTE> frame;
    build(codec, frame);
    return frame;
}

std::vector<AnswerKindCase> AnswerKinds()
{
    const BYTE address[5] = {0, 0, 0, 1, 0};
    auto text = [](const std::vector<BYTE>& f) { return std::string(f.begin(), f.end()); };
    CUploadTask task;
    task.m_strFileKey = kKey.c_str();
    return {
        {"web login",
         text(Built([&](CProtocolCodec& c, std::vector<BYTE>& f) { c.BuildWsLogin(f, address, "u", "p"); })),
         ReplyFrame(0xFE, 0x00, Counted("TOKEN")), [] { return std::string(g_strWsAnswer.Get()) == "TOKEN"; },
         [] { g_strWsAnswer.Empty(); }},
        {"plan list",
         text(Built([&](CProtocolCodec& c, std::vector<BYTE>& f) { c.BuildPlanListRequest(f, address, "T", "k"); })),
         ReplyFrame(0xFE, 0x01, std::string(1, '\0') + Le32(2) + "[]"), [] { return !g_strPlanListResult.IsEmpty(); },
         [] { g_strPlanListResult.Empty(); }},
        {"file id", text(Built([&](CProtocolCodec& c, std::vector<BYTE>& f) { c.BuildFsidRequest(f, address, task); })),
         ReplyFrame(0xFE, 0x22, std::string(1, '\1')), [] { return !g_strFsidResult.IsEmpty(); },
         [] { g_strFsidResult.Empty(); }},
        {"resume",
         text(Built([&](CProtocolCodec& c, std::vector<BYTE>& f) { c.BuildResultQuery(f, address, kKey.c_str()); })),
         ReplyFrame(0xFE, 0x24, "\x10" + Le16(0)), [] { return g_pResumeInfo.Get() != nullptr; },
         [] { g_pResumeInfo.Discard(); }},
        {"end of session",
         text(Built([&](CProtocolCodec& c, std::vector<BYTE>& f) { c.BuildEndSession(f, address, kKey.c_str()); })),
         ReplyFrame(0xFE, 0x25, kKey + std::string(1, '\0')), [] { return !g_strEndSessionKey.IsEmpty(); },
         [] { g_strEndSessionKey.Empty(); }},
    };
}

class AnswerOrder : public CollectClient
{
protected:
    void SetUp() override
    {
        CollectClient::SetUp();
        ASSERT_TRUE(m_client.Create(1, 4096));
        ASSERT_TRUE(m_client.Connect(u"127.0.0.1", m_peer.Port()));
        ASSERT_TRUE(m_peer.Accept());
    }
    void TearDown() override
    {
        m_client.Stop();
        CollectClient::TearDown();
    }
    // Sends the frames, then a server-login answer, and waits until the client
    // read them all (frames are read in order).
    void Deliver(const std::string& frames)
    {
        g_nServerLoginState = -1;
        m_peer.Send(frames + ReplyFrame(0x01, 0x01, std::string(1, '\0')));
        ASSERT_TRUE(CollectServer::WaitUntil([] { return g_nServerLoginState == 0; }));
    }
    SentOn Ask(const std::string& request, std::uint64_t purpose = 0)
    {
        SentOn sent = m_client.QueueFrame(std::vector<BYTE>(request.begin(), request.end()), purpose);
        m_client.DrainSendQueue();
        return sent;
    }

    RawPeer m_peer;
};

TEST_F(AnswerOrder, AnAnswerIsTakenForTheRequestAwaitedOfItsKindOnly)
{
    for (const AnswerKindCase& c : AnswerKinds()) {
        SCOPED_TRACE(c.name);
        const int link = m_client.GetConnectCount();
        const int kind = m_client.AnswerKindOf(CProtocolCodec::FrameKind(
            reinterpret_cast<const BYTE*>(c.request.data()), static_cast<int>(c.request.size())));
        ASSERT_GE(kind, 0);

        // Asked for nothing: the answer changes nothing.
        Deliver(c.answer);
        EXPECT_FALSE(c.taken());

        // The answer to an earlier request is not the one a request made since waits for.
        const SentOn first = Ask(c.request);
        ASSERT_EQ(first->m_nLink.load(), link);
        EXPECT_EQ(m_client.AnswersOwed(link, kind), 1);
        const SentOn second = m_client.QueueFrame(std::vector<BYTE>(c.request.begin(), c.request.end()));
        Deliver(c.answer);
        EXPECT_FALSE(c.taken());
        EXPECT_FALSE(m_client.Answered(second));
        EXPECT_EQ(m_client.AnswersOwed(link, kind), 0);

        // Its own answer is.
        m_client.DrainSendQueue();
        ASSERT_EQ(second->m_nLink.load(), link);
        Deliver(c.answer);
        EXPECT_TRUE(c.taken());
        EXPECT_TRUE(m_client.Answered(second));
        c.forget();
    }
    EXPECT_EQ(g_nServerLoginState.load(), 0) << "no link was given up";
}

// Whether the link holds a web login is what its own web-login answers said,
// not the protocol state, which the answers to the upload's requests move too.
TEST_F(AnswerOrder, TheLinkHoldsAWebLoginWhileItsLastLoginAnswerAccepted)
{
    const std::vector<AnswerKindCase> kinds = AnswerKinds();
    const AnswerKindCase& login = kinds[0];
    const AnswerKindCase& fileId = kinds[2];
    EXPECT_FALSE(m_client.HoldsWsLogin());
    Ask(login.request);
    Deliver(login.answer);
    EXPECT_TRUE(m_client.HoldsWsLogin());

    Ask(login.request);
    Ask(fileId.request);
    Deliver(ReplyFrame(0xFE, 0x00, Counted("-1")) + fileId.answer);
    EXPECT_EQ(CProtocolCodec::GetProtocolState(), 2) << "the file id was taken after the refusal";
    EXPECT_FALSE(m_client.HoldsWsLogin());

    Ask(login.request);
    Deliver(login.answer);
    EXPECT_TRUE(m_client.HoldsWsLogin());
    // A login sent replaces the one held, whether its answer comes or not.
    const SentOn unanswered = Ask(login.request);
    EXPECT_FALSE(m_client.HoldsWsLogin());
    Deliver(login.answer);
    EXPECT_TRUE(m_client.Answered(unanswered));
    EXPECT_TRUE(m_client.HoldsWsLogin());
    // A new link holds none.
    m_client.Stop();
    m_peer.Close();
    ASSERT_TRUE(m_client.Create(1, 4096));
    ASSERT_TRUE(m_client.Connect(u"127.0.0.1", m_peer.Port()));
    ASSERT_TRUE(m_peer.Accept());
    EXPECT_FALSE(m_client.HoldsWsLogin());
}

// A request goes out again while the first of its kind, asked for the same
// purpose (the same file), still owes its answer, on the same link: either
// answer answers both, and one is owed still. While it is, a request of that
// kind for another purpose would have an answer that could be either's (the
// server answers late or never, and answers of other kinds say nothing of it):
// it is not sent on that link, which is marked broken, and it goes out on the
// next one, where its own answer is taken.
TEST_F(AnswerOrder, ARequestWhoseAnswerCouldBeAnothersGoesOutOnANewLink)
{
    const std::vector<AnswerKindCase> kinds = AnswerKinds();
    for (const AnswerKindCase& c : kinds) {
        SCOPED_TRACE(c.name);
        const int link = m_client.GetConnectCount();
        const int kind = m_client.AnswerKindOf(CProtocolCodec::FrameKind(
            reinterpret_cast<const BYTE*>(c.request.data()), static_cast<int>(c.request.size())));
        const AnswerKindCase& other = &c == &kinds[2] ? kinds[3] : kinds[2];
        const std::uint64_t file = m_client.NewPurpose();

        Ask(c.request, file);
        const SentOn again = Ask(c.request, file);
        EXPECT_EQ(again->m_nLink.load(), link);
        EXPECT_EQ(m_peer.Receive(2 * c.request.size()), c.request + c.request);
        EXPECT_EQ(m_client.AnswersOwed(link, kind), 2);
        Deliver(c.answer);
        EXPECT_TRUE(c.taken()) << "either request's answer";
        EXPECT_TRUE(m_client.Answered(again));
        c.forget();
        EXPECT_EQ(m_client.AnswersOwed(link, kind), 1);
        // An answer of another kind, which may overtake it, settles nothing of it.
        Ask(other.request);
        EXPECT_EQ(m_peer.Receive(other.request.size()), other.request);
        Deliver(other.answer);
        EXPECT_TRUE(other.taken());
        other.forget();
        EXPECT_EQ(m_client.AnswersOwed(link, kind), 1);

        const SentOn next = Ask(c.request, m_client.NewPurpose());
        EXPECT_EQ(next->m_nLink.load(), 0) << "not sent where the earlier answer may still come";
        EXPECT_FALSE(m_client.IsSendQueueEmpty());
        EXPECT_EQ(m_client.BrokenLink(), link);
        EXPECT_EQ(g_nServerLoginState.load(), -2);
        // The earlier purpose's answer, late: it changes nothing.
        Deliver(c.answer);
        EXPECT_FALSE(c.taken());
        EXPECT_EQ(m_client.AnswersOwed(link, kind), 0);

        // The next link owes nothing: the request goes out there and takes its own answer.
        m_client.Stop();
        m_peer.Close();
        ASSERT_TRUE(m_client.Create(1, 4096));
        ASSERT_TRUE(m_client.Connect(u"127.0.0.1", m_peer.Port()));
        ASSERT_TRUE(m_peer.Accept());
        m_client.DrainSendQueue();
        EXPECT_EQ(next->m_nLink.load(), m_client.GetConnectCount());
        EXPECT_EQ(m_peer.Receive(c.request.size()), c.request);
        Deliver(c.answer);
        EXPECT_TRUE(c.taken());
        EXPECT_TRUE(m_client.Answered(next));
        c.forget();
    }
}

// An end-of-session answer names its file: it is taken by the end it names,
// whichever end was asked before it.
TEST_F(AnswerOrder, AnEndOfSessionAnswerIsTakenByTheEndItNames)
{
    const BYTE address[5] = {0, 0, 0, 1, 0};
    const std::string first = "0123456789ABCDEF0123456789ABCDEF";
    auto end = [&](const std::string& key) {
        const std::vector<BYTE> f =
            Built([&](CProtocolCodec& c, std::vector<BYTE>& frame) { c.BuildEndSession(frame, address, key.c_str()); });
        return std::string(f.begin(), f.end());
    };
    auto answer = [](const std::string& key) { return ReplyFrame(0xFE, 0x25, key + std::string(1, '\0')); };
    const int link = m_client.GetConnectCount();
    Ask(end(first), m_client.NewPurpose());
    const SentOn second = Ask(end(kKey), m_client.NewPurpose());
    Deliver(answer(kKey));
    EXPECT_EQ(std::string(g_strEndSessionKey.Get()), kKey);
    EXPECT_TRUE(m_client.Answered(second));
    g_strEndSessionKey.Empty();
    // The first file's, owed to a file no one waits for now.
    Deliver(answer(first));
    EXPECT_TRUE(g_strEndSessionKey.IsEmpty());
    EXPECT_EQ(m_client.AnswersOwed(link, CCollectClient::AnswerEndSession), 0);
    // A file no end was asked for.
    Ask(end(kKey), m_client.NewPurpose());
    Deliver(answer(first));
    EXPECT_TRUE(g_strEndSessionKey.IsEmpty());
    EXPECT_EQ(m_client.AnswersOwed(link, CCollectClient::AnswerEndSession), 1);
}

} // namespace
