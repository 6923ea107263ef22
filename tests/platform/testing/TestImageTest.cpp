// Device images of a test: the minimal one stays as it was, an installed one is
// what the image tool lays out plus the device key and an empty event log, and
// the process is pointed back at its previous image when one ends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/base/DeviceImage.h"
#include "platform/system/Registry.h"
#include "platform/testing/harness/TestImage.h"

namespace fs = std::filesystem;
namespace pt = platform::testing;

namespace
{

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::optional<std::string> Env()
{
    const char* value = std::getenv("R8_DEVICE_ROOT");
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// The permission bits of a regular file that is not a link ("" otherwise).
std::optional<unsigned> FileMode(const fs::path& path)
{
    struct stat st {
    };
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return st.st_mode & 07777;
}

std::u16string DefaultWifiKey()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Install", 0, KEY_READ, &key) != ERROR_SUCCESS) return u"<no key>";
    BYTE buffer[128] = {};
    DWORD type = 0, size = sizeof buffer;
    LONG r = RegQueryValueEx(key, u"DefaultWifiKey", nullptr, &type, buffer, &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_SZ || size < 2) return u"<no value>";
    std::u16string text;
    for (DWORD i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(buffer[i] | (buffer[i + 1] << 8)));
    while (!text.empty() && text.back() == u'\0')
        text.pop_back();
    return text;
}

} // namespace

TEST(TestImage, LayoutByOptions)
{
    const char* source = std::getenv("R8_SOURCE_DIR");
    ASSERT_TRUE(source) << "run under ctest";
    const std::string benchDefault = ReadBytes(fs::path(source) / "tools/bench.ini.default");
    ASSERT_FALSE(benchDefault.empty());
    const fs::path hardDisk = fs::path(u8"硬盘");

    struct Case {
        const char* name;
        pt::TestImage::Options options;
    } cases[] = {
        {"minimal", {}},
        {"minimal with card and hard disk", {.card = true, .hardDisk = true}},
        {"installed", {.installed = true}},
        {"installed with card and hard disk", {.card = true, .hardDisk = true, .installed = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pt::TestImage image(c.options);
        const fs::path root = image.Root();
        EXPECT_EQ(platform::DeviceRoot(), image.Root());
        EXPECT_EQ(Env(), image.Root());
        for (const char* dir : {"Flash Disk", "Windows", ".platform", "screenshots"})
            EXPECT_TRUE(fs::is_directory(root / dir)) << dir;
        EXPECT_EQ(fs::is_directory(root / "Storage Card"), c.options.card);
        EXPECT_EQ(fs::is_directory(root / hardDisk), c.options.hardDisk);

        const fs::path state = root / ".platform";
        if (!c.options.installed) {
            // Existing tests rely on an empty state folder.
            EXPECT_TRUE(fs::is_empty(state));
            EXPECT_TRUE(fs::is_empty(root / "Flash Disk"));
            continue;
        }
        EXPECT_EQ(ReadBytes(state / "bench.ini"), benchDefault);
        EXPECT_EQ(DefaultWifiKey(), u"qfw90817263");
        EXPECT_EQ(FileMode(state / "device.key"), 0600u);
        EXPECT_EQ(fs::file_size(state / "device.key"), 32u);
        EXPECT_EQ(FileMode(state / "events.log"), 0644u);
        EXPECT_EQ(fs::file_size(state / "events.log"), 0u);
        // Copies nobody but the owner may write: the layer loads libraries only from such files.
        for (const char* installed : {"Flash Disk/V8Uzoz/V8Uzidar/KeyBoard.dll",
                                      "Flash Disk/V8Uzoz/V8Uzidar/FolderPane.dll", "Windows/hanzi.txt"}) {
            EXPECT_EQ(FileMode(root / installed), 0755u) << installed;
            for (fs::path dir = (root / installed).parent_path(); dir != root; dir = dir.parent_path()) {
                struct stat st {
                };
                ASSERT_EQ(stat(dir.c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 022, 0u) << dir;
            }
        }
    }
}

TEST(TestImage, EndPointsTheProcessBack)
{
    const std::optional<std::string> before = Env();
    const std::string rootBefore = platform::DeviceRoot();
    std::string outerRoot, innerRoot;
    {
        pt::TestImage outer;
        outerRoot = outer.Root();
        {
            pt::TestImage inner(pt::TestImage::Options{.installed = true});
            innerRoot = inner.Root();
        }
        EXPECT_FALSE(fs::exists(innerRoot));
        EXPECT_EQ(Env(), outerRoot);
        EXPECT_EQ(platform::DeviceRoot(), outerRoot);
        // The registry follows the root back: the outer image has no seeds.
        EXPECT_EQ(DefaultWifiKey(), u"<no key>");
    }
    EXPECT_FALSE(fs::exists(outerRoot));
    EXPECT_EQ(Env(), before);
    EXPECT_EQ(platform::DeviceRoot(), rootBefore);
    // Nothing brings a removed image back.
    EXPECT_TRUE(platform::PlatformStateDir().rfind(outerRoot, 0) != 0);
    EXPECT_FALSE(fs::exists(outerRoot));
}
