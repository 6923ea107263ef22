#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network/UploadTask.h"
#include "network/protocol/ProtocolCodec.h"
#include "network/protocol/ReplyState.h"
#include "tests/network/FrameBytes.h"

using namespace r8test;

namespace
{

const BYTE kAddress[5] = {0x00, 0x00, 0x00, 0x01, 0x00};
const std::string kFileKey = "0123456789ABCDEF0123456789ABCDEF";

class ProtocolCodec : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetReplyState();
        g_byFrameType = 0x21;
    }
    void TearDown() override { ResetReplyState(); }

    static int Parse(const std::string& bytes, CReplyKeyStatus& record)
    {
        CProtocolCodec codec;
        const std::vector<unsigned char> b = Bytes(bytes);
        return codec.ParseReply(b.data(), static_cast<int>(b.size()), record);
    }
    static int Parse(const std::string& bytes)
    {
        CReplyKeyStatus record;
        return Parse(bytes, record);
    }
};

CUploadTask MakeTask(DWORD length)
{
    CUploadTask task;
    task.m_strFileKey = kFileKey.c_str();
    task.m_nFileLength = length;
    task.m_strPlanCode = "P-01";
    task.m_strFileTitle = "GJ-1";
    task.m_strFileName = "GJ-1.QSW";
    task.m_strFileTime = "20240315093007";
    task.m_strDeviceSerial = "00000001";
    return task;
}

TEST_F(ProtocolCodec, HeartbeatIsTwentyBytesWithTheLinkFunction)
{
    CProtocolCodec codec;
    codec.m_bySequence = 0;
    std::vector<BYTE> frame;
    ASSERT_EQ(codec.BuildServerLogin(frame, kAddress, 1, 0), 0);
    const std::vector<BYTE> expected = {'H',  0x0C, 0x00, 0x0C, 0x00, 'H',  0x01, 0x01, 0x21, 0x00,
                                        0x00, 0x00, 0x01, 0x00, 0x01, 0xD1, 0x00, 0x00, 0xF6, 'T'};
    EXPECT_EQ(frame, expected);
    EXPECT_EQ(codec.m_bySequence, 1);
}

TEST_F(ProtocolCodec, ServerLoginCarriesTheLoginTag)
{
    CProtocolCodec codec;
    std::vector<BYTE> frame;
    codec.BuildServerLogin(frame, kAddress, 1, 1);
    ASSERT_EQ(frame.size(), 20u);
    EXPECT_EQ(frame[16], 0x01);
    // Any other pair of flags gives a frame with an empty body.
    std::vector<BYTE> empty;
    codec.BuildServerLogin(empty, kAddress, 0, 1);
    EXPECT_EQ(empty.size(), 16u);
    EXPECT_EQ(empty[1], 8);
}

TEST_F(ProtocolCodec, ControlByteCarriesTheIncrementedSequence)
{
    const struct {
        BYTE sequence;
        BYTE control;
    } cases[] = {{0x00, 0xD1}, {0x05, 0xD6}, {0x0E, 0xDF}, {0x0F, 0xD0}, {0x1F, 0xD0}, {0xFF, 0xD0}};
    for (const auto& c : cases) {
        CProtocolCodec codec;
        codec.m_bySequence = c.sequence;
        std::vector<BYTE> frame;
        codec.BuildResultQuery(frame, kAddress, kFileKey.c_str());
        EXPECT_EQ(frame[15], c.control) << "sequence " << int(c.sequence);
        EXPECT_EQ(codec.m_bySequence, static_cast<BYTE>(c.sequence + 1));
    }
}

