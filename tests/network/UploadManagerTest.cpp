#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "tests/network/RawPeer.h"
#include "tests/network/UploadFixture.h"

using namespace r8test;

namespace
{

std::uint64_t Now()
{
    return platform::clock::TickMs();
}

// Moves the clock on to `tick`, unless it is there already.
void MoveClockTo(std::uint64_t tick)
{
    const std::uint64_t now = Now();
    if (now < tick) platform::clock::AdvanceMs(tick - now);
}

// ---- Plan fetch and its result codes ---------------------------------------------

class PlanFetch : public UploadFixture
{
};

TEST_F(PlanFetch, AcceptedAccountGetsThePlanList)
{
    EXPECT_EQ(Login(), 0);
    EXPECT_EQ(std::string(g_strPlanListTextUtf8.Get()), kPlans);
    EXPECT_EQ(std::string(g_strPlanListText.Get()), platform::text::WideToGbk(platform::text::Utf8ToWide(kPlans)));
    EXPECT_EQ(g_nPlanListMode.load(), 0);
    EXPECT_EQ(g_nServerLoginState.load(), 0);
    EXPECT_EQ(m_server.Count(Msg::ServerLogin), 1);
    EXPECT_EQ(m_server.Count(Msg::WsLogin), 1);
    EXPECT_EQ(m_server.Count(Msg::PlanList), 1);
}

TEST_F(PlanFetch, EachFailingStageHasItsCode)
{
    const struct {
        const char* name;
        Msg silent;
        int code;
    } cases[] = {
        {"server login unanswered", Msg::ServerLogin, CUploadManager::FetchServerLogin},
        {"web login unanswered", Msg::WsLogin, CUploadManager::FetchWsLogin},
        {"plan list unanswered", Msg::PlanList, CUploadManager::FetchPlanListFailed},
    };
    for (const auto& c : cases) {
        m_manager.reset();
        ResetReplyState();
        MakeManager();
        m_server.SetSilent(c.silent, -1);
        const std::uint64_t start = Now();
        EXPECT_EQ(Fetch(), c.code) << c.name;
        // 31 one-second pauses on the virtual clock.
        EXPECT_GE(Now() - start, 30000u) << c.name;
        m_server.SetSilent(c.silent, 0);
    }
}

// The login most tests start with is a step before what they look at, and must
// not hang on the machine's load. Each stage of the fetch waits 31 s of the
// clock for an answer that comes in real time; a loaded machine may hold any
// thread between a request and its answer for most of a second, which at the
// upload tests' 50 times the rate outlasted the stage's wait.
TEST_F(PlanFetch, TheLoginOutlastsAMachineHeldForMostOfASecond)
{
    for (const Msg kind : {Msg::ServerLogin, Msg::WsLogin, Msg::PlanList}) {
        SCOPED_TRACE(static_cast<int>(kind));
        m_manager.reset();
        ResetReplyState();
        MakeManager();
        m_server.SetStall(kind, std::chrono::milliseconds(800), 1);
        EXPECT_EQ(Login(), 0);
        EXPECT_EQ(std::string(g_strPlanListTextUtf8.Get()), kPlans);
    }
}

TEST_F(PlanFetch, NoServerGivesMinusOne)
{
    m_manager->m_nServerPort = RawPeer::UnusedPort();
    EXPECT_EQ(Login(), CUploadManager::FetchNoConnection);
}

// The fetch looks for a refusal before each of its one-second pauses, so it
// returns within a second of the refusal's arrival: timed from when the
// refusal left the server, not from the fetch's start (the connect and the
// server login before it are not the refusal's to wait for). The clock runs at
// the real rate here: the seconds allowed for a loaded machine's pauses are
// real ones (at ten times the rate half a second was not enough).
class PlanRefusal : public UploadFixture
{
protected:
    const char* ClockRate() const override { return "1"; }
};

TEST_F(PlanRefusal, RefusedAccountGivesTheRefusalAtOnce)
{
    const struct {
        const char* password;
        const char* forced;
    } cases[] = {{"wrong", nullptr}, {"secret", "-1"}, {"secret", ""}};
    for (const auto& c : cases) {
        if (c.forced) {
            m_server.SetWsAnswer(c.forced);
        } else {
            m_server.ClearWsAnswer();
        }
        const std::size_t before = m_server.Received().size();
        EXPECT_EQ(m_manager->FetchPlanList("operator", c.password, "kw"), -0xFE00) << c.password;
        const std::uint64_t returned = Now();
        const std::vector<CollectServer::Receipt> received = m_server.Received();
        const auto refusal = std::find_if(received.begin() + static_cast<long>(before), received.end(),
                                          [](const CollectServer::Receipt& r) { return r.kind == Msg::WsLogin; });
        ASSERT_NE(refusal, received.end()) << c.password;
        ASSERT_NE(refusal->answered, 0u) << c.password;
        EXPECT_LE(returned - refusal->answered, 1000u + 3000u) << "a refusal is seen before the next pause";
        EXPECT_EQ(std::string(CCollectClient::GetStatusText().ToAnsi()),
                  platform::text::WideToGbk(u"用户名或密码错误"));
    }
}

TEST_F(PlanFetch, ARefusedListIsAskedForOnceMore)
{
    m_server.SetPlanLists({{0, "-1"}, {0, kPlans}});
    EXPECT_EQ(Login(), 0);
    EXPECT_EQ(m_server.Count(Msg::WsLogin), 2);
    EXPECT_EQ(m_server.Count(Msg::PlanList), 2);
    EXPECT_EQ(std::string(g_strPlanListTextUtf8.Get()), kPlans);

    // The second answer is taken whatever it says.
    m_server.SetPlanLists({{1, "-1"}});
    EXPECT_EQ(Login(), 0);
    EXPECT_EQ(std::string(g_strPlanListResult.Get()), "error");
}

// ---- Queueing ---------------------------------------------------------------------

class Queueing : public UploadFixture
{
};

TEST_F(Queueing, AddUploadFileResults)
{
    CUploadFileInfo noPlan = Info("missing.QSW");
    noPlan.m_strPlanCode = "";
    EXPECT_EQ(m_manager->AddUploadFile(noPlan, 0), -3);
    EXPECT_EQ(Queue("missing.QSW"), -2);

    // Without a login the worker holds the first file; the second stays queued.
    WriteDataFile("A.QSW", 100, 1);
    WriteDataFile("B.QSW", 100, 2);
    EXPECT_EQ(Queue("A.QSW"), 0);
    EXPECT_EQ(Queue("B.QSW"), 0);
    EXPECT_EQ(StatusOf("B.QSW"), -2);
    EXPECT_EQ(Queue("B.QSW"), -1);
    EXPECT_FALSE(m_manager->AllUploadsDone());
    g_SysPara.m_nLanguage = 1;
    EXPECT_TRUE(m_manager->AllUploadsDone());
    g_SysPara.m_nLanguage = 0;
}

TEST_F(Queueing, SummaryWithoutEntries)
{
    CString text;
    int total = -1, succeeded = -1, finished = -1;
    m_manager->BuildUploadSummary(text, total, succeeded, finished);
    const std::u16string expected = u"本次传输总文件数：0\r\n"
                                    u"正在排队            ：0\r\n"
                                    u"上传成功            ：0\r\n"
                                    u"数据类型不正确  ：0\r\n"
                                    u"CRC校验失败      ：0\r\n"
                                    u"文件已经存在     ：0\r\n"
                                    u"用户信息错误     ：0\r\n"
                                    u"计划编号错误     ：0\r\n"
                                    u"坐标数据错误     ：0\r\n"
                                    u"本次传输失败     ：0\r\n"
                                    u"已传采集服务器  ：0\r\n"
                                    u"正在上传：0\r\n";
    EXPECT_EQ(text.Str(), expected);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(succeeded, 0);
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(m_manager->AllUploadsDone());
}

TEST_F(Queueing, SummaryCountsEachStatusAndShowsTheUploadInProgress)
{
    CCollectClient& client = *m_manager->m_pClient;
    const struct {
        const char* path;
        int status;
        float progress;
    } entries[] = {{"a", -2, 0}, {"b", -1, 42.5f}, {"c", 0, 100}, {"d", 8, 100}, {"e", 3, 100}, {"f", -3, 100}};
    EnterCriticalSection(&client.m_csStatusMap);
    for (const auto& e : entries) {
        auto entry = std::make_unique<CUploadStatusEntry>();
        entry->m_nStatus = e.status;
        entry->m_fProgress = e.progress;
        client.m_mapStatus[e.path] = std::move(entry);
    }
    LeaveCriticalSection(&client.m_csStatusMap);
    CString text;
    int total, succeeded, finished;
    m_manager->BuildUploadSummary(text, total, succeeded, finished);
    EXPECT_EQ(total, 6);
    EXPECT_EQ(succeeded, 2);
    EXPECT_EQ(finished, 3);
    EXPECT_NE(text.Find(u"文件已经存在     ：1\r\n"), -1);
    EXPECT_TRUE(text.Str().ends_with(u"已传采集服务器  ：1\r\n正在上传:1,进度:42.5%"));
    // A status below -2 is not finished: the run is not done.
    EXPECT_FALSE(m_manager->AllUploadsDone());
    m_manager->PurgeFinishedUploads();
    m_manager->BuildUploadSummary(text, total, succeeded, finished);
    EXPECT_EQ(total, 3);
}

// The progress dialog clears the finished entries once every upload is done. A
// transfer result the server sends after that changes nothing: the file's line
// keeps what the end of session's answer wrote.
TEST_F(Queueing, AResultAfterTheFinishedEntriesAreClearedChangesNothing)
{
    CCollectClient& client = *m_manager->m_pClient;
    const std::string key = "00112233445566778899AABBCCDDEEFF";
    auto entry = std::make_unique<CUploadStatusEntry>();
    entry->m_strKey = key.c_str();
    entry->m_nStatus = -1;
    entry->m_fProgress = 100.0f;
    EnterCriticalSection(&client.m_csStatusMap);
    client.m_mapStatus[CCollectClient::ToMultiByte(CePath("DONE.QSW")).Str()] = std::move(entry);
    LeaveCriticalSection(&client.m_csStatusMap);
    client.OnTransferResult(key.c_str(), 8); // the end of session's answer
    const std::string ini = UploadIni();
    EXPECT_TRUE(std::regex_search(ini, std::regex("DONE\\.QSW=[^\r]*##已传采集服务器\r\n"))) << ini;
    EXPECT_TRUE(m_manager->AllUploadsDone());

    m_manager->PurgeFinishedUploads();
    client.OnTransferResult(key.c_str(), 0);
    EXPECT_EQ(UploadIni(), ini);
    EXPECT_EQ(StatusOf("DONE.QSW"), -100) << "no entry";
}

// ---- Uploads ------------------------------------------------------------------------

class Upload : public UploadFixture
{
};

TEST_F(Upload, AQueuedFileArrivesWholeWithItsResultRecorded)
{
    ASSERT_EQ(Login(), 0);
    const std::string bytes = WriteDataFile("GJ-1.QSW", 3 * 4096 + 123, 11);
    ASSERT_EQ(Queue("GJ-1.QSW"), 0);
    ASSERT_TRUE(WaitUploaded("GJ-1.QSW", bytes));

    const ServerFile file = m_server.File(Md5Key(bytes));
    EXPECT_EQ(file.content, bytes);
    EXPECT_EQ(file.blockCount, 4);
    EXPECT_EQ(file.order, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(file.blocks.at(0).size(), 4096u);
    EXPECT_EQ(file.blocks.at(3).size(), 123u);
    EXPECT_EQ(file.name, "GJ-1.QSW");
    EXPECT_EQ(file.title, "GJ-1");
    EXPECT_EQ(file.planCode, "P-01");
    EXPECT_EQ(file.serial, "00000001");
    EXPECT_EQ(file.time, "20240315093007");

    ASSERT_TRUE(CollectServer::WaitUntil([&] { return UploadIni().find("上传成功") != std::string::npos; }));
    const std::regex line("\r\n\r\n\\[result\\]\r\nGJ-1\\.QSW=\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d##上传成功\r\n");
    EXPECT_TRUE(std::regex_match(UploadIni(), line)) << UploadIni();
    float progress = 0;
    EXPECT_EQ(StatusOf("GJ-1.QSW", "proj", &progress), 0);
    EXPECT_GE(progress, 99.0f);
    EXPECT_TRUE(m_manager->AllUploadsDone());

    CString text;
    int total, succeeded, finished;
    m_manager->BuildUploadSummary(text, total, succeeded, finished);
    EXPECT_EQ(total, 1);
    EXPECT_EQ(succeeded, 1);
    EXPECT_EQ(finished, 1);
    m_manager->PurgeFinishedUploads();
    m_manager->BuildUploadSummary(text, total, succeeded, finished);
    EXPECT_EQ(total, 0);
    // Once finished, the same path may be queued again and starts as queued.
    EXPECT_EQ(Queue("GJ-1.QSW"), 0);
}

TEST_F(Upload, APathWithSlashesOnlyNamesTheFileAfterTheLastSlash)
{
    ASSERT_EQ(Login(), 0);
    const std::string bytes = WriteDataFile("S.QSW", 5000, 21);
    CUploadFileInfo info = Info("S.QSW");
    info.m_strPath = u"/Flash Disk/R8Data/R8Strength/proj/S.QSW";
    ASSERT_EQ(m_manager->AddUploadFile(info, 0), 0);
    CCollectClient& client = *m_manager->m_pClient;
    auto status = [&] {
        EnterCriticalSection(&client.m_csStatusMap);
        auto found = client.m_mapStatus.find("/Flash Disk/R8Data/R8Strength/proj/S.QSW");
        const int s = found == client.m_mapStatus.end() ? -100 : found->second->m_nStatus;
        LeaveCriticalSection(&client.m_csStatusMap);
        return s;
    };
    ASSERT_TRUE(CollectServer::WaitUntil([&] { return status() == 0; }));
    EXPECT_EQ(m_server.File(Md5Key(bytes)).name, "S.QSW");
    // The result file would be "/upload.ini": no place on the device, so no line.
    EXPECT_EQ(UploadIni(), "");
    EXPECT_FALSE(std::filesystem::exists(m_image.Host("upload.ini")));
}

TEST_F(Upload, BlockBoundaries)
{
    ASSERT_EQ(Login(), 0);
    const struct {
        const char* name;
        std::size_t size;
        int frames;
    } cases[] = {{"EMPTY.QSW", 0, 0}, {"ONE.QSW", 1, 1}, {"EXACT.QSW", 2 * 4096, 2}, {"OVER.QSW", 2 * 4096 + 1, 3}};
    unsigned seed = 100;
    for (const auto& c : cases) {
        const std::string bytes = WriteDataFile(c.name, c.size, seed++);
        ASSERT_EQ(Queue(c.name), 0);
        ASSERT_TRUE(WaitUploaded(c.name, bytes)) << c.name;
        const ServerFile file = m_server.File(Md5Key(bytes));
        EXPECT_EQ(file.dataFrames, c.frames) << c.name;
        EXPECT_EQ(file.content, bytes) << c.name;
    }
}

// The upload benchmark's floor is the recorded pauses: they must be the ones the
// procedure makes, one 50 ms pause after each block and the half seconds around
// the end of session, and the worker's count must say when a file is done.
TEST_F(Upload, RecordedPausesAreTheFilesPaceAndTheWorkerCountsTheFile)
{
    ASSERT_EQ(Login(), 0);
    CCollectClient& client = *m_manager->m_pClient;
    const std::string bytes = WriteDataFile("PACE.QSW", 3 * 4096 + 7, 13);
    client.RecordPauses(TRUE);
    ASSERT_EQ(Queue("PACE.QSW"), 0);
    ASSERT_TRUE(WaitUploaded("PACE.QSW", bytes));
    ASSERT_TRUE(CollectServer::WaitUntil([&] { return m_manager->m_nTasksRun == 1; }));
    const std::vector<DWORD> pauses = client.TakeRecordedPauses();
    const auto blocks = std::search_n(pauses.begin(), pauses.end(), 4, DWORD{50});
    ASSERT_NE(blocks, pauses.end());
    EXPECT_EQ(std::count(pauses.begin(), pauses.end(), DWORD{50}), 4);
    // Half a second, the end of session's one-second polls, half a second. The
    // answer may already be in when the worker first looks (it checks before it
    // pauses), so there may be no poll at all; a poll ends on the second from
    // the request, so it is shorter when the worker woke late from the last.
    auto tail = pauses.rbegin();
    ASSERT_EQ(*tail++, 500u);
    while (tail != pauses.rend() && *tail <= 1000u && *tail != 500u)
        ++tail;
    ASSERT_NE(tail, pauses.rend());
    EXPECT_EQ(*tail, 500u);

    // Recording off keeps nothing.
    client.RecordPauses(FALSE);
    const std::string again = WriteDataFile("QUIET.QSW", 100, 14);
    ASSERT_EQ(Queue("QUIET.QSW"), 0);
    ASSERT_TRUE(CollectServer::WaitUntil([&] { return m_manager->m_nTasksRun == 2; }));
    EXPECT_TRUE(client.TakeRecordedPauses().empty());
}

TEST_F(Upload, FilesGoInQueueOrderAndAFailingOneHoldsTheRest)
{
    ASSERT_EQ(Login(), 0);
    const std::string a = WriteDataFile("A.QSW", 5000, 1);
    const std::string b = WriteDataFile("B.QSW", 6000, 2);
    const std::string c = WriteDataFile("C.QSW", 7000, 3);
    m_server.FailEndSession(Md5Key(b), 2);
    // Queued while the worker is busy with nothing else: A first, then B, then C.
    ASSERT_EQ(Queue("A.QSW"), 0);
    ASSERT_EQ(Queue("B.QSW"), 0);
    ASSERT_EQ(Queue("C.QSW"), 0);
    ASSERT_TRUE(WaitUploaded("C.QSW", c));
    EXPECT_EQ(m_server.Completed(), (std::vector<std::string>{Md5Key(a), Md5Key(b), Md5Key(c)}));
    EXPECT_EQ(m_server.Count(Msg::EndSession), 5);
    EXPECT_EQ(StatusOf("A.QSW"), 0);
    EXPECT_EQ(StatusOf("B.QSW"), 0);
}

TEST_F(Upload, ACutLinkResumesWhereTheServerLeftOff)
{
    ASSERT_EQ(Login(), 0);
    const std::string bytes = WriteDataFile("CUT.QSW", 20 * 4096, 5);
    // About eight blocks in, the link drops in the middle of a frame.
    m_server.DropAfter(8 * 4150 + 1000);
    ASSERT_EQ(Queue("CUT.QSW"), 0);
    ASSERT_TRUE(WaitUploaded("CUT.QSW", bytes));
    const ServerFile file = m_server.File(Md5Key(bytes));
    EXPECT_EQ(file.content, bytes);
    EXPECT_GE(m_server.Connections(), 2);
    // Only what the server lacked was sent again.
    EXPECT_LE(file.dataFrames, 21);
    // The keeper logged in to the web service again by itself.
    EXPECT_GE(m_server.Count(Msg::WsLogin), 2);
}

TEST_F(Upload, AFileTheServerHoldsAlreadySendsNoData)
{
    ASSERT_EQ(Login(), 0);
    const std::string bytes = WriteDataFile("FIRST.QSW", 9000, 8);
    ASSERT_EQ(Queue("FIRST.QSW"), 0);
    ASSERT_TRUE(WaitUploaded("FIRST.QSW", bytes));
    WriteHostFile(m_image.Host("Flash Disk/R8Data/R8Strength/proj/COPY.QSW"), bytes);
    ASSERT_EQ(Queue("COPY.QSW"), 0);
    ASSERT_TRUE(WaitUploaded("COPY.QSW", bytes));
    EXPECT_EQ(m_server.File(Md5Key(bytes)).dataFrames, 3);
    float progress = 0;
    StatusOf("COPY.QSW", "proj", &progress);
    EXPECT_EQ(progress, 100.0f);
}

TEST_F(Upload, AnUnknownFileGetsANewIdAndEveryBlock)
{
    ASSERT_EQ(Login(), 0);
    const std::string bytes = WriteDataFile("NEW.QSW", 5 * 4096, 9);
    m_server.AnswerUnknown(2);
    ASSERT_EQ(Queue("NEW.QSW"), 0);
    ASSERT_TRUE(WaitUploaded("NEW.QSW", bytes));
    const ServerFile file = m_server.File(Md5Key(bytes));
    EXPECT_EQ(file.fileIdRequests, 2);
    EXPECT_EQ(file.order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(Upload, GarbageBetweenFramesIsSkipped)
{
    m_server.SetGarbage(true);
    ASSERT_EQ(Login(), 0);
    const std::string bytes = WriteDataFile("NOISE.QSW", 3 * 4096, 12);
    ASSERT_EQ(Queue("NOISE.QSW"), 0);
    ASSERT_TRUE(WaitUploaded("NOISE.QSW", bytes));
    EXPECT_EQ(m_server.File(Md5Key(bytes)).content, bytes);
}

TEST_F(Upload, AResumeAnswerWithinFiftyNineSecondsCounts)
{
    ASSERT_EQ(Login(), 0);
    const std::string bytes = WriteDataFile("SLOW.QSW", 4096, 40);
    m_server.SetDelay(Msg::Resume, 30000, 1);
    ASSERT_EQ(Queue("SLOW.QSW"), 0);
    ASSERT_TRUE(WaitUploaded("SLOW.QSW", bytes));
    // One query that lists the block, one that finds the file whole.
    EXPECT_EQ(m_server.Count(Msg::Resume), 2);
}

// The window is counted in one-second pauses; a slower clock keeps each pause's
// own real time small against a second, so pauses and seconds agree.
class LateResume : public UploadFixture
{
protected:
    const char* ClockRate() const override { return "10"; }
};

TEST_F(LateResume, AnAnswerAfterTheSixtySecondsCountsAsNone)
{
    ASSERT_EQ(Login(), 0);
    const std::string bytes = WriteDataFile("LATE.QSW", 4096, 41);
    // Two seconds late: at this clock rate 200 ms of real time, so a loaded
    // machine that wakes the waiting client late cannot see the answer in time.
    m_server.SetDelay(Msg::Resume, 62000, 1);
    ASSERT_EQ(Queue("LATE.QSW"), 0);
    ASSERT_TRUE(WaitUploaded("LATE.QSW", bytes));
    // The late answer is dropped and the query asked again.
    EXPECT_EQ(m_server.Count(Msg::Resume), 3);
}

TEST_F(Upload, ALateFileIdIsAskedForAgain)
{
    ASSERT_EQ(Login(), 0);
    const std::string bytes = WriteDataFile("FSID.QSW", 100, 41);
    m_server.SetSilent(Msg::FileId, 1);
    const std::uint64_t start = Now();
    ASSERT_EQ(Queue("FSID.QSW"), 0);
    ASSERT_TRUE(WaitUploaded("FSID.QSW", bytes));
    EXPECT_EQ(m_server.Count(Msg::FileId), 2);
    EXPECT_GE(Now() - start, 32000u);
}

TEST_F(Upload, AFileChangedWhileQueuedIsSentAsItIsNow)
{
    const struct {
        const char* name;
        std::size_t before, after;
    } cases[] = {{"SAME.QSW", 3 * 4096 + 10, 3 * 4096 + 10},
                 {"SHRUNK.QSW", 3 * 4096 + 10, 4096 + 7},
                 {"GROWN.QSW", 4096, 2 * 4096 + 1}};
    unsigned seed = 300;
    for (const auto& c : cases) {
        m_manager.reset();
        ResetReplyState();
        MakeManager();
        WriteDataFile(c.name, c.before, seed++);
        ASSERT_EQ(Queue(c.name), 0);
        // Not logged in yet: the worker has taken the key and waits for the server.
        ASSERT_TRUE(CollectServer::WaitUntil([&] { return StatusOf(c.name) == -1; })) << c.name;
        const std::string now = WriteDataFile(c.name, c.after, seed++);
        const auto host = m_image.Host(std::string("Flash Disk/R8Data/R8Strength/proj/") + c.name);
        std::filesystem::last_write_time(host, std::filesystem::last_write_time(host) + std::chrono::seconds(2));
        ASSERT_EQ(Login(), 0) << c.name;
        ASSERT_TRUE(WaitUploaded(c.name, now)) << c.name;
        EXPECT_EQ(m_server.File(Md5Key(now)).content, now) << c.name;
    }
    // Each was sent under the key of what was sent: the server's check never failed.
    EXPECT_EQ(m_server.DigestFailures(), 0);
}

TEST_F(Upload, AFileRefusedThreeTimesIsWrittenAsFailedAndTheQueueGoesOn)
{
    ASSERT_EQ(Login(), 0);
    const std::string b = WriteDataFile("B.QSW", 6000, 2);
    const std::string c = WriteDataFile("C.QSW", 7000, 3);
    m_server.FailEndSession(Md5Key(b), 1000);
    ASSERT_EQ(Queue("B.QSW"), 0);
    ASSERT_EQ(Queue("C.QSW"), 0);
    ASSERT_TRUE(WaitUploaded("C.QSW", c));
    EXPECT_EQ(m_server.Count(Msg::EndSession), 3 + 1);
    EXPECT_EQ(StatusOf("B.QSW"), 2);
    const std::regex failed("B\\.QSW=\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d##CRC校验失败\r\n");
    EXPECT_TRUE(std::regex_search(UploadIni(), failed)) << UploadIni();
    EXPECT_TRUE(m_manager->AllUploadsDone());
}

TEST_F(Upload, AFileThatCanNoLongerBeOpenedIsWrittenAsFailedAfterAFewTriesAndTheQueueGoesOn)
{
    const struct {
        const char* name;
        bool deleted; // else the folder is gone, as with a card pulled
        const char* folder;
    } cases[] = {{"GONE.QSW", true, "proj"}, {"PULLED.QSW", false, "card"}};
    unsigned seed = 500;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_manager.reset();
        ResetReplyState();
        MakeManager();
        const std::string lost = WriteDataFile(c.name, 5000, seed++, c.folder);
        const std::string after = WriteDataFile("AFTER.QSW", 7000, seed++);
        // Not logged in yet: the worker has taken the key and waits for the server.
        ASSERT_EQ(Queue(c.name, c.folder), 0);
        ASSERT_TRUE(CollectServer::WaitUntil(
            [&] { return CCollectClient::GetStatusText().Find(u"正在等待登录采集服务器") == 0; }));
        const std::string host = m_image.Host(std::string("Flash Disk/R8Data/R8Strength/") + c.folder);
        if (c.deleted)
            std::filesystem::remove(host + "/" + c.name);
        else
            std::filesystem::rename(host, host + ".away");
        ASSERT_EQ(Queue("AFTER.QSW"), 0);
        ASSERT_EQ(Login(), 0);
        ASSERT_TRUE(WaitUploaded("AFTER.QSW", after));
        EXPECT_EQ(StatusOf(c.name, c.folder), 7);
        EXPECT_TRUE(m_manager->AllUploadsDone());
        if (c.deleted) {
            const std::regex failed("GONE\\.QSW=\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d##本次传输失败\r\n");
            EXPECT_TRUE(std::regex_search(UploadIni(), failed)) << UploadIni();
        }
        // Only the first try, made while the file was there, asked for a file id.
        EXPECT_EQ(m_server.File(Md5Key(lost)).fileIdRequests, 1);
    }
}

// The upload procedure when the link's login goes wrong, at a slower clock: the
// logins' waits of 30 virtual seconds must stay long against a loaded machine.
class Recovery : public UploadFixture
{
protected:
    const char* ClockRate() const override { return "20"; }
};

TEST_F(Recovery, AnUnansweredLoginAfterAReconnectIsMendedByAnotherReconnect)
{
    ASSERT_EQ(Login(), 0);
    const std::string bytes = WriteDataFile("STALL.QSW", 20 * 4096, 6);
    // The link drops in the middle of the data; the keeper's web login on the new
    // link goes unanswered, while heartbeats are answered.
    m_server.SetSilent(Msg::WsLogin, 1);
    m_server.DropAfter(8 * 4150 + 1000);
    ASSERT_EQ(Queue("STALL.QSW"), 0);
    ASSERT_TRUE(WaitUploaded("STALL.QSW", bytes));
    EXPECT_GE(m_server.Connections(), 3);
    EXPECT_GE(m_server.Count(Msg::WsLogin), 3);
}

TEST_F(Recovery, ABrokenMarkCountsOnlyOnTheLinkItWasMadeOn)
{
    ASSERT_EQ(Login(), 0);
    CCollectClient& client = *m_manager->m_pClient;
    const int first = client.GetConnectCount();
    m_server.CutAll();
    auto loggedInAgain = [&](int after) {
        return CollectServer::WaitUntil([&] {
            return client.GetConnectCount() > after && g_nServerLoginState == 0 &&
                   CProtocolCodec::GetProtocolState() == 0;
        });
    };
    ASSERT_TRUE(loggedInAgain(first));
    const int second = client.GetConnectCount();

    // A late mark from the first link leaves the link there is now alone.
    client.MarkLinkBroken(first);
    const std::uint64_t marked = Now();
    ASSERT_TRUE(CollectServer::WaitUntil([&] { return Now() >= marked + 5000; }));
    EXPECT_EQ(client.GetConnectCount(), second);
    EXPECT_EQ(g_nServerLoginState.load(), 0);

    // A mark on it makes the keeper replace it, though heartbeats are answered.
    client.MarkLinkBroken(second);
    ASSERT_TRUE(loggedInAgain(second));
    EXPECT_EQ(m_server.Connections(), 3);
}

TEST_F(Recovery, WithoutAWebLoginTheWorkerAsksOncePerSecondAndGoesOnAfterTheNextLogin)
{
    ASSERT_EQ(Login(), 0);
    const std::string bytes = WriteDataFile("PACE.QSW", 20 * 4096, 7);
    CCollectClient& client = *m_manager->m_pClient;
    // A cut in the middle of the data; the keeper's web login on the new link is
    // refused (the account changed meanwhile).
    CollectServer::Account changed;
    changed.password = "changed";
    m_server.SetAccount(changed);
    m_server.DropAfter(8 * 4150 + 1000);
    ASSERT_EQ(Queue("PACE.QSW"), 0);
    ASSERT_TRUE(CollectServer::WaitUntil([&] {
        // The first pass asked once; the next asks after its data went out.
        return g_nWsLoginError == CProtocolCodec::kWsLoginRefused && client.m_nResultQueries >= 2;
    }));
    // At most one a second, over the span between the test's two looks at the
    // clock, which hold the two looks at the count between them: a test that
    // looks late counts the queries of a longer span, not ten seconds' worth.
    const std::uint64_t from = Now();
    const int asked = client.m_nResultQueries;
    ASSERT_TRUE(CollectServer::WaitUntil([&] { return Now() >= from + 10000; }));
    const int queries = client.m_nResultQueries - asked;
    const std::uint64_t to = Now();
    EXPECT_LE(queries, static_cast<int>((to - from) / 1000) + 1);
    EXPECT_GE(queries, 2) << "the worker goes on asking";
    EXPECT_EQ(m_server.Count(Msg::Resume), 1) << "without a web login no query goes out";

    // The operator logs in with the new account: the upload goes on by itself.
    ASSERT_EQ(m_manager->FetchPlanList("operator", "changed", "keyword"), 0);
    ASSERT_TRUE(WaitUploaded("PACE.QSW", bytes));
}

TEST_F(Recovery, AfterAReconnectTheFileIdIsAskedForOnceTheWebLoginIsAnswered)
{
    ASSERT_EQ(Login(), 0);
    CCollectClient& client = *m_manager->m_pClient;
    const int first = client.GetConnectCount();
    // The keeper's web login on the new link is answered 24 s late (within the
    // keeper's 31 s for it). The file is queued meanwhile: at a quarter of the
    // rate the test has some real seconds for that, long against a loaded
    // machine's pauses (at 20 times the rate 8 s were not); the clock is then
    // moved on to the answer.
    m_server.SetDelay(Msg::WsLogin, 24000, 1);
    m_image.SetBench("clock", "rate", "5");
    m_server.CutAll();
    ASSERT_TRUE(CollectServer::WaitUntil([&] {
        return client.GetConnectCount() > first && g_nServerLoginState == 0 && m_server.Count(Msg::WsLogin) == 2;
    }));
    ASSERT_LT(CProtocolCodec::GetProtocolState(), 0) << "the web login is still unanswered";
    const std::string bytes = WriteDataFile("WAIT.QSW", 6000, 61);
    ASSERT_EQ(Queue("WAIT.QSW"), 0);
    std::uint64_t loginAsked = 0;
    for (const CollectServer::Receipt& r : m_server.Received()) {
        if (r.kind == Msg::WsLogin) loginAsked = r.time;
    }
    MoveClockTo(loginAsked + 24000);
    m_image.SetBench("clock", "rate", ClockRate());
    ASSERT_TRUE(WaitUploaded("WAIT.QSW", bytes));
    // The request went out once the login was answered: not before it, and not
    // after 32 s spent waiting for the answer to a request never sent. Timed
    // from the login's answer leaving the server to the request reaching it
    // (the worker looks again a second on), not from the queueing before the
    // login was answered to the test's seeing the upload end.
    std::uint64_t answered = 0, asked = 0;
    for (const CollectServer::Receipt& r : m_server.Received()) {
        if (r.kind == Msg::FileId) {
            asked = r.time;
            break;
        }
        if (r.kind == Msg::WsLogin) answered = r.answered;
    }
    ASSERT_NE(answered, 0u);
    ASSERT_NE(asked, 0u);
    EXPECT_GE(asked, answered);
    EXPECT_LT(asked - answered, 28000u);
    EXPECT_EQ(m_server.Count(Msg::FileId), 1);
}

// A cut link takes a request, or its answer, down with it. The waits of the
// upload and of the keeper (30 s and more) are for a live link that stays
// silent; what went down with a link goes out again once the link is back. At a
// slow clock: the few seconds allowed must stay long against a loaded machine.
class LinkCut : public UploadFixture
{
protected:
    const char* ClockRate() const override { return "10"; }
};

TEST_F(LinkCut, WhatWentDownWithTheLinkGoesOutAgainWithinSecondsAndEveryFileArrivesOnce)
{
    const struct {
        const char* name;
        Msg kind;
        int skip;        // messages of the kind let through first
        bool afterLogin; // the keeper's own login: the link is cut first so that it logs in again
    } kinds[] = {
        {"file id", Msg::FileId, 0, false},          {"resume query", Msg::Resume, 0, false},
        {"data block", Msg::Data, 1, false},         {"end of session", Msg::EndSession, 0, false},
        {"server login", Msg::ServerLogin, 0, true}, {"web login", Msg::WsLogin, 0, true},
    };
    constexpr std::uint64_t kAgainWithin = 15000; // half the shortest wait for a silent link
    constexpr std::size_t kBlocks = 6;
    unsigned seed = 700;
    for (const auto& k : kinds) {
        for (const bool answerLost : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (answerLost ? ": answer lost" : ": request lost"));
            m_manager.reset();
            ResetReplyState();
            MakeManager();
            ASSERT_EQ(Login(), 0);
            const std::string name = "CUT" + std::to_string(seed) + ".QSW";
            const std::string bytes = WriteDataFile(name, (kBlocks - 1) * 4096 + 99, seed++);
            m_server.CutOn(k.kind, answerLost, k.skip);
            if (k.afterLogin) m_server.CutAll();
            ASSERT_EQ(Queue(name), 0);
            ASSERT_TRUE(WaitUploaded(name, bytes));

            std::uint64_t cut = 0;
            int block = -1;
            std::size_t before = 0;
            ASSERT_TRUE(m_server.CutDone(&cut, &block, &before));
            // The same message again after the cut (a lost data block itself; after a
            // block that arrived, the next one).
            std::uint64_t again = 0;
            const std::vector<CollectServer::Receipt> received = m_server.Received();
            for (std::size_t i = before; i < received.size(); ++i) {
                const CollectServer::Receipt& r = received[i];
                if (r.kind != k.kind) continue;
                if (k.kind == Msg::Data && !answerLost && r.block != block) continue;
                again = r.time;
                break;
            }
            ASSERT_NE(again, 0u) << "never sent again";
            EXPECT_LE(again - cut, kAgainWithin);

            // Whole, under its key, each block received once, its result recorded.
            const ServerFile file = m_server.File(Md5Key(bytes));
            EXPECT_EQ(file.content, bytes);
            EXPECT_EQ(file.dataFrames, static_cast<int>(kBlocks));
            EXPECT_EQ(StatusOf(name), 0);
            EXPECT_TRUE(CollectServer::WaitUntil([&] {
                const std::string ini = UploadIni();
                const std::size_t at = ini.find(name + "=");
                return at != std::string::npos && ini.substr(at, ini.find("\r\n", at) - at).ends_with("##上传成功");
            })) << UploadIni();
        }
    }
    EXPECT_EQ(m_server.DigestFailures(), 0);
}

// The plan fetch blocks the login dialog while it waits: a request or answer
// that went down with its link is asked for again on the new link within
// seconds, not after the 31 s for a silent one. A plan request lost with its
// link lost the web login made on that link too: it is made again first. So in
// the second round after a list that said "-1". What is timed is what the
// server received: the lost message again, from the cut. That takes two to four
// seconds of the clock (the cut seen, the new link and its server login); the
// bound is half the wait for a silent link, which at this slow rate leaves
// several seconds of real time to a loaded machine's delays (at five times the
// rate, three real seconds were outlasted beside stress-ng). The steps after it
// are answered at once and are not timed: each has its own wait for a silent
// server.
class PlanFetchCut : public UploadFixture
{
protected:
    const char* ClockRate() const override { return "2"; }
};

TEST_F(PlanFetchCut, AsksAgainOnTheNewLinkWithinSeconds)
{
    const struct {
        const char* name;
        Msg kind;
        bool secondRound; // the first list said "-1": the second web login or plan request is cut
    } stages[] = {
        {"server login", Msg::ServerLogin, false},   {"web login", Msg::WsLogin, false},
        {"plan request", Msg::PlanList, false},      {"web login again", Msg::WsLogin, true},
        {"plan request again", Msg::PlanList, true},
    };
    constexpr std::uint64_t kAgainWithin = 15000;
    for (const auto& s : stages) {
        for (const bool answerLost : {false, true}) {
            SCOPED_TRACE(std::string(s.name) + (answerLost ? ": answer lost" : ": request lost"));
            m_manager.reset();
            ResetReplyState();
            MakeManager();
            if (s.secondRound) {
                m_server.SetPlanLists({{0, "-1"}, {0, kPlans}});
            } else {
                m_server.SetPlanLists({{0, kPlans}});
            }
            m_server.CutOn(s.kind, answerLost, s.secondRound ? 1 : 0);
            EXPECT_EQ(Fetch(), 0);
            EXPECT_EQ(std::string(g_strPlanListTextUtf8.Get()), kPlans);

            std::uint64_t cut = 0;
            std::size_t before = 0;
            ASSERT_TRUE(m_server.CutDone(&cut, nullptr, &before));
            // What the server took after the cut: the lost message again, and for
            // a lost plan request a web login ahead of it.
            std::vector<CollectServer::Receipt> after;
            const std::vector<CollectServer::Receipt> received = m_server.Received();
            for (std::size_t i = before; i < received.size(); ++i) {
                if (received[i].kind != Msg::Heartbeat) after.push_back(received[i]);
            }
            const auto isKind = [](Msg kind) {
                return [kind](const CollectServer::Receipt& r) { return r.kind == kind; };
            };
            const auto again = std::find_if(after.begin(), after.end(), isKind(s.kind));
            ASSERT_NE(again, after.end()) << "never sent again";
            EXPECT_LE(again->time - cut, kAgainWithin);
            if (s.kind == Msg::PlanList) {
                EXPECT_NE(std::find_if(after.begin(), again, isKind(Msg::WsLogin)), again)
                    << "no web login ahead of it";
            }
        }
    }
}

// Asking again has the step's own limit: a link that keeps dropping holds the
// dialog no longer than a silent server would (31 s for the step's answer,
// however often its request goes out), and the fetch names the step that never
// got through: the web login until one was answered, the plan list after, in
// either round. Only the upper bound is timed, so the clock runs faster than
// above.
class PlanFetchDrops : public UploadFixture
{
protected:
    const char* ClockRate() const override { return "10"; }
};

TEST_F(PlanFetchDrops, OverALinkThatKeepsDroppingGivesUpAfterItsWait)
{
    const struct {
        const char* name;
        Msg kind;
        bool answerLost;
        bool secondRound; // the first list said "-1"; what the second round sends is cut
        int code;
    } cases[] = {
        {"web login", Msg::WsLogin, false, false, CUploadManager::FetchWsLogin},
        {"plan request", Msg::PlanList, false, false, CUploadManager::FetchPlanListFailed},
        {"plan answer", Msg::PlanList, true, false, CUploadManager::FetchPlanListFailed},
        {"web login again", Msg::WsLogin, false, true, CUploadManager::FetchWsLogin},
        {"plan request again", Msg::PlanList, false, true, CUploadManager::FetchPlanListFailed},
        {"plan answer again", Msg::PlanList, true, true, CUploadManager::FetchPlanListFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_manager.reset();
        ResetReplyState();
        MakeManager();
        if (c.secondRound) {
            m_server.SetPlanLists({{0, "-1"}, {0, kPlans}});
        } else {
            m_server.SetPlanLists({{0, kPlans}});
        }
        m_server.CutOn(c.kind, c.answerLost, c.secondRound ? 1 : 0, 1000);
        const int links = m_server.Connections();
        EXPECT_EQ(Fetch(), c.code);
        // Timed as the code times it, on the server's clock: the step's wait
        // starts before its first request reached the server, and no request
        // of the step goes out once its 31 s are spent (the last one may be
        // queued in the wait's last pause, and the keeper sends it within one
        // more). The test's own look at the clock after the fetch returned
        // would add whatever a loaded machine holds this thread.
        const std::uint64_t firstCut = m_server.FirstCutTime();
        ASSERT_NE(firstCut, 0u);
        std::uint64_t lastCut = 0;
        ASSERT_TRUE(m_server.CutDone(&lastCut));
        EXPECT_LE(lastCut - firstCut, 32000u);
        // It went on asking over new links meanwhile.
        EXPECT_GE(m_server.Connections() - links, 3);
    }
}

// A slow server is served: each step waits its 31 s for its own answer, so a
// server late by 8 or 10 s with every answer (server login, web login and
// plan list, then the second web login and plan list after a list that said
// "-1") is given the plan list, though the answers together take far longer.
class PlanFetchSlow : public UploadFixture
{
protected:
    const char* ClockRate() const override { return "20"; }
};

TEST_F(PlanFetchSlow, AServerAnsweringEachStepWithinItsWaitIsServed)
{
    for (const std::uint32_t late : {8000u, 10000u}) {
        SCOPED_TRACE(std::to_string(late) + " ms late");
        m_manager.reset();
        ResetReplyState();
        MakeManager();
        m_server.SetPlanLists({{0, "-1"}, {0, kPlans}});
        for (const Msg kind : {Msg::ServerLogin, Msg::WsLogin, Msg::PlanList})
            m_server.SetDelay(kind, late, -1);
        const int webLogins = m_server.Count(Msg::WsLogin);
        const int planRequests = m_server.Count(Msg::PlanList);
        const std::uint64_t start = Now();
        EXPECT_EQ(Fetch(), 0);
        EXPECT_GE(Now() - start, 5 * late) << "five answers, each late";
        EXPECT_EQ(std::string(g_strPlanListTextUtf8.Get()), kPlans);
        EXPECT_EQ(m_server.Count(Msg::WsLogin) - webLogins, 2);
        EXPECT_EQ(m_server.Count(Msg::PlanList) - planRequests, 2);
        for (const Msg kind : {Msg::ServerLogin, Msg::WsLogin, Msg::PlanList})
            m_server.SetDelay(kind, 0, 0);
    }
}

TEST_F(LinkCut, LinksClosedDuringTheirLoginAreReplacedAtOnceAndThenPaced)
{
    ASSERT_EQ(Login(), 0);
    // The keeper's next four links close as their login arrives; the fifth stays.
    m_server.CutOn(Msg::ServerLogin, false, 0, 4);
    m_server.CutAll();
    ASSERT_TRUE(CollectServer::WaitUntil([&] {
        return m_server.Connections() >= 6 && g_nServerLoginState == 0 && CProtocolCodec::GetProtocolState() == 0;
    }));
    const std::vector<std::uint64_t> accepted = m_server.AcceptTimes();
    ASSERT_EQ(accepted.size(), 6u);
    // The first closed login is replaced at once, not after the 30 s for a
    // silent one; from the second in a row on, 2, 4 and 8 s apart.
    EXPECT_LE(accepted[2] - accepted[1], 10000u);
    EXPECT_GE(accepted[3] - accepted[2], 2000u);
    EXPECT_GE(accepted[4] - accepted[3], 4000u);
    EXPECT_GE(accepted[5] - accepted[4], 8000u);
}

// ---- Link upkeep ------------------------------------------------------------------

class Keeper : public UploadFixture
{
protected:
    const char* ClockRate() const override { return "100"; }
};

// The keeper counts the silence from the last frame the client received, in
// whole seconds of the device's clock: it leaves the link at a pass that read a
// time in the 181st second after the frame's, at the end of that pass's second
// of waiting for queued frames (none here). The test brackets the frame: the
// server's last answer left no later than the client took it, and the fetch
// that waited for it returned no earlier. The login runs at ten times the
// rate; then the clock runs at the real rate and is moved on past the
// heartbeats and to 179 s after the answer, so that the seconds the keeper is
// timed to are real seconds, long against a loaded machine's pauses.
class KeeperSilence : public UploadFixture
{
protected:
    const char* ClockRate() const override { return "10"; }

    // The message whose answer left the server last.
    CollectServer::Receipt LastAnswered() const
    {
        CollectServer::Receipt last{};
        for (const CollectServer::Receipt& r : m_server.Received()) {
            if (r.answered >= last.answered) last = r;
        }
        return last;
    }
};

TEST_F(KeeperSilence, ASilentServerIsLeftAfterThreeMinutes)
{
    m_server.SetSilent(Msg::Heartbeat, -1);
    ASSERT_EQ(Login(), 0);
    const std::uint64_t returned = Now();
    m_image.SetBench("clock", "rate", "1");
    // The plan list was the last frame received.
    const CollectServer::Receipt last = LastAnswered();
    ASSERT_EQ(last.kind, Msg::PlanList);
    // The heartbeats due at 60 and 120 s go out, one a pass, unanswered.
    MoveClockTo(last.answered + 122000);
    ASSERT_TRUE(CollectServer::WaitUntil([&] { return m_server.Count(Msg::Heartbeat) >= 2; }));
    MoveClockTo(last.answered + 179000);
    ASSERT_TRUE(CollectServer::WaitUntil([&] { return m_server.Connections() >= 2; }, std::chrono::seconds(30)));
    const std::uint64_t left = m_server.AcceptTimes()[1];
    m_image.SetBench("clock", "rate", ClockRate());
    // Not before more than 180 whole seconds of silence and the pass's wait,
    // though heartbeats went out; and at the first pass that could: that
    // second begins at most 181 s after the frame, the pass under way then and
    // the next take two more, and five are left for a loaded machine's pauses
    // (three real seconds were seen beside stress-ng).
    EXPECT_GE(left - last.answered, 181000u);
    EXPECT_LE(left - returned, 181000u + 2000u + 5000u);
    // After the reconnect the server and web-service logins are repeated.
    ASSERT_TRUE(CollectServer::WaitUntil([] { return CProtocolCodec::GetProtocolState() == 0; }));
    EXPECT_EQ(m_server.Count(Msg::ServerLogin), 2);
    EXPECT_EQ(m_server.Count(Msg::WsLogin), 2);
}

TEST_F(Keeper, HeartbeatsKeepAnAnsweringLink)
{
    ASSERT_EQ(Login(), 0);
    ASSERT_TRUE(
        CollectServer::WaitUntil([&] { return m_server.Count(Msg::Heartbeat) >= 3; }, std::chrono::seconds(30)));
    EXPECT_EQ(m_server.Connections(), 1);
}

// A slower clock here: each attempt's own real time must stay small against a second.
class KeeperPace : public UploadFixture
{
protected:
    // Each pause is timed to a tenth of its length: slow enough that a loaded
    // machine's pauses stay within that.
    const char* ClockRate() const override { return "5"; }
};

TEST_F(KeeperPace, ReconnectsArePacedTwoFourEightSeconds)
{
    int delay = 1;
    std::vector<int> pauses;
    for (int i = 0; i < 7; ++i)
        pauses.push_back(delay = CUploadManager::NextReconnectDelay(delay));
    EXPECT_EQ(pauses, (std::vector<int>{2, 4, 8, 2, 4, 8, 2}));

    ASSERT_EQ(Login(), 0);
    const std::uint64_t cut = Now();
    m_server.Pause();
    // Attempts at 0, 2, 6, 14, 16, 20, 28 ... s after the first, which the keeper
    // makes when its pass notices the cut: that notice is the machine's, not timed
    // by the code (beside stress-ng it came 3 s of the clock after the cut), so the
    // pace is timed from the first attempt, seen as the login state the keeper
    // resets before it. The look is late if anything, so the server is back
    // at least 18 s after the first attempt, and the accept is bounded below
    // from the cut (the first attempt came after it) and above from the look.
    ASSERT_TRUE(CollectServer::WaitUntil([] { return g_nServerLoginState == -1; }));
    const std::uint64_t first = Now();
    ASSERT_TRUE(CollectServer::WaitUntil([&] { return Now() >= first + 18000; }));
    m_server.Resume();
    ASSERT_TRUE(CollectServer::WaitUntil([&] { return m_server.Connections() >= 2; }, std::chrono::seconds(30)));
    const std::uint64_t accepted = m_server.AcceptTimes()[1];
    EXPECT_GE(accepted - cut, 19900u);
    EXPECT_LE(accepted - first, 22000u);
    ASSERT_TRUE(CollectServer::WaitUntil([] { return CProtocolCodec::GetProtocolState() == 0; }));
}

// The plan fetch and the keeper together, at a slower clock: every stage of a
// fetch waits 31 virtual seconds for answers that come in real time, 3.1 s here
// (at 100 it is 0.3 s, which a loaded machine can take just to accept a link),
// and the bounds on a fetch's own few seconds leave most of a real second.
class FetchAndKeeper : public UploadFixture
{
protected:
    const char* ClockRate() const override { return "10"; }
};

TEST_F(FetchAndKeeper, APlanFetchAndTheKeeperReconnectWithoutBreakingEachOther)
{
    ASSERT_EQ(Login(), 0);
    CCollectClient& client = *m_manager->m_pClient;
    for (int round = 0; round < 6; ++round) {
        // Both see the link gone and reconnect, in both orders: in even rounds the
        // fetch starts as soon as the cut is seen (it mostly reconnects first and
        // the keeper takes its link over), in odd rounds once the keeper has
        // reconnected (the fetch runs into the keeper's login and repeated web
        // login). A fetch started before the client has read the close would go
        // out on the dead link and fail as any request does when its link drops
        // midway: that is not this race.
        // A cut reaches only the links the server has accepted.
        ASSERT_TRUE(CollectServer::WaitUntil([&] { return m_server.Connections() >= client.GetConnectCount(); }))
            << round;
        const int connects = client.GetConnectCount();
        m_server.CutAll();
        const bool keeperFirst = round % 2 == 1;
        ASSERT_TRUE(CollectServer::WaitUntil([&] {
            return client.GetConnectCount() != connects ||
                   (!keeperFirst && client.m_nState < CSocketLink::StateConnected);
        })) << round;
        EXPECT_EQ(Fetch(), 0) << round;
    }
    const std::string bytes = WriteDataFile("AFTER.QSW", 6000, 31);
    ASSERT_EQ(Queue("AFTER.QSW"), 0);
    ASSERT_TRUE(WaitUploaded("AFTER.QSW", bytes));
}

TEST_F(FetchAndKeeper, ALinkTheFetchMadeIsLoggedInAgainWhenItsLoginGoesUnanswered)
{
    // The fetch makes the first link and the server ignores its login. Answered
    // heartbeats keep such a link from ever falling silent, so only the keeper
    // can mend it: it takes the link over, and when the login stays unanswered
    // it reconnects and logs in itself.
    m_server.SetSilent(Msg::ServerLogin, 1);
    // Its result depends on whether the fetch's wait ends just before the
    // keeper's login is answered or just after; the mending is what counts.
    (void)Fetch();
    ASSERT_TRUE(CollectServer::WaitUntil([] { return g_nServerLoginState == 0; }));
    EXPECT_EQ(m_server.Count(Msg::ServerLogin), 2);
    EXPECT_EQ(m_server.AcceptTimes().size(), 2u);
    EXPECT_EQ(Login(), 0);
}

// After a reconnect the keeper logs in to the web service again and waits for
// the answer. A fetch tapped meanwhile takes the turn: the keeper's wait ends,
// the fetch logs in itself (on a new link: the keeper's answer is still owed on
// this one, and would be taken for the fetch's) and the dialog waits only for
// the fetch's own answers (a few seconds when they come, its own 31 s when the
// web service is silent), not for what is left of the keeper's wait first.
// The keeper then makes the login up, again on a new link while the fetch's
// answer is owed, not after another 31 s on that link.
TEST_F(FetchAndKeeper, AFetchTakesTheTurnFromTheKeepersUnansweredWebLogin)
{
    const struct {
        const char* name;
        int withheld; // web-login answers withheld from the keeper's on (-1: all)
        int code;
        std::uint64_t atLeast; // the fetch's own waits
        std::uint64_t atMost;
    } cases[] = {
        {"the keeper's login unanswered", 1, 0, 0, 15000},
        {"the web service silent", -1, CUploadManager::FetchWsLogin, 30000, 33000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_manager.reset();
        ResetReplyState();
        MakeManager();
        ASSERT_EQ(Login(), 0);
        CCollectClient& client = *m_manager->m_pClient;
        const int link = client.GetConnectCount();
        const int logins = m_server.Count(Msg::WsLogin);
        m_server.SetSilent(Msg::WsLogin, c.withheld);
        m_server.CutAll();
        // The keeper's web login on the new link has arrived and waits.
        ASSERT_TRUE(CollectServer::WaitUntil([&] { return m_server.Count(Msg::WsLogin) > logins; }));
        ASSERT_GT(client.GetConnectCount(), link);
        std::uint64_t keeperAsked = 0;
        for (const CollectServer::Receipt& r : m_server.Received()) {
            if (r.kind == Msg::WsLogin) keeperAsked = r.time;
        }
        ASSERT_TRUE(CollectServer::WaitUntil([&] { return Now() >= keeperAsked + 2000; }));
        ASSERT_LT(CProtocolCodec::GetProtocolState(), 0) << "the keeper's login is still unanswered";

        const int links = m_server.Connections();
        const std::uint64_t start = Now();
        EXPECT_EQ(Fetch(), c.code);
        const std::uint64_t returned = Now();
        const std::uint64_t took = returned - start;
        EXPECT_GE(took, c.atLeast);
        EXPECT_LE(took, c.atMost);
        EXPECT_GE(m_server.Count(Msg::WsLogin), logins + 2) << "the keeper's login and the fetch's own";
        if (c.code != 0) {
            // The fetch logged in on a link of its own, the keeper makes up the
            // login on the next: once the fetch gave up (it holds the turn until
            // it returns), which may be before the test looks, and not after
            // another 31 s on the fetch's link.
            ASSERT_TRUE(CollectServer::WaitUntil([&] { return m_server.Connections() >= links + 2; }));
            EXPECT_LE(m_server.AcceptTimes()[static_cast<std::size_t>(links) + 1], returned + 15000);
        }
        m_server.SetSilent(Msg::WsLogin, 0);
    }
}

// ---- Answers on the shared link ------------------------------------------------------

// Answers come back on a link in the order the requests went out, and a web-login
// answer does not say whose login it answers. A plan fetch tapped while another
// answer is still owed on the link (the keeper's repeated web login after a
// reconnect, or a resume query of the upload) takes its plans, its message and
// the account it remembers from its own web login only. The web service answers
// every login 3 s late, and so the owed answer, into which the fetch is tapped
// 1 s; the server also holds that one back a second of real time, so that a
// loaded machine still taps while it is owed.
class LateAnswer : public UploadFixture
{
protected:
    const char* ClockRate() const override { return "10"; }

    // The server holds the file whole, and the client counts it a success and
    // wrote so into upload.ini: the server's result, or "on the server" when that
    // result went down with a link the test cut just after the end of session.
    bool Delivered(const std::string& name, const std::string& bytes)
    {
        return CollectServer::WaitUntil(
            [&] {
                const std::string ini = UploadIni();
                const std::size_t at = ini.find(name + "=");
                if (at == std::string::npos) return false;
                const std::string line = ini.substr(at, ini.find("\r\n", at) - at);
                const int status = StatusOf(name);
                return m_server.File(Md5Key(bytes)).verified && ((status == 0 && line.ends_with("##上传成功")) ||
                                                                 (status == 8 && line.ends_with("##已传采集服务器")));
            },
            std::chrono::seconds(30));
    }
};

TEST_F(LateAnswer, AFetchTakesItsPlansItsMessageAndTheAccountItRemembersFromItsOwnLogin)
{
    enum class Owed { KeeperLogin, ResumeAnswer };
    const struct {
        const char* name;
        Owed owed;
        const char* serverPassword; // the account's password on the server from the late answer on
        const char* user;           // typed for the fetch
        const char* password;
        int code;
        const char* rememberedUser; // the account the keeper logs in with afterwards
        const char* rememberedPassword;
    } cases[] = {
        {"the right account", Owed::KeeperLogin, "secret", "operator", "secret", 0, "operator", "secret"},
        {"a wrong password", Owed::KeeperLogin, "secret", "operator", "wrong", -0xFE00, "operator", "secret"},
        {"another user", Owed::KeeperLogin, "secret", "intruder", "secret", -0xFE00, "operator", "secret"},
        // The keeper's late answer is the refusal here.
        {"the password changed on the server", Owed::KeeperLogin, "changed", "operator", "changed", 0, "operator",
         "changed"},
        {"a wrong password behind a resume answer", Owed::ResumeAnswer, "secret", "operator", "wrong", -0xFE00,
         "operator", "secret"},
        {"the right account behind a resume answer", Owed::ResumeAnswer, "secret", "operator", "secret", 0, "operator",
         "secret"},
    };
    unsigned seed = 800;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_manager.reset();
        ResetReplyState();
        MakeManager();
        m_server.SetAccount(CollectServer::Account{});
        m_server.SetFreshTokens(true);
        // operator / secret remembered from a first fetch.
        ASSERT_EQ(Login(), 0);
        CollectServer::Account account;
        account.password = c.serverPassword;
        m_server.SetAccount(account);

        const std::string before = "OWED" + std::to_string(seed) + ".QSW";
        const std::string beforeBytes = WriteDataFile(before, 5 * 4096 + 17, seed++);
        const Msg late = c.owed == Owed::KeeperLogin ? Msg::WsLogin : Msg::Resume;
        const int asked = m_server.Count(late);
        m_server.SetDelay(Msg::WsLogin, 3000, -1);
        if (late != Msg::WsLogin) m_server.SetDelay(late, 3000, 1);
        m_server.SetStall(late, std::chrono::milliseconds(1000), 1);
        if (c.owed == Owed::KeeperLogin) {
            // The keeper reconnects and repeats its web login.
            m_server.CutAll();
        } else {
            ASSERT_EQ(Queue(before), 0);
        }
        ASSERT_TRUE(CollectServer::WaitUntil([&] { return m_server.Count(late) > asked; }));
        std::uint64_t lateAsked = 0;
        for (const CollectServer::Receipt& r : m_server.Received()) {
            if (r.kind == late) lateAsked = r.time;
        }
        ASSERT_TRUE(CollectServer::WaitUntil([&] { return Now() >= lateAsked + 1000; }));

        EXPECT_EQ(m_manager->FetchPlanList(c.user, c.password, "keyword"), c.code);
        const std::size_t fetched = m_server.Users().size();
        if (c.code == 0) {
            EXPECT_EQ(std::string(g_strPlanListTextUtf8.Get()), kPlans);
            // The plan request carried the answer to the fetch's own login, the
            // last one the server gave.
            const std::vector<std::string> issued = m_server.IssuedTokens();
            const std::vector<std::string> carried = m_server.PlanRequestTokens();
            ASSERT_FALSE(issued.empty());
            ASSERT_FALSE(carried.empty());
            EXPECT_EQ(carried.back(), issued.back());
            EXPECT_EQ(m_server.Users().back(), c.user);
        }

        // Every later keeper login carries the account remembered: after a cut, or
        // at once where the fetch left the link without a web login.
        m_server.CutAll();
        ASSERT_TRUE(CollectServer::WaitUntil([&] { return m_server.Users().size() > fetched; }));
        const std::string after = "AFTER" + std::to_string(seed) + ".QSW";
        const std::string afterBytes = WriteDataFile(after, 4096 + 5, seed++);
        if (c.owed == Owed::KeeperLogin) {
            ASSERT_EQ(Queue(before), 0);
        }
        ASSERT_EQ(Queue(after), 0);
        // Both files go under that account's login, their results recorded.
        EXPECT_TRUE(Delivered(before, beforeBytes)) << StatusOf(before) << "\n" << UploadIni();
        EXPECT_TRUE(Delivered(after, afterBytes)) << StatusOf(after) << "\n" << UploadIni();
        const std::vector<std::string> users = m_server.Users();
        const std::vector<std::string> passwords = m_server.Passwords();
        for (std::size_t i = fetched; i < users.size(); ++i) {
            EXPECT_EQ(users[i], c.rememberedUser) << i;
            EXPECT_EQ(passwords[i], c.rememberedPassword) << i;
        }
        EXPECT_TRUE(m_server.Errors().empty());
        m_server.SetDelay(Msg::WsLogin, 0, 0);
    }
}

// The web service refuses the login the fetch makes again after a list that said
// "-1". The link has no web login then: no request of the upload goes out with
// the refusal's "-1" where the web service's answer belongs; the upload waits for
// the operator's next login.
TEST_F(LateAnswer, ARefusedLoginLeavesTheUploadNoAnswerToSend)
{
    m_server.SetPlanLists({{0, "-1"}, {0, kPlans}});
    m_server.RefuseWsLogins(1, 1);
    EXPECT_EQ(Fetch(), -0xFE00);
    const std::string bytes = WriteDataFile("REFUSED.QSW", 5000, 90);
    ASSERT_EQ(Queue("REFUSED.QSW"), 0);
    // The worker has asked for the file id, or waits for a login to ask with.
    ASSERT_TRUE(CollectServer::WaitUntil([&] {
        return m_server.Count(Msg::FileId) > 0 || CCollectClient::GetStatusText() == u"正在等待获取FSID......";
    }));
    EXPECT_EQ(m_server.Count(Msg::FileId), 0);
    EXPECT_TRUE(m_server.Errors().empty());
    EXPECT_EQ(Fetch(), 0);
    ASSERT_TRUE(WaitUploaded("REFUSED.QSW", bytes));
    EXPECT_EQ(m_server.Count(Msg::FileId), 1);
}

// A plan fetch decides the fetch alone. However it ends (plans, a refused
// password, another user's plans), the link keeps a web login for the uploads:
// a file queued next goes out under the last account that worked, on an
// unbroken link as after a cut.
TEST_F(LateAnswer, AfterAFetchAQueuedFileGoesOutUnderTheLastAccountThatWorked)
{
    const struct {
        const char* name;
        bool cut; // the link is cut just before the fetch
        const char* user;
        const char* password;
        int code;
        const char* token; // the web-service answers of that account start so
    } cases[] = {
        {"unbroken link, the right account", false, "operator", "secret", 0, "TOKEN-7."},
        {"unbroken link, a wrong password", false, "operator", "wrong", -0xFE00, "TOKEN-7."},
        {"unbroken link, another user", false, "inspector", "hunter2", 0, "TOKEN-9."},
        {"after a cut, the right account", true, "operator", "secret", 0, "TOKEN-7."},
        {"after a cut, a wrong password", true, "operator", "wrong", -0xFE00, "TOKEN-7."},
        {"after a cut, another user", true, "inspector", "hunter2", 0, "TOKEN-9."},
    };
    m_server.AddAccount({"inspector", "hunter2", "TOKEN-9"});
    m_server.SetFreshTokens(true);
    unsigned seed = 900;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_manager.reset();
        ResetReplyState();
        MakeManager();
        ASSERT_EQ(Login(), 0); // operator / secret
        // The operator fetches again a few seconds on, when the keeper owes the
        // link nothing from the first fetch.
        const std::uint64_t loggedIn = Now();
        ASSERT_TRUE(CollectServer::WaitUntil([&] { return Now() >= loggedIn + 5000; }));
        if (c.cut) m_server.CutAll();
        EXPECT_EQ(m_manager->FetchPlanList(c.user, c.password, "keyword"), c.code);

        const std::string name = "ACCT" + std::to_string(seed) + ".QSW";
        const std::string bytes = WriteDataFile(name, 2 * 4096 + 9, seed++);
        ASSERT_EQ(Queue(name), 0);
        EXPECT_TRUE(Delivered(name, bytes)) << StatusOf(name) << "\n" << UploadIni();
        const std::vector<std::string> tokens = m_server.FileIdTokens();
        ASSERT_FALSE(tokens.empty());
        EXPECT_TRUE(tokens.back().starts_with(c.token)) << tokens.back();
        EXPECT_TRUE(m_server.Errors().empty());
    }
}

// An answer that comes after its request's wait ran out is not taken for the
// request asked after it. Each kind's answer comes 35-70 s late (the server
// reads on meanwhile and answers in the order asked), while the file, or the
// next fetch, waits for its own. A late answer to the same file's earlier
// request, with no block sent between the two, is that file's answer: a server
// a little slower than a wait still gets every file, on the one link.
// An answer the server never gives (every other comes at once) costs the one
// wait it belonged to: the request asked after it has its own answer taken,
// and the file after it goes in the time of its own answers.
TEST_F(LateAnswer, AnAnswerAfterItsWaitIsNotTakenForTheNextRequest)
{
    auto every = [](std::uint32_t late) { return std::vector<std::uint32_t>(100, late); };
    const std::string listA = "[{\"planNo\":\"A\"}]";
    const std::string listB = "[{\"planNo\":\"B\"}]";
    const struct {
        const char* name;
        Msg kind;
        std::vector<std::uint32_t> late; // the next answers of that kind, virtual ms late each
        bool oneLink = false;            // the link the files started on takes them both
        const char* rate = "10";         // the clock's rate once logged in
        std::uint32_t withheld = 0;      // the next answer never comes: the wait it belongs to (virtual ms)
    } cases[] = {
        // The first file's id 45 s late, so it asks again, and the late answer
        // ends that wait; the second file's comes 15 s late.
        {"file id", Msg::FileId, {45000, 0, 15000}},
        // The first file's second query (after its data: the file is whole) 70 s
        // late; the second file's first query comes 20 s late.
        {"resume", Msg::Resume, {0, 70000, 0, 20000}},
        // The first file's end of session 35 s late, so it ends it again.
        {"end of session", Msg::EndSession, {35000}, true},
        // Each file's ends of session later than their wait: the first end's
        // answer ends the wait of the second.
        // These take minutes of the clock: at a faster rate.
        {"every end of session 31 s late", Msg::EndSession, every(31000), true, "50"},
        {"every end of session 58 s late", Msg::EndSession, every(58000), true, "50"},
        // Each file id, each resume answer, just past its wait.
        {"every file id 40 s late", Msg::FileId, every(40000), true, "50"},
        // The first file's query asked again is answered before the first
        // query: when the next file asks, an answer of that kind owed to the
        // first may still come, so it asks on a new link.
        {"every resume answer 66 s late", Msg::Resume, every(66000), false, "50"},
        // A fetch's plan list 40 s late, so it gives up; the next fetch's comes
        // 10 s late.
        {"plan list", Msg::PlanList, {40000, 10000}},
        // One answer withheld: a fetch's (which gives up; the next fetch gets its
        // list), the first file's.
        {"a web login withheld", Msg::WsLogin, {}, false, "10", 31000},
        {"a plan list withheld", Msg::PlanList, {}, false, "10", 31000},
        // The withheld answer is owed on the link for good: the next file's
        // request of that kind goes out on a new link.
        {"a file id withheld", Msg::FileId, {}, false, "10", 32000},
        {"a resume answer withheld", Msg::Resume, {}, false, "10", 62000},
        {"an end of session withheld", Msg::EndSession, {}, true, "10", 30000},
    };
    unsigned seed = 950;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_manager.reset();
        ResetReplyState();
        MakeManager();
        ASSERT_EQ(Login(), 0);
        m_image.SetBench("clock", "rate", c.rate);
        const int refusedBefore = m_server.RefusedEnds();
        const std::size_t receiptsBefore = m_server.Received().size();
        const int connectionsBefore = m_server.Connections();
        m_server.SetLate(c.kind, c.late);
        if (c.withheld) m_server.SetSilent(c.kind, 1);
        const bool fetch = c.kind == Msg::PlanList || c.kind == Msg::WsLogin;
        if (fetch) {
            m_server.SetPlanLists({{0, listA}, {0, listB}});
            EXPECT_EQ(m_manager->FetchPlanList("operator", "secret", "keyword"),
                      c.kind == Msg::WsLogin ? CUploadManager::FetchWsLogin : CUploadManager::FetchPlanListFailed);
            EXPECT_EQ(m_manager->FetchPlanList("operator", "secret", "keyword"), 0);
            // The list the server gave this fetch's own request: the first fetch
            // asked for none when its login went unanswered.
            EXPECT_EQ(std::string(g_strPlanListTextUtf8.Get()), c.kind == Msg::WsLogin ? listA : listB);
        }

        const std::string first = "S" + std::to_string(seed) + "0.QSW";
        const std::string second = "S" + std::to_string(seed) + "1.QSW";
        const std::string firstBytes = WriteDataFile(first, 3 * 4096 + 1, seed);
        const std::string secondBytes = WriteDataFile(second, 2 * 4096 + 2, seed + 1);
        seed += 2;
        ASSERT_EQ(Queue(first), 0);
        ASSERT_EQ(Queue(second), 0);
        EXPECT_TRUE(Delivered(first, firstBytes)) << StatusOf(first) << "\n" << UploadIni();
        EXPECT_TRUE(Delivered(second, secondBytes)) << StatusOf(second) << "\n" << UploadIni();
        if (c.oneLink) {
            EXPECT_EQ(m_server.Connections(), connectionsBefore);
            // The server's result follows its end-of-session answer.
            EXPECT_TRUE(CollectServer::WaitUntil([&] { return StatusOf(first) == 0 && StatusOf(second) == 0; }))
                << StatusOf(first) << " " << StatusOf(second);
        }

        // No session ended before its file was whole, and no file asked which
        // blocks the server lacks before its own file id was answered.
        EXPECT_EQ(m_server.RefusedEnds(), refusedBefore);
        const std::vector<CollectServer::Receipt> receipts = m_server.Received();
        for (std::size_t i = receiptsBefore; i < receipts.size(); ++i) {
            if (receipts[i].kind != Msg::Resume) continue;
            const bool idAnswered =
                std::any_of(receipts.begin(), receipts.begin() + static_cast<long>(i), [&](const auto& r) {
                    return r.kind == Msg::FileId && r.key == receipts[i].key && r.answered != 0 &&
                           r.answered <= receipts[i].time;
                });
            EXPECT_TRUE(idAnswered) << "resume query " << i << " at " << receipts[i].time;
        }
        if (c.withheld) {
            // A file's time on the server's clock: from its first request to its
            // last end of session (the one answered: the file was delivered).
            auto span = [&](const std::string& bytes) {
                std::uint64_t first = 0, ended = 0;
                for (std::size_t i = receiptsBefore; i < receipts.size(); ++i) {
                    if (receipts[i].key != Md5Key(bytes)) continue;
                    if (!first) first = receipts[i].time;
                    if (receipts[i].kind == Msg::EndSession) ended = receipts[i].time;
                }
                return ended >= first && first ? ended - first : ~std::uint64_t{0};
            };
            // No file waits out a wait of 30 s or more but for the one answer withheld.
            const std::uint64_t ownAnswers = 30000;
            EXPECT_LT(span(firstBytes), (fetch ? 0 : c.withheld) + ownAnswers);
            EXPECT_LT(span(secondBytes), ownAnswers);
            m_server.SetSilent(c.kind, 0);
        }
        EXPECT_TRUE(m_server.Errors().empty());
        m_server.SetLate(c.kind, {});
        m_image.SetBench("clock", "rate", ClockRate());
    }
}

// A plan fetch whose web-login answer never comes (withheld, or spoiled on the
// line so that it fails its sum) gives up with the web login's failure; its
// login went out and reset the link's, so the queue is left neither logged in
// nor able to log in on that link (the answer may still come). The link is
// given up, the keeper logs a new one in with the last account that worked,
// and the files queued before and after the fetch go out.
TEST_F(LateAnswer, AFetchWhoseWebLoginGoesUnansweredLeavesTheQueueGoingOn)
{
    const struct {
        const char* name;
        bool spoiled;
    } cases[] = {{"withheld", false}, {"spoiled", true}};
    unsigned seed = 1200;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_manager.reset();
        ResetReplyState();
        MakeManager();
        ASSERT_EQ(Login(), 0);
        const std::string before = "WB" + std::to_string(seed) + ".QSW";
        const std::string after = "WA" + std::to_string(seed) + ".QSW";
        const std::string beforeBytes = WriteDataFile(before, 3 * 4096 + 5, seed);
        const std::string afterBytes = WriteDataFile(after, 4096 + 7, seed + 1);
        seed += 2;
        ASSERT_EQ(Queue(before), 0);
        if (c.spoiled) {
            m_server.SetSpoiled(Msg::WsLogin, 1);
        } else {
            m_server.SetSilent(Msg::WsLogin, 1);
        }
        EXPECT_EQ(Fetch(), CUploadManager::FetchWsLogin);
        ASSERT_EQ(Queue(after), 0);
        EXPECT_TRUE(Delivered(before, beforeBytes)) << StatusOf(before) << "\n" << UploadIni();
        EXPECT_TRUE(Delivered(after, afterBytes)) << StatusOf(after) << "\n" << UploadIni();
        EXPECT_EQ(m_server.RefusedEnds(), 0);
        m_server.SetSilent(Msg::WsLogin, 0);
        m_server.SetSpoiled(Msg::WsLogin, 0);
    }
}

