#include "tests/support/TempImage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "platform/base/BenchSettings.h"
#include "platform/base/DeviceImage.h"

namespace fs = std::filesystem;

namespace r8test
{

TempImage::TempImage(bool withCard)
{
    std::string pattern = (fs::temp_directory_path() / "r8img-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_root = pattern;
    fs::create_directories(m_root + "/Flash Disk");
    fs::create_directories(m_root + "/Windows");
    // Private, as the layer and the image tool make it, whatever the umask.
    ::mkdir((m_root + "/.platform").c_str(), 0700);
    if (withCard) fs::create_directories(m_root + "/Storage Card");
    setenv("R8_DEVICE_ROOT", m_root.c_str(), 1);
    platform::SetDeviceRoot(m_root);
}

TempImage::~TempImage()
{
    // A failed test keeps its image (event log, screenshots) and says where it is.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (test && test->result()->Failed()) {
        std::cerr << "device image kept: " << m_root << "\n";
        return;
    }
    std::error_code ec;
    fs::remove_all(m_root, ec);
}

void TempImage::SetBench(const std::string& section, const std::string& key, const std::string& value)
{
    platform::bench::Set(section, key, value);
}

std::string ReadHostFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteHostFile(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    // A test's host write stands for a change made before its next step: the
    // file layer is told, as it learns of an outside write within its trust time.
    platform::NoteImageFileChange();
}

} // namespace r8test