TEST_F(ProtocolCodec, EveryFrameHasMatchingLengthsChecksumAndEnd)
{
    CProtocolCodec codec;
    std::vector<std::vector<BYTE>> frames(6);
    codec.BuildServerLogin(frames[0], kAddress, 1, 1);
    codec.BuildWsLogin(frames[1], kAddress, "user", "pass");
    codec.BuildPlanListRequest(frames[2], kAddress, "TOKEN", "关键字");
    const BYTE data[5] = {1, 2, 3, 4, 5};
    codec.BuildFileChunk(frames[3], kAddress, kFileKey.c_str(), 16, 7, 5, data);
    codec.BuildResultQuery(frames[4], kAddress, kFileKey.c_str());
    codec.BuildEndSession(frames[5], kAddress, kFileKey.c_str());
    for (const auto& f : frames) {
        ASSERT_GE(f.size(), 19u);
        const int l = f[1] | (f[2] << 8);
        EXPECT_EQ(l + 8, static_cast<int>(f.size()));
        EXPECT_EQ(f[3], f[1]);
        EXPECT_EQ(f[4], f[2]);
        EXPECT_EQ(f[0], 'H');
        EXPECT_EQ(f[5], 'H');
        EXPECT_EQ(f.back(), 'T');
        BYTE sum = 0;
        for (int i = 6; i < 6 + l; ++i)
            sum = static_cast<BYTE>(sum + f[i]);
        EXPECT_EQ(f[6 + l], sum);
        EXPECT_EQ(CProtocolCodec::FindFrame(f.data(), static_cast<int>(f.size())), 0);
    }
    FieldReader chunk(frames[3]);
    EXPECT_EQ(chunk.Text(32), kFileKey);
    EXPECT_EQ(chunk.U8(), 16u);
    EXPECT_EQ(chunk.U16(), 7u);
    EXPECT_EQ(chunk.U16(), 5u);
    EXPECT_EQ(chunk.Text(5), std::string("\x01\x02\x03\x04\x05"));
    EXPECT_TRUE(chunk.AtEnd());
}

TEST_F(ProtocolCodec, FileIdRequestCarriesEveryFieldInOrder)
{
    g_strWsAnswer.Set("TOKEN-7");
    CUploadTask task = MakeTask(5000);
    CProtocolCodec codec;
    std::vector<BYTE> frame;
    codec.BuildFsidRequest(frame, kAddress, task);
    EXPECT_EQ(task.m_byBlockUnits, 16);
    EXPECT_EQ(task.m_wBlockCount, 2);
    EXPECT_EQ(std::string(task.m_strWsAnswer), "TOKEN-7");

    FieldReader in(frame);
    EXPECT_EQ(frame[14], 0xFE);
    EXPECT_EQ(frame[16], 0x22);
    EXPECT_EQ(in.Text(32), kFileKey);
    EXPECT_EQ(in.Counted(), "TOKEN-7");
    EXPECT_EQ(in.U8(), 1u);
    EXPECT_EQ(in.U8(), 1u);
    EXPECT_EQ(in.U8(), 16u);
    EXPECT_EQ(in.U16(), 2u);
    EXPECT_EQ(in.U8(), 1u);
    EXPECT_EQ(in.U8(), 2u);
    EXPECT_EQ(in.U8(), 2u);
    EXPECT_EQ(in.Counted(), "P-01");
    EXPECT_EQ(in.Counted(), "GJ-1");
    EXPECT_EQ(in.U32(), 5000u);
    EXPECT_EQ(in.Counted(), "GJ-1.QSW");
    EXPECT_EQ(in.Text(7), std::string("\x20\x24\x03\x15\x09\x30\x07"));
    EXPECT_EQ(in.F64(), 200.0);
    EXPECT_EQ(in.F64(), 100.0);
    EXPECT_EQ(in.Counted(), "00000001");
    EXPECT_EQ(in.Counted(), "");
    EXPECT_TRUE(in.AtEnd());
}

TEST_F(ProtocolCodec, BlockCountFollowsTheFileLength)
{
    const struct {
        DWORD length;
        unsigned blocks;
    } cases[] = {{0, 1}, {1, 1}, {4096, 1}, {4097, 2}, {8192, 2}, {8193, 3}, {1000000, 245}};
    for (const auto& c : cases) {
        CUploadTask task = MakeTask(c.length);
        CProtocolCodec codec;
        std::vector<BYTE> frame;
        codec.BuildFsidRequest(frame, kAddress, task);
        FieldReader in(frame);
        in.Text(32);
        in.Counted();
        in.U8();
        in.U8();
        in.U8();
        EXPECT_EQ(in.U16(), c.blocks) << c.length;
        EXPECT_EQ(task.m_wBlockCount, c.blocks) << c.length;
    }
}

TEST_F(ProtocolCodec, LongTextsAreCutAtACharacterBoundaryAndTheFrameGrows)
{
    // 200 two-byte characters: 400 bytes of GBK, cut to 127 characters.
    std::string plan;
    for (int i = 0; i < 200; ++i)
        plan += "\xBC\xC6";
    CUploadTask task = MakeTask(10);
    task.m_strPlanCode = plan.c_str();
    task.m_strFileTitle = std::string(300, 'T').c_str();
    task.m_strFileName = std::string(300, 'N').c_str();
    task.m_strDeviceSerial = std::string(300, 'S').c_str();
    task.m_strExtra = std::string(300, 'E').c_str();
    g_strWsAnswer.Set(std::string(300, 'W').c_str());
    CProtocolCodec codec;
    std::vector<BYTE> frame;
    codec.BuildFsidRequest(frame, kAddress, task);
    ASSERT_GT(frame.size(), 1024u);
    EXPECT_EQ((frame[1] | (frame[2] << 8)) + 8, static_cast<int>(frame.size()));
    FieldReader in(frame);
    in.Text(32);
    EXPECT_EQ(in.Counted(), std::string(255, 'W'));
    for (int i = 0; i < 7; ++i)
        in.U8();
    in.U8(); // the second byte of the block count
    EXPECT_EQ(in.Counted(), plan.substr(0, 254));
    EXPECT_EQ(in.Counted(), std::string(255, 'T'));
    in.U32();
    EXPECT_EQ(in.Counted(), std::string(255, 'N'));
    in.Text(7);
    in.F64();
    in.F64();
    EXPECT_EQ(in.Counted(), std::string(255, 'S'));
    EXPECT_EQ(in.Counted(), std::string(255, 'E'));
    EXPECT_TRUE(in.AtEnd());
}

TEST_F(ProtocolCodec, WebServiceAnswersSetTheLoginState)
{
    const struct {
        const char* answer;
        int result;
        int error;
        int state;
        const char* loginResult;
    } cases[] = {
        {"TOKEN-7", 0, 0, 0, "get"},
        {"-1", CProtocolCodec::kWsLoginRefused, CProtocolCodec::kWsLoginRefused, -1, "error"},
        {"", CProtocolCodec::kWsLoginRefused, 0, -1, "error"},
    };
    for (const auto& c : cases) {
        ResetReplyState();
        EXPECT_EQ(Parse(ReplyFrame(0xFE, 0x00, Counted(c.answer))), c.result) << c.answer;
        EXPECT_EQ(g_nWsLoginError.load(), c.error) << c.answer;
        EXPECT_EQ(CProtocolCodec::GetProtocolState(), c.state) << c.answer;
        EXPECT_EQ(std::string(g_strWsLoginResult.Get()), c.loginResult);
        EXPECT_EQ(std::string(g_strWsAnswer.Get()), c.answer);
    }
}

TEST_F(ProtocolCodec, GarbageBeforeAFrameIsSkipped)
{
    EXPECT_EQ(Parse("\x01\x02H\x05zz" + ReplyFrame(0xFE, 0x00, Counted("TOKEN"))), 0);
    EXPECT_EQ(std::string(g_strWsAnswer.Get()), "TOKEN");
    EXPECT_EQ(CProtocolCodec::GetProtocolState(), 0);
}

TEST_F(ProtocolCodec, ResumeAnswersKeepTheCountFirst)
{
    const struct {
        std::string fields;
        std::vector<SHORT> list;
    } cases[] = {
        {Le16(-1), {-1}},
        {Le16(0), {0}},
        {Le16(3) + Le16(2) + Le16(5) + Le16(9), {3, 2, 5, 9}},
    };
    for (const auto& c : cases) {
        ResetReplyState();
        EXPECT_EQ(Parse(ReplyFrame(0xFE, 0x24, "\x10" + c.fields)), 0);
        const ResumeList list = g_pResumeInfo.Get();
        ASSERT_TRUE(list);
        EXPECT_EQ(*list, c.list);
        EXPECT_EQ(CProtocolCodec::GetProtocolState(), 4);
    }
}

