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

} // namespace