// Answers of different kinds overtake each other: a file's second resume
// answer ("whole") comes 72 s late, behind its end of session and the next
// file's file id, and reaches the link while the next file waits for its own
// resume answer (10 s late). Resume answers do not name their file: the late
// one must not be taken for the next file's, which would then end its session
// without having sent a block. The next file's query goes out where no other
// file's resume answer is owed.
TEST_F(LateAnswer, AnAnswerOvertakenByAnotherKindIsNotTakenForTheNextFile)
{
    m_server.SetOvertaking(true);
    ASSERT_EQ(Login(), 0);
    // The first file's answers and waits take some 68 s from its second query
    // to the next file's first: the late answer comes 4 s into that one's wait.
    m_server.SetLate(Msg::Resume, {0, 72000, 0, 10000});
    const std::string first = "OV1.QSW";
    const std::string second = "OV2.QSW";
    const std::string firstBytes = WriteDataFile(first, 3 * 4096 + 1, 1300);
    const std::string secondBytes = WriteDataFile(second, 2 * 4096 + 2, 1301);
    ASSERT_EQ(Queue(first), 0);
    ASSERT_EQ(Queue(second), 0);
    EXPECT_TRUE(Delivered(first, firstBytes)) << StatusOf(first) << "\n" << UploadIni();
    EXPECT_TRUE(Delivered(second, secondBytes)) << StatusOf(second) << "\n" << UploadIni();
    EXPECT_EQ(m_server.RefusedEnds(), 0) << "an end of session for a file the server did not hold whole";
    // Each file's session ended once.
    const std::vector<std::string> completed = m_server.Completed();
    EXPECT_EQ(std::count(completed.begin(), completed.end(), Md5Key(firstBytes)), 1);
    EXPECT_EQ(std::count(completed.begin(), completed.end(), Md5Key(secondBytes)), 1);
    m_server.SetLate(Msg::Resume, {});
}

