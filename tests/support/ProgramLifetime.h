// What a test process that holds a testing program's globals shares: it
// leaves the way the program does, and finds the source tree's tools.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// The program's globals live as long as the process, as on the device, which
// leaves with _exit and never destroys its application object or stops its
// acquisition thread: the test process leaves the same way once its tests are
// done (the registration happens after every global was built, so it runs
// before any of them is destroyed).
class LeaveLikeTheProgram : public ::testing::Environment
{
public:
    void SetUp() override
    {
        std::atexit([] {
            std::fflush(nullptr);
            std::_Exit(::testing::UnitTest::GetInstance()->Failed() ? 1 : 0);
        });
    }
};
[[maybe_unused]] inline ::testing::Environment* const g_leaveLikeTheProgram =
    ::testing::AddGlobalTestEnvironment(new LeaveLikeTheProgram);

// The source tree: from ctest's environment, else beside this file.
inline std::string SourceDir()
{
    if (const char* v = std::getenv("R8_SOURCE_DIR")) return v;
    const std::string file = __FILE__;
    return file.substr(0, file.rfind("/tests/"));
}
