#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/DeviceImage.h"
#include "platform/base/ErrorEntry.h"
#include "platform/base/LastError.h"
#include "platform/system/Registry.h"
#include "platform/system/RegistryStore.h"
#include "tests/platform/system/SystemTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempImage.h"

namespace
{

std::vector<BYTE> WideBytes(std::u16string_view text)
{
    std::vector<BYTE> out;
    for (char16_t c : text) {
        out.push_back(static_cast<BYTE>(c & 0xff));
        out.push_back(static_cast<BYTE>(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

HKEY Create(HKEY root, const char16_t* path)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    EXPECT_EQ(RegCreateKeyEx(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition), ERROR_SUCCESS);
    return key;
}

void SetDword(HKEY key, const char16_t* name, DWORD value)
{
    BYTE bytes[4];
    std::memcpy(bytes, &value, 4);
    ASSERT_EQ(RegSetValueEx(key, name, 0, REG_DWORD, bytes, 4), ERROR_SUCCESS);
}

} // namespace

// The programs read "OSVersion" into 36 bytes: up to 17 characters and the NUL.
struct OsVersionCase {
    const char* bench; // nullptr: not in bench.ini
    DWORD buffer;
    LONG result;
    DWORD size;
    const char16_t* text;
};

class RegistryOsVersion : public testing::TestWithParam<OsVersionCase>
{
};

TEST_P(RegistryOsVersion, ServedFromBenchWithTheDeviceSizeRules)
{
    const auto& c = GetParam();
    r8test::TempImage image;
    if (c.bench) image.SetBench("system", "os_version", c.bench);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"init", 0, KEY_READ, &key), ERROR_SUCCESS);
    std::vector<BYTE> buffer(c.buffer, 0xCD);
    DWORD type = 0, size = c.buffer;
    EXPECT_EQ(RegQueryValueEx(key, u"OSVersion", nullptr, &type, buffer.data(), &size), c.result);
    EXPECT_EQ(size, c.size);
    if (c.result == ERROR_SUCCESS) {
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        auto want = WideBytes(c.text);
        EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.begin() + size), want);
    } else {
        EXPECT_EQ(buffer, std::vector<BYTE>(c.buffer, 0xCD)) << "nothing may be written on failure";
    }
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistryOsVersion,
                         testing::Values(OsVersionCase{nullptr, 36, ERROR_SUCCESS, 20, u"Ver6.00-1"},
                                         OsVersionCase{"Ver4.2-1234", 36, ERROR_SUCCESS, 24, u"Ver4.2-1234"},
                                         OsVersionCase{"Ver6.00-123456789", 36, ERROR_SUCCESS, 36,
                                                       u"Ver6.00-123456789"},
                                         OsVersionCase{"Ver6.00-1234567890", 36, ERROR_MORE_DATA, 38, nullptr},
                                         OsVersionCase{"missing", 36, ERROR_FILE_NOT_FOUND, 36, nullptr}));

TEST(Registry, BenchServedValueCannotBeOverwritten)
{
    r8test::TempImage image;
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"INIT", 0, KEY_READ | KEY_SET_VALUE, &key), ERROR_SUCCESS);
    auto bytes = WideBytes(u"Ver9-1");
    EXPECT_EQ(RegSetValueEx(key, u"osversion", 0, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size())),
              ERROR_ACCESS_DENIED);
    RegCloseKey(key);
}

TEST(Registry, OpeningAMissingKeyFailsAndNeverCreatesIt)
{
    r8test::TempImage image;
    for (int attempt = 0; attempt < 2; ++attempt) {
        HKEY key = reinterpret_cast<HKEY>(1);
        EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Comm\\RT28701\\Parms", 0, KEY_READ | KEY_SET_VALUE, &key),
                  ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(key, nullptr);
    }
    EXPECT_EQ(r8test::ReadHostFile(image.Host(".platform/registry")), "");
}