TEST_F(ProtocolCodec, PlanListKeepsTheUtf8TextBesideTheAnsiOne)
{
    // U+4E57 is 0x81 0x5C in GBK: a trail byte that reads as a backslash.
    const std::string utf8 = "[{\"planNo\":\"P1\",\"name\":\"\xE4\xB9\x97\"}]";
    EXPECT_EQ(
        Parse(ReplyFrame(0xFE, 0x01, std::string(1, '\0') + Le32(static_cast<std::uint32_t>(utf8.size())) + utf8)),
        CProtocolCodec::kPlanListArrived);
    EXPECT_EQ(std::string(g_strPlanListReplyUtf8.Get()), utf8);
    EXPECT_EQ(std::string(g_strPlanListReply.Get()), "[{\"planNo\":\"P1\",\"name\":\"\x81\x5C\"}]");
    EXPECT_EQ(std::string(g_strPlanListResult.Get()), "get");
    EXPECT_EQ(CProtocolCodec::GetProtocolState(), 1);

    const std::string refused = "-1 no plans";
    EXPECT_EQ(Parse(ReplyFrame(0xFE, 0x01,
                               std::string(1, '\1') + Le32(static_cast<std::uint32_t>(refused.size())) + refused)),
              CProtocolCodec::kPlanListArrived);
    EXPECT_EQ(std::string(g_strPlanListResult.Get()), "error");
    EXPECT_EQ(g_nPlanListReplyMode.load(), 1);
    EXPECT_EQ(CProtocolCodec::GetProtocolState(), 1);
}

TEST_F(ProtocolCodec, KeyAnswersFillTheReplyRecord)
{
    CReplyKeyStatus record;
    EXPECT_EQ(Parse(ReplyFrame(0xFE, 0x25, kFileKey + std::string(1, '\0')), record),
              CProtocolCodec::kEndSessionAnswer);
    EXPECT_EQ(std::string(record.m_strKey), kFileKey);
    EXPECT_EQ(record.m_byStatus, 8);
    EXPECT_EQ(std::string(g_strEndSessionKey.Get()), kFileKey);
    EXPECT_EQ(std::string(g_strEndSessionResult.Get()), "get");

    EXPECT_EQ(Parse(ReplyFrame(0xFE, 0x25, kFileKey + "\x03"), record), CProtocolCodec::kEndSessionAnswer);
    EXPECT_EQ(std::string(g_strEndSessionResult.Get()), "error");

    CReplyKeyStatus result;
    EXPECT_EQ(Parse(ReplyFrame(0xFE, 0x26, kFileKey + "\x05"), result), CProtocolCodec::kTransferResult);
    EXPECT_EQ(std::string(result.m_strKey), kFileKey);
    EXPECT_EQ(result.m_byStatus, 5);
}

TEST_F(ProtocolCodec, LinkAnswersAndFileIds)
{
    EXPECT_EQ(Parse(ReplyFrame(0x01, 0x00, std::string(1, '\0'))), 0);
    EXPECT_EQ(g_nServerLoginState.load(), -1);
    EXPECT_EQ(Parse(ReplyFrame(0x01, 0x01, std::string(1, '\0'))), 0);
    EXPECT_EQ(g_nServerLoginState.load(), 0);
    EXPECT_EQ(Parse(ReplyFrame(0xFE, 0x22, "\x01")), 0);
    EXPECT_EQ(std::string(g_strFsidResult.Get()), "get");
    EXPECT_EQ(CProtocolCodec::GetProtocolState(), 2);
    EXPECT_EQ(Parse(ReplyFrame(0xFE, 0x77, "xyz")), 0);
}