// A server that answers none of a file's requests in time: after a few rounds
// the tries space out, each pause longer than the one before, the status line
// says the server does not answer in time, and the file waits in the queue on
// the same link. Once the server answers, the file goes.
using SlowServer = UploadFixture;

TEST_F(SlowServer, TheTriesSpaceOutAndTheFileWaitsUntilTheServerAnswers)
{
    ASSERT_EQ(Login(), 0);
    const int connections = m_server.Connections();
    m_server.SetSilent(Msg::FileId, -1);
    const std::string bytes = WriteDataFile("SLOW.QSW", 4096 + 3, 70);
    const std::uint64_t queued = Now();
    ASSERT_EQ(Queue("SLOW.QSW"), 0);
    ASSERT_TRUE(CollectServer::WaitUntil([&] { return m_server.Count(Msg::FileId) >= 6; }, std::chrono::seconds(60)));
    std::vector<std::uint64_t> asked;
    for (const CollectServer::Receipt& r : m_server.Received()) {
        if (r.kind == Msg::FileId) asked.push_back(r.time);
    }
    // Each try after the wait of 32 s; from the fourth on, a pause before it
    // that doubles each time (16, 32, 64 s). The worker times them from its
    // asking; the server sees a request once the keeper has sent it, which a
    // loaded machine may hold back, so the gaps between what the server saw are
    // not the worker's. Summed from the queueing, which comes before the
    // worker's first asking, they are at least the waits and pauses.
    const std::uint64_t due[] = {32000, 32000, 48000, 64000, 96000};
    std::uint64_t since = 0;
    for (std::size_t i = 0; i < std::size(due); ++i) {
        since += due[i];
        EXPECT_GE(asked[i + 1] - queued, since) << "try " << i + 2;
    }
    EXPECT_TRUE(m_manager->m_pClient->ServerAnswersLate());
    EXPECT_TRUE(CollectServer::WaitUntil(
        [] { return CCollectClient::GetStatusText() == CCollectClient::kServerLateText; }, std::chrono::seconds(30)));
    EXPECT_EQ(StatusOf("SLOW.QSW"), -1);
    EXPECT_FALSE(m_manager->AllUploadsDone());
    EXPECT_EQ(m_server.Connections(), connections);

    m_server.SetSilent(Msg::FileId, 0);
    EXPECT_TRUE(WaitUploaded("SLOW.QSW", bytes));
    EXPECT_FALSE(m_manager->m_pClient->ServerAnswersLate());
    EXPECT_EQ(m_server.Connections(), connections);
}