TEST(Registry, SetFailsWhenTheKeyIsGoneFromTheStore)
{
    r8test::TempImage image;
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"Comm\\RT28701\\Parms");
    SetDword(key, u"OpMode", 1);
    // Another process of the image replaces the store with one without the key.
    r8test::WriteHostFile(image.Host(".platform/registry"), "{\"format\":\"r8-registry-1\",\"keys\":[]}");
    BYTE zero[4] = {};
    EXPECT_EQ(RegSetValueEx(key, u"OpMode", 0, REG_DWORD, zero, 4), ERROR_FILE_NOT_FOUND);
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueEx(key, u"OpMode", nullptr, nullptr, zero, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST(Registry, KeyAndValueNamesIgnoreCaseAndKeepTheirFirstCase)
{
    r8test::TempImage image;
    HKEY created = Create(HKEY_LOCAL_MACHINE, u"Comm\\RT28701\\Parms\\TcpIp");
    const BYTE multi[] = {'1', 0, '0', 0, '.', 0, '1', 0, 0, 0, '2', 0, 0, 0, 0, 0};
    ASSERT_EQ(RegSetValueEx(created, u"IpAddress", 0, REG_MULTI_SZ, multi, sizeof multi), ERROR_SUCCESS);
    RegCloseKey(created);

    HKEY again = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"COMM\\rt28701", 0, nullptr, 0, 0, nullptr, &again, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(again, u"PARMS\\tcpip", 0, KEY_READ, &key), ERROR_SUCCESS);
    BYTE buffer[40] = {};
    DWORD type = 0, size = sizeof buffer;
    ASSERT_EQ(RegQueryValueEx(key, u"IPADDRESS", nullptr, &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
    ASSERT_EQ(size, sizeof multi);
    EXPECT_EQ(std::memcmp(buffer, multi, sizeof multi), 0);
    RegCloseKey(key);
    RegCloseKey(again);

    std::string file = r8test::ReadHostFile(image.Host(".platform/registry"));
    EXPECT_NE(file.find("Comm\\\\RT28701\\\\Parms\\\\TcpIp"), std::string::npos) << file;
    EXPECT_NE(file.find("\"IpAddress\""), std::string::npos) << file;
}

TEST(Registry, QueryWithoutBufferGivesTheSizeAndBufferWithoutSizeIsRefused)
{
    r8test::TempImage image;
    HKEY key = Create(HKEY_CURRENT_USER, u"Comm\\WZCTOOL");
    SetDword(key, u"adhoc", 7);
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueEx(key, u"adhoc", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 4u);
    BYTE data[4];
    EXPECT_EQ(RegQueryValueEx(key, u"adhoc", nullptr, &type, data, nullptr), ERROR_INVALID_PARAMETER);
    HKEY other = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Comm\\WZCTOOL", 0, 0, &other), ERROR_FILE_NOT_FOUND)
        << "the two roots are separate";
    RegCloseKey(key);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

// Sets EnableDhcpAllocator to 0 under the key's name in other case.
const r8test::ChildRole kRegistryWriter("registry.writer", [](const r8test::ChildArgs&) {
    HKEY k = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"comm\\connectionsharing", 0, 0, &k) != ERROR_SUCCESS) return 3;
    BYTE zero[4] = {};
    return RegSetValueEx(k, u"EnableDhcpAllocator", 0, REG_DWORD, zero, 4) == ERROR_SUCCESS ? 0 : 4;
});

TEST(Registry, ValuesWrittenByAnotherProcessAreSeen)
{
    r8test::TempImage image;
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"Comm\\ConnectionSharing");
    SetDword(key, u"EnableDhcpAllocator", 1);
    DWORD value = 0, size = 4;
    ASSERT_EQ(RegQueryValueEx(key, u"EnableDhcpAllocator", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    pid_t child = r8test::StartChildRole("registry.writer");
    ASSERT_GT(child, 0);
    int status = r8test::WaitChild(child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    size = 4;
    ASSERT_EQ(RegQueryValueEx(key, u"EnableDhcpAllocator", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 0u);
    RegCloseKey(key);
}

TEST(Registry, DamagedStoreReadsEmptyAndIsKeptAsideOnTheNextWrite)
{
    r8test::TempImage image;
    const std::string damaged = "{\"format\":\"r8-registry-1\",\"keys\":[{\"root\":\"HKXX\"";
    r8test::WriteHostFile(image.Host(".platform/registry"), damaged);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Comm", 0, 0, &key), ERROR_FILE_NOT_FOUND);
    key = Create(HKEY_LOCAL_MACHINE, u"Comm");
    RegCloseKey(key);
    EXPECT_EQ(r8test::ReadHostFile(image.Host(".platform/registry.damaged")), damaged);
    EXPECT_TRUE(platform::RegistryStore::Parse(r8test::ReadHostFile(image.Host(".platform/registry"))).has_value());
}

// The state folder the layer makes is private whatever the umask, and the
// registry in it with it; a value that vouches for something is taken only from
// a registry nobody else can change: a registry file, a state folder or an image
// root that others could write, or a link in place of the folder, is not
// private, and the debug log names the path.
TEST(Registry, OnlyAStoreNobodyElseCanChangeIsPrivate)
{
    enum Change { None, NoStore, RootOpen, FolderOpen, FolderGroup, StoreOpen, StoreGroup, FolderLink };
    const struct {
        const char* what;
        Change change;
        bool isPrivate;
        const char* noted; // in the debug log
    } cases[] = {
        {"made by the layer under umask 002", None, true, ""},
        {"no registry file yet", NoStore, true, ""},
        {"an image root others can write", RootOpen, false, " (mode 0777, owner "},
        {"a state folder others can write", FolderOpen, false, "/.platform (mode 0777, owner "},
        {"a state folder made under umask 002 before", FolderGroup, false, "/.platform (mode 0775, owner "},
        {"a registry file others can write", StoreOpen, false, "/.platform/registry (mode 0666, owner "},
        {"a registry file the group can write", StoreGroup, false, "/.platform/registry (mode 0620, owner "},
        {"a link in place of the state folder", FolderLink, false, "/.platform is not a folder of its own"},
    };
    for (const auto& c : cases) {
        r8test::TempImage image;
        const std::string root = image.Root();
        const std::string folder = root + "/.platform";
        std::filesystem::remove_all(folder);
        const mode_t umaskBefore = ::umask(002);
        const std::string made = platform::PlatformStateDir();
        if (c.change != NoStore) RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"Install"));
        ::umask(umaskBefore);
        ASSERT_EQ(made, folder) << c.what;
        struct stat st {
        };
        ASSERT_EQ(::stat(folder.c_str(), &st), 0) << c.what;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << c.what << ": the folder the layer made";
        if (c.change != NoStore) {
            ASSERT_EQ(::stat((folder + "/registry").c_str(), &st), 0) << c.what;
            EXPECT_EQ(st.st_mode & 0777, 0600u) << c.what << ": the registry it wrote";
        }
        const std::string log = folder + "/debug.log";
        switch (c.change) {
        case RootOpen:
            ASSERT_EQ(::chmod(root.c_str(), 0777), 0);
            break;
        case FolderOpen:
            ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
            break;
        case FolderGroup:
            ASSERT_EQ(::chmod(folder.c_str(), 0775), 0);
            break;
        case StoreOpen:
            ASSERT_EQ(::chmod((folder + "/registry").c_str(), 0666), 0);
            break;
        case StoreGroup:
            ASSERT_EQ(::chmod((folder + "/registry").c_str(), 0620), 0);
            break;
        case FolderLink:
            std::filesystem::rename(folder, root + "/state");
            ASSERT_EQ(::symlink((root + "/state").c_str(), folder.c_str()), 0);
            break;
        default:
            break;
        }
        const std::string logBefore = r8test::ReadHostFile(c.change == FolderLink ? root + "/state/debug.log" : log);
        EXPECT_EQ(platform::RegistryIsPrivate(), c.isPrivate) << c.what;
        // A link is named, with an error of its own: no change of modes helps there.
        const bool link = c.change == FolderLink;
        EXPECT_EQ(GetLastError(), c.isPrivate ? ERROR_SUCCESS
                                  : link      ? ERROR_STOPPED_ON_SYMLINK
                                              : ERROR_ACCESS_DENIED)
            << c.what;
        EXPECT_EQ(GetLastErrorEntry(), link ? u".platform" : u"") << c.what;
        const std::string logAfter = r8test::ReadHostFile(c.change == FolderLink ? root + "/state/debug.log" : log);
        const std::string noted = logAfter.substr(std::min(logBefore.size(), logAfter.size()));
        if (*c.noted)
            EXPECT_NE(noted.find(std::string("registry: ") + root + c.noted), std::string::npos)
                << c.what << ": " << noted;
        else
            EXPECT_EQ(noted, "") << c.what;
        ::chmod(root.c_str(), 0700);
    }
}

struct StoreCase {
    const char* name;
    const char* text;
    bool accepted;
};

class RegistryStoreLoad : public testing::TestWithParam<StoreCase>
{
};

TEST_P(RegistryStoreLoad, AcceptsOnlyCompleteValidStores)
{
    const auto& c = GetParam();
    auto store = platform::RegistryStore::Parse(c.text);
    EXPECT_EQ(store.has_value(), c.accepted);
    if (store) {
        auto again = platform::RegistryStore::Parse(store->Serialise());
        ASSERT_TRUE(again.has_value());
        EXPECT_TRUE(*again == *store);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryStoreLoad,
    testing::Values(
        StoreCase{"empty", R"({"format":"r8-registry-1","keys":[]})", true},
        StoreCase{
            "value",
            R"({"format":"r8-registry-1","keys":[{"root":"HKLM","path":"A\\B","values":[{"name":"v","type":4,"data":"01000000"}]}]})",
            true},
        StoreCase{"otherFormat", R"({"format":"r8-registry-2","keys":[]})", false},
        StoreCase{"unknownRoot", R"({"format":"r8-registry-1","keys":[{"root":"HKU","path":"A","values":[]}]})", false},
        StoreCase{"emptyComponent",
                  R"({"format":"r8-registry-1","keys":[{"root":"HKLM","path":"A\\\\B","values":[]}]})", false},
        StoreCase{"controlCharacter",
                  R"({"format":"r8-registry-1","keys":[{"root":"HKLM","path":"A\u0001","values":[]}]})", false},
        StoreCase{
            "duplicateKeyOtherCase",
            R"({"format":"r8-registry-1","keys":[{"root":"HKLM","path":"a","values":[]},{"root":"HKLM","path":"A","values":[]}]})",
            false},
        StoreCase{
            "duplicateValue",
            R"({"format":"r8-registry-1","keys":[{"root":"HKLM","path":"a","values":[{"name":"x","type":1,"data":""},{"name":"X","type":1,"data":""}]}]})",
            false},
        StoreCase{
            "oddHex",
            R"({"format":"r8-registry-1","keys":[{"root":"HKLM","path":"a","values":[{"name":"x","type":3,"data":"abc"}]}]})",
            false},
        StoreCase{
            "negativeType",
            R"({"format":"r8-registry-1","keys":[{"root":"HKLM","path":"a","values":[{"name":"x","type":-1,"data":""}]}]})",
            false},
        StoreCase{"trailingGarbage", R"({"format":"r8-registry-1","keys":[]} x)", false}),
    [](const testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });
