// The programs' start-up: the layer's main() runs InitInstance, then Run or, when
// InitInstance refused, ExitInstance, whose code is the exit code; the command
// line holds the arguments only; numbers use the C locale.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/testing/harness/TestImage.h"

namespace
{

struct Outcome {
    int code;
    std::string output;
};

Outcome RunProbe(const std::string& args)
{
    const char* dir = std::getenv("R8_BUILD_DIR");
    // Under emulation the shell cannot start the build's program: the emulator does.
    const char* emulator = std::getenv("R8_EMULATOR");
    std::string cmd = std::string("QT_QPA_PLATFORM=offscreen ") +
                      (emulator && *emulator ? emulator + std::string(" ") : "") + (dir ? dir : ".") +
                      "/tests/platform/ui/appmain_probe " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    Outcome o{-1, {}};
    if (!p) return o;
    char buf[256];
    while (fgets(buf, sizeof buf, p))
        o.output += buf;
    int status = pclose(p);
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

} // namespace

TEST(AppMain, ExitInstanceRunsAlsoWhenInitInstanceRefuses)
{
    platform::testing::TestImage image;
    struct Case {
        const char* args;
        int code;
        const char* output;
    } cases[] = {
        {"refuse", 7, "init cmdline=[refuse] decimal=2.5 exit\n"},
        {"run 3", 9, "init cmdline=[run 3] decimal=2.5 run exit\n"},
    };
    for (const auto& c : cases) {
        Outcome o = RunProbe(c.args);
        EXPECT_EQ(o.code, c.code) << c.args;
        EXPECT_EQ(o.output, c.output) << c.args;
    }
}
