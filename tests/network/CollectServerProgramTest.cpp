// The tests' collection server as its own program, started the way a bench
// would start it: an upload through it arrives intact.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/network/UploadFixture.h"

extern char** environ;

using namespace r8test;

namespace
{

class ServerProgram : public UploadFixture
{
protected:
    // Starts the program; returns its port (0 on failure).
    int Start(std::vector<std::string> options)
    {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) return 0;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        std::vector<std::string> args{R8_COLLECT_SERVER};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&m_pid, R8_COLLECT_SERVER, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        m_input = toChild[1];
        m_output = fdopen(fromChild[0], "r");
        if (spawned != 0) return 0;
        char line[64] = {};
        unsigned port = 0;
        if (!std::fgets(line, sizeof line, m_output)) return 0;
        return std::sscanf(line, "port %u", &port) == 1 ? static_cast<int>(port) : 0;
    }
    // Ends the program and returns what it reported.
    std::string Finish()
    {
        close(m_input);
        std::string report;
        char line[512];
        while (std::fgets(line, sizeof line, m_output))
            report += line;
        std::fclose(m_output);
        int status = 0;
        waitpid(m_pid, &status, 0);
        return report;
    }

    pid_t m_pid = 0;
    int m_input = -1;
    FILE* m_output = nullptr;
};

TEST_F(ServerProgram, AnUploadThroughTheProgramArrivesIntact)
{
    const int port = Start({"--garbage", "--plans", kPlans});
    ASSERT_GT(port, 0);
    m_manager->m_nServerPort = port;
    ASSERT_EQ(Login(), 0);
    const std::string bytes = WriteDataFile("PROG.QSW", 3 * 4096 + 5, 77);
    ASSERT_EQ(Queue("PROG.QSW"), 0);
    ASSERT_TRUE(CollectServer::WaitUntil([&] { return StatusOf("PROG.QSW") == 0; }));
    m_manager.reset();
    const std::string report = Finish();
    EXPECT_EQ(report, "verified " + Md5Key(bytes) + "\nend\n");
}

TEST_F(ServerProgram, TakesTheAddressTheSerialNumberGivesAndNoOther)
{
    // The login dialog hands the manager the address its serial number gives.
    g_SysPara.strDeviceSerialNum = u"R8-20240315";
    MakeManager();
    int port = Start({"--serial", "R8-20240315", "--plans", kPlans});
    ASSERT_GT(port, 0);
    m_manager->m_nServerPort = port;
    ASSERT_EQ(Login(), 0);
    const std::string bytes = WriteDataFile("ADDR.QSW", 5000, 78);
    ASSERT_EQ(Queue("ADDR.QSW"), 0);
    ASSERT_TRUE(CollectServer::WaitUntil([&] { return StatusOf("ADDR.QSW") == 0; }));
    m_manager.reset();
    EXPECT_EQ(Finish(), "verified " + Md5Key(bytes) + "\nend\n");

    // A client still on the first fixed address is refused.
    ResetReplyState();
    MakeManager();
    const BYTE first[5] = {0x00, 0x00, 0x00, 0x01, 0x00};
    m_manager->SetDeviceAddress(first);
    port = Start({"--serial", "R8-20240315"});
    ASSERT_GT(port, 0);
    m_manager->m_nServerPort = port;
    EXPECT_NE(Login(), 0);
    m_manager.reset();
    EXPECT_NE(Finish().find("error bad device address\n"), std::string::npos);
}

TEST_F(ServerProgram, HelpSaysTheGarbageTestsResynchronisation)
{
    ASSERT_EQ(Start({"--help"}), 0);
    const std::string help = Finish();
    EXPECT_NE(help.find("--garbage"), std::string::npos) << help;
    EXPECT_NE(help.find("resynchronisation, not"), std::string::npos) << help;
}

TEST(CollectServerAddress, IsTheSerialNumbersDigitsLeastSignificantByteFirst)
{
    const struct {
        const char* serial;
        std::string address;
    } cases[] = {
        {"00000001", std::string("\x01\x00\x00\x00\x00", 5)},
        {"R8-20240315", std::string("\xBB\xDF\xE3\x30\x00", 5)}, // "820240315" = 0x30E3DFBB
        {"12:34", std::string("\x0C\x00\x00\x00\x00", 5)},       // ':' is kept and ends the number
        {"ABC", std::string(5, '\0')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CollectServer::AddressOfSerial(c.serial), c.address) << c.serial;
}

} // namespace
