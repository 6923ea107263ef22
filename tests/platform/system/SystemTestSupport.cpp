/*
 * Implements the header's helpers: InstallFile copies a built file into the image with a given
 * mode, and WaitChild polls a child until it ends, killing and reaping it once the limit passes.
 */
#include "tests/platform/system/SystemTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace r8test
{

void InstallFile(const std::string& from, const std::string& to, unsigned mode)
{
    namespace fs = std::filesystem;
    fs::path target(to);
    fs::create_directories(target.parent_path());
    // overwrite_existing lets a file be installed again over an earlier copy without throwing.
    fs::copy_file(from, target, fs::copy_options::overwrite_existing);
    // Set after the copy, so the given mode applies whatever mode the source had.
    chmod(to.c_str(), mode);
}

int WaitChild(pid_t pid, int limitSeconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    int status = 0;
    for (;;) {
        // With WNOHANG, 0 means the child still runs; only its own pid means it ended.
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        if (r < 0) {
            ADD_FAILURE() << "waitpid failed";
            return -1;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // The blocking wait after SIGKILL reaps the child so no zombie is left; the caller
            // gets -1, not a status.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "child did not end within " << limitSeconds << " s";
            return -1;
        }
        // Polling a child's end; the limit only guards against a hung test.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace r8test