// Frames that must give -1 and leave every reply value as it was.
TEST_F(ProtocolCodec, MalformedFramesChangeNothing)
{
    std::string wrongSum = ReplyFrame(0xFE, 0x00, Counted("TOKEN"));
    wrongSum[wrongSum.size() - 2] ^= 0x01;
    std::string noEnd = ReplyFrame(0xFE, 0x00, Counted("TOKEN"));
    noEnd.back() = 'X';
    std::string unequal = ReplyFrame(0xFE, 0x00, Counted("TOKEN"));
    unequal[3] ^= 0x01;
    const std::string whole = ReplyFrame(0xFE, 0x00, Counted("TOKEN"));
    // L = 10: a body without a tag.
    std::string tooShort = "H" + Le16(10) + Le16(10) + "H" + std::string{1, 1, 0x21} + kDeviceAddress + "\xFE\xD1";
    {
        std::uint8_t sum = 0;
        for (std::size_t i = 6; i < tooShort.size(); ++i)
            sum = static_cast<std::uint8_t>(sum + tooShort[i]);
        tooShort += std::string(1, static_cast<char>(sum)) + "T";
    }
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"partial frame", whole.substr(0, whole.size() - 3)},
        {"wrong checksum", wrongSum},
        {"no end byte", noEnd},
        {"unequal lengths", unequal},
        {"length below 11", tooShort},
        {"answer count past the end", ReplyFrame(0xFE, 0x00, "\x09TOKEN")},
        {"answer without count", ReplyFrame(0xFE, 0x00, "")},
        {"plan list count past the end", ReplyFrame(0xFE, 0x01, std::string(1, '\0') + Le32(0xFFFFFFFFu) + "ab")},
        {"plan list without count", ReplyFrame(0xFE, 0x01, std::string(1, '\0') + "\x01")},
        {"resume count past the end", ReplyFrame(0xFE, 0x24, "\x10" + Le16(5) + Le16(1) + Le16(2))},
        {"resume count below -1", ReplyFrame(0xFE, 0x24, "\x10" + Le16(-2))},
        {"resume without count", ReplyFrame(0xFE, 0x24, "\x10")},
        {"file id without id", ReplyFrame(0xFE, 0x22, "")},
        {"end of session with a short key", ReplyFrame(0xFE, 0x25, kFileKey.substr(0, 20))},
        {"end of session without result", ReplyFrame(0xFE, 0x25, kFileKey)},
        {"transfer result with a short key", ReplyFrame(0xFE, 0x26, kFileKey.substr(0, 31))},
    };
    for (const auto& c : cases) {
        ResetReplyState();
        CProtocolCodec::SetProtocolState(7);
        g_strWsAnswer.Set("before");
        g_strEndSessionKey.Set("before");
        CReplyKeyStatus record;
        EXPECT_EQ(Parse(c.bytes, record), -1) << c.name;
        EXPECT_EQ(CProtocolCodec::GetProtocolState(), 7) << c.name;
        EXPECT_EQ(std::string(g_strWsAnswer.Get()), "before") << c.name;
        EXPECT_EQ(std::string(g_strEndSessionKey.Get()), "before") << c.name;
        EXPECT_FALSE(g_pResumeInfo.Get()) << c.name;
        EXPECT_TRUE(g_strPlanListResult.IsEmpty()) << c.name;
        EXPECT_TRUE(g_strFsidResult.IsEmpty()) << c.name;
        EXPECT_TRUE(record.m_strKey.IsEmpty()) << c.name;
        EXPECT_EQ(g_nWsLoginError.load(), 0) << c.name;
    }
}

TEST(ProtocolHelpers, BcdAndTextPieces)
{
    const struct {
        int value;
        BYTE bcd;
    } cases[] = {{0, 0x00}, {7, 0x07}, {10, 0x10}, {59, 0x59}, {99, 0x99}, {20, 0x20}};
    for (const auto& c : cases)
        EXPECT_EQ(ToBcd(c.value), c.bcd) << c.value;
    EXPECT_EQ(std::string(Substring("abcdef", 2, 3)), "cde");
    EXPECT_EQ(std::string(Substring("abcdef", 4, 10)), "ef");
    EXPECT_EQ(std::string(Substring("abcdef", 9, 1)), "");
    // A cut never leaves half of a two-byte character.
    EXPECT_EQ(std::string(CutGbk("a\xBC\xC6\xBB\xAE", 4)), "a\xBC\xC6");
    EXPECT_EQ(std::string(CutGbk("a\xBC\xC6\xBB\xAE", 5)), "a\xBC\xC6\xBB\xAE");
}

} // namespace
