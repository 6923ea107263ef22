#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

extern char** environ;

namespace r8test
{
namespace
{

constexpr char kRoleVariable[] = "R8_TEST_CHILD_ROLE";
constexpr char kArgsVariable[] = "R8_TEST_CHILD_ARGS";
// Each argument ends with this character, so that no argument and one empty
// argument differ.
constexpr char kArgEnd = '\x1f';

std::map<std::string, ChildBody>& Roles()
{
    static auto* roles = new std::map<std::string, ChildBody>;
    return *roles;
}

// Plays the role the process was started for, once every static object of the
// program is made and before the first test.
class RolePlayer : public ::testing::EmptyTestEventListener
{
    void OnTestProgramStart(const ::testing::UnitTest&) override
    {
        const char* role = std::getenv(kRoleVariable);
        if (!role) return;
        const auto found = Roles().find(role);
        if (found == Roles().end()) {
            std::fprintf(stderr, "no child role \"%s\" in this test program\n", role);
            std::fflush(stderr);
            _exit(126);
        }
        ChildArgs args;
        if (const char* text = std::getenv(kArgsVariable)) {
            std::string arg;
            for (const char* p = text; *p; ++p) {
                if (*p != kArgEnd) {
                    arg += *p;
                    continue;
                }
                args.push_back(arg);
                arg.clear();
            }
        }
        // Its own children are started for roles of their own.
        ::unsetenv(kRoleVariable);
        ::unsetenv(kArgsVariable);
        const int status = found->second(args);
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(status);
    }
};

const bool g_playerListening = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new RolePlayer);
    return true;
}();

} // namespace

ChildRole::ChildRole(const char* name, ChildBody body)
{
    Roles()[name] = body;
}

pid_t StartChildRole(const std::string& role, const ChildArgs& args)
{
    (void)g_playerListening;
    std::error_code ec;
    // Under emulation the emulator answers for /proc/self/exe with the test program.
    std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec) return -1;
    std::string joined;
    for (const std::string& arg : args)
        joined += arg + kArgEnd;
    std::vector<std::string> env = {std::string(kRoleVariable) + "=" + role, std::string(kArgsVariable) + "=" + joined};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "R8_TEST_CHILD_", 14) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {self.data(), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    return pid;
}

int WaitChildEnd(pid_t pid)
{
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    return r == pid ? status : -1;
}

} // namespace r8test
