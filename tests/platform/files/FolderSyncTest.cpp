// A new folder survives a power cut: its parent is synced once it is made.
// fsync is observed by wrapping it for this test program.
#include <gtest/gtest.h>

#include <algorithm>
#include <dlfcn.h>
#include <limits.h>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/files/FileApi.h"
#include "tests/support/TempImage.h"

namespace
{

std::mutex g_syncedLock;
std::vector<std::string> g_synced;

std::vector<std::string> Synced()
{
    std::lock_guard<std::mutex> hold(g_syncedLock);
    return g_synced;
}

} // namespace

extern "C" int fsync(int fd)
{
    static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    char target[PATH_MAX] = {};
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n > 0) {
        std::lock_guard<std::mutex> hold(g_syncedLock);
        g_synced.emplace_back(target, static_cast<std::size_t>(n));
    }
    return real(fd);
}

namespace
{

TEST(CreateDirectory, SyncsTheParentFolder)
{
    r8test::TempImage image;
    char real[PATH_MAX] = {};
    ASSERT_NE(::realpath(image.Host("Storage Card").c_str(), real), nullptr);
    {
        std::lock_guard<std::mutex> hold(g_syncedLock);
        g_synced.clear();
    }
    ASSERT_TRUE(CreateDirectory(u"\\Storage Card\\R8Data", nullptr));
    std::vector<std::string> synced = Synced();
    EXPECT_NE(std::find(synced.begin(), synced.end(), std::string(real)), synced.end());
}

} // namespace