// A cut once the tries are spaced out. The request went down with its link: it
// is asked again as soon as the new link is logged in, not after what is left
// of a pause begun on the dead link, and the new link's server has not been
// late yet (its tries are spaced out only after three rounds of its own).
TEST_F(SlowServer, ARequestLostInAPauseIsAskedAgainOnTheNewLinkAtOnce)
{
    const struct {
        const char* name;
        Msg kind;
        std::uint64_t wait; // for the answer, before a try counts as a late round
        std::size_t tries;  // unanswered before the cut
        bool inPause;       // the cut comes in the pause after the last of them, else in its wait
    } cases[] = {
        // The fifth try followed a pause of 32 s and is followed by one of 64 s.
        {"file id, in a pause", Msg::FileId, 32000, 5, true},
        {"end of session, in a pause", Msg::EndSession, 30000, 5, true},
        // The fourth try followed a pause of 16 s; the next round would be the fourth.
        {"file id, in its wait", Msg::FileId, 32000, 4, false},
    };
    // A loaded machine holds a thread of the exchange back for some virtual seconds.
    const std::uint64_t heldBack = 12000;
    unsigned seed = 75;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_manager.reset();
        ResetReplyState();
        MakeManager();
        ASSERT_EQ(Login(), 0);
        const std::uint64_t start = Now();
        auto tries = [&](std::uint64_t from) {
            std::vector<std::uint64_t> times;
            for (const CollectServer::Receipt& r : m_server.Received()) {
                if (r.kind == c.kind && r.time >= from) times.push_back(r.time);
            }
            return times;
        };
        m_server.SetSilent(c.kind, -1);
        const std::string name = "CUT" + std::to_string(seed) + ".QSW";
        const std::string bytes = WriteDataFile(name, 2 * 4096 + 3, seed++);
        ASSERT_EQ(Queue(name), 0);
        ASSERT_TRUE(CollectServer::WaitUntil([&] { return tries(start).size() >= c.tries; }, std::chrono::seconds(60)));
        const std::uint64_t last = tries(start)[c.tries - 1];
        ASSERT_TRUE(CollectServer::WaitUntil([&] { return Now() >= last + (c.inPause ? c.wait : 0) + 4000; }));
        ASSERT_TRUE(m_manager->m_pClient->ServerAnswersLate());
        ASSERT_EQ(tries(start).size(), c.tries);
        const std::uint64_t cut = Now();
        m_server.CutAll();

        ASSERT_TRUE(CollectServer::WaitUntil([&] { return !tries(cut).empty(); }, std::chrono::seconds(60)));
        // Three rounds of the new link are more than a minute away.
        EXPECT_FALSE(m_manager->m_pClient->ServerAnswersLate());
        ASSERT_TRUE(CollectServer::WaitUntil([&] { return tries(cut).size() >= 3; }, std::chrono::seconds(60)));
        const std::vector<std::uint64_t> after = tries(cut);
        EXPECT_LT(after[0] - cut, heldBack) << "asked again once the new link was logged in";
        // Its first rounds unanswered are followed by no pause.
        EXPECT_LT(after[1] - after[0], c.wait + heldBack);
        EXPECT_LT(after[2] - after[1], c.wait + heldBack);

        m_server.SetSilent(c.kind, 0);
        EXPECT_TRUE(WaitUploaded(name, bytes));
        // The worker sees the answer to its end of session at its next pause,
        // the result that follows it may be taken before.
        EXPECT_TRUE(CollectServer::WaitUntil([&] { return !m_manager->m_pClient->ServerAnswersLate(); }));
    }
}

TEST_F(Keeper, WithoutAnAccountTheProtocolStateStaysReset)
{
    // Log in to the server only (as the keeper does), without any plan fetch.
    ASSERT_TRUE(m_manager->ReconnectCollectClient());
    ASSERT_TRUE(m_manager->LoginCollectServer());
    ASSERT_TRUE(CollectServer::WaitUntil([] { return g_nServerLoginState == 0; }));
    m_server.CutAll();
    ASSERT_TRUE(CollectServer::WaitUntil([&] { return m_server.Count(Msg::ServerLogin) >= 2; }));
    EXPECT_EQ(m_server.Count(Msg::WsLogin), 0);
    EXPECT_EQ(CProtocolCodec::GetProtocolState(), -1);
}

} // namespace
