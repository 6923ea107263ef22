#include "platform/testing/harness/TestImage.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/base/DeviceImage.h"

namespace fs = std::filesystem;

namespace platform::testing {
namespace {

std::atomic<bool (*)()> g_failedTestQuery{nullptr};

}  // namespace

bool (*SetFailedTestQuery(bool (*query)()))()
{
    return g_failedTestQuery.exchange(query);
}

bool CurrentTestFailed()
{
    bool (*query)() = g_failedTestQuery.load();
    return query && query();
}

TestImage::TestImage(bool withCard)
{
    std::string pattern = (fs::temp_directory_path() / "r8ui-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary device image");
    m_root = pattern;
    for (const char* dir : {"Flash Disk", "Windows", ".platform", "screenshots"}) fs::create_directories(m_root + "/" + dir);
    if (withCard) fs::create_directories(m_root + "/Storage Card");
    setenv("R8_DEVICE_ROOT", m_root.c_str(), 1);
    SetDeviceRoot(m_root);
}

TestImage::~TestImage()
{
    if (m_keep || CurrentTestFailed()) {
        std::fprintf(stderr, "device image kept: %s\n", m_root.c_str());
        return;
    }
    std::error_code ec;
    fs::remove_all(m_root, ec);
}

}  // namespace platform::testing
