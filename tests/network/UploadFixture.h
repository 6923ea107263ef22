// A device image, the tests' collection server and a fresh upload manager on
// the virtual clock, with helpers to write data files and read what became of
// them. One manager at a time: the reply state is process-wide.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "framework/SysPara.h"
#include "network/UploadManager.h"
#include "network/protocol/ProtocolCodec.h"
#include "platform/base/BenchSettings.h"
#include "platform/base/VirtualClock.h"
#include "platform/text/Codepage.h"
#include "tests/network/CollectServer.h"
#include "tests/network/FrameBytes.h"
#include "tests/support/TempImage.h"

extern CSysPara g_SysPara;

namespace r8test
{

class UploadFixture : public testing::Test
{
protected:
    // Virtual seconds per real second: the 30 ... 180 s waits take a fraction of a second.
    virtual const char* ClockRate() const { return "50"; }

    void SetUp() override
    {
        m_image.SetBench("clock", "rate", ClockRate());
        ResetReplyState();
        g_SysPara.m_nLanguage = 0;
        g_SysPara.strDeviceSerialNum = u"00000001";
        m_server.SetSerial("00000001");
        m_server.SetPlanLists({{0, kPlans}});
        MakeManager();
        std::filesystem::create_directories(m_image.Host("Flash Disk/R8Data/R8Strength/proj"));
    }

    void TearDown() override
    {
        m_manager.reset();
        ResetReplyState();
        m_image.SetBench("clock", "rate", "1");
        for (const std::string& error : m_server.Errors())
            ADD_FAILURE() << "server saw: " << error;
    }

    // As the main dialog and the login dialog set the manager up: the fixed first
    // address, then the one the serial number gives, the frame type, the server.
    void MakeManager()
    {
        m_manager.reset();
        const BYTE first[5] = {0x00, 0x00, 0x00, 0x01, 0x00};
        m_manager = std::make_unique<CUploadManager>(first);
        const std::string address = CollectServer::AddressOfSerial(g_SysPara.strDeviceSerialNum.ToAnsi());
        BYTE derived[5];
        std::copy(address.begin(), address.end(), derived);
        m_manager->SetDeviceAddress(derived);
        m_manager->SetFrameTypeByte(0x21);
        m_manager->m_strServerAddress = u"127.0.0.1";
        m_manager->m_nServerPort = m_server.Port();
    }

    // The plan fetch as the step before what a test looks at. Each stage of the
    // fetch waits 31 s of the clock for an answer that comes in real time: at 50
    // times the rate that is 0.62 s, which a loaded machine can take between a
    // request and its answer. The fetch runs at no more than kLoginRate (3.1 s
    // a stage), then the test's own rate is back.
    int Login()
    {
        const std::string rate = platform::bench::Get("clock", "rate", "1");
        if (std::stod(rate) <= std::stod(kLoginRate)) return Fetch();
        m_image.SetBench("clock", "rate", kLoginRate);
        const int result = Fetch();
        m_image.SetBench("clock", "rate", rate);
        return result;
    }

    // The plan fetch at the test's own rate: for the tests of the fetch itself,
    // whose rate was chosen for what they time.
    int Fetch() { return m_manager->FetchPlanList("operator", "secret", "keyword"); }

    // Writes a data file of `size` seeded bytes into the project folder; returns its bytes.
    std::string WriteDataFile(const std::string& name, std::size_t size, unsigned seed,
                              const std::string& folder = "proj")
    {
        std::mt19937 random(seed);
        std::string bytes(size, '\0');
        for (char& b : bytes)
            b = static_cast<char>(random());
        std::filesystem::create_directories(m_image.Host("Flash Disk/R8Data/R8Strength/" + folder));
        WriteHostFile(m_image.Host("Flash Disk/R8Data/R8Strength/" + folder + "/" + name), bytes);
        return bytes;
    }

    static CString CePath(const std::string& name, const std::string& folder = "proj")
    {
        return CString(platform::text::Utf8ToWide("\\Flash Disk\\R8Data\\R8Strength\\" + folder + "\\" + name));
    }

    static CUploadFileInfo Info(const std::string& name, const std::string& folder = "proj")
    {
        CUploadFileInfo info;
        info.m_strFileTime = "20240315093007";
        info.m_strFileTitle = name.substr(0, name.rfind('.')).c_str();
        info.m_strPlanCode = "P-01";
        info.m_strPath = CePath(name, folder);
        return info;
    }

    int Queue(const std::string& name, const std::string& folder = "proj")
    {
        return m_manager->AddUploadFile(Info(name, folder), 0);
    }

    int StatusOf(const std::string& name, const std::string& folder = "proj", float* progress = nullptr)
    {
        CCollectClient& client = *m_manager->m_pClient;
        EnterCriticalSection(&client.m_csStatusMap);
        auto found = client.m_mapStatus.find(CCollectClient::ToMultiByte(CePath(name, folder)).Str());
        const int status = found == client.m_mapStatus.end() ? -100 : found->second->m_nStatus;
        if (progress && found != client.m_mapStatus.end()) *progress = found->second->m_fProgress;
        LeaveCriticalSection(&client.m_csStatusMap);
        return status;
    }

    // Waits until the server holds the file intact and the client recorded success.
    bool WaitUploaded(const std::string& name, const std::string& bytes, const std::string& folder = "proj",
                      std::chrono::milliseconds limit = std::chrono::seconds(60))
    {
        const std::string key = Md5Key(bytes);
        return CollectServer::WaitUntil([&] { return m_server.File(key).verified && StatusOf(name, folder) == 0; },
                                        limit);
    }

    static std::string Md5Key(const std::string& bytes) { return Md5Hex(bytes); }

    // The upload.ini of a project folder as UTF-8 text ("" when missing).
    std::string UploadIni(const std::string& folder = "proj")
    {
        const std::string gbk = ReadHostFile(m_image.Host("Flash Disk/R8Data/R8Strength/" + folder + "/upload.ini"));
        return platform::text::WideToUtf8(platform::text::GbkToWide(gbk));
    }

    static constexpr const char* kLoginRate = "10";
    static constexpr const char* kPlans = "[{\"planNo\":\"P-01\",\"planName\":\"\xE6\xB5\x8B\xE8\xAF\x95\"}]";

    TempImage m_image;
    CollectServer m_server;
    std::unique_ptr<CUploadManager> m_manager;
};

} // namespace r8test
