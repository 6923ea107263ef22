// The CE path namespace: case-insensitive lookup, separators, roots, refused names,
// links, the data-path join and the errno mapping.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/LastError.h"
#include "platform/files/CePath.h"
#include "platform/files/ErrnoMap.h"
#include "platform/files/FileApi.h"
#include "tests/support/TempImage.h"

using namespace platform::files;
namespace fs = std::filesystem;

namespace {

struct MapCase {
    const char16_t* path;
    const char* key;  // expected host path below the image; nullptr: must fail
    DWORD error;
};

class Mapping : public ::testing::Test {
protected:
    void SetUp() override
    {
        r8test::WriteHostFile(image.Host("Flash Disk/StrBugLog.txt"), "log");
        r8test::WriteHostFile(image.Host("Flash Disk/Data/China.cve"), "cve");
        r8test::WriteHostFile(image.Host("Flash Disk/Data/ΣΟΦΙΑ.txt"), "sigma");
        r8test::WriteHostFile(image.Host("Flash Disk/Data/Ａbc.txt"), "wide");
        r8test::WriteHostFile(image.Host("Windows/hanzi.txt"), "hz");
        r8test::WriteHostFile(image.Host("Storage Card/R8Data/a.dat"), "card");
        r8test::WriteHostFile(image.Host("硬盘/u.txt"), "usb");
    }
    r8test::TempImage image;
};

TEST_F(Mapping, ResolvesCaseSeparatorsAndRelativePaths)
{
    const MapCase cases[] = {
        {u"\\Flash Disk\\StrBugLog.txt", "Flash Disk/StrBugLog.txt", 0},
        {u"\\flash disk\\strbuglog.TXT", "Flash Disk/StrBugLog.txt", 0},
        {u"\\FLASH DISK\\StrBugLog.txt", "Flash Disk/StrBugLog.txt", 0},
        {u"/Flash Disk/Data/china.cve", "Flash Disk/Data/China.cve", 0},
        {u"\\\\Flash Disk\\\\Data\\\\\\China.cve", "Flash Disk/Data/China.cve", 0},
        {u"Flash Disk\\Data/CHINA.CVE", "Flash Disk/Data/China.cve", 0},
        {u"\\Flash Disk\\Data\\", "Flash Disk/Data", 0},
        {u"\\Flash Disk\\Data\\σοφια.TXT", "Flash Disk/Data/ΣΟΦΙΑ.txt", 0},
        {u"\\Flash Disk\\Data\\ａBC.txt", "Flash Disk/Data/Ａbc.txt", 0},
        {u"\\windows\\HANZI.TXT", "Windows/hanzi.txt", 0},
        {u"\\STORAGE CARD\\r8data\\A.DAT", "Storage Card/R8Data/a.dat", 0},
        {u"\\storage card", "Storage Card", 0},
        {u"\\硬盘\\U.TXT", "硬盘/u.txt", 0},
        {u"\\Flash Disk\\..\\.platform\\bench.ini", nullptr, ERROR_INVALID_NAME},
        {u"\\Flash Disk\\Data\\..", nullptr, ERROR_INVALID_NAME},
        {u"\\Flash Disk\\.\\StrBugLog.txt", nullptr, ERROR_INVALID_NAME},
        {u"..\\x", nullptr, ERROR_INVALID_NAME},
        {u"\\Flash Disk\\a*b", nullptr, ERROR_INVALID_NAME},
        {u"\\Flash Disk\\a?b", nullptr, ERROR_INVALID_NAME},
        {u"\\Flash Disk\\a:b", nullptr, ERROR_INVALID_NAME},
        {u"\\Flash Disk\\a\"b", nullptr, ERROR_INVALID_NAME},
        {u"\\Flash Disk\\a<b", nullptr, ERROR_INVALID_NAME},
        {u"\\Flash Disk\\a>b", nullptr, ERROR_INVALID_NAME},
        {u"\\Flash Disk\\a|b", nullptr, ERROR_INVALID_NAME},
        {u"\\Flash Disk\\a\x01"
         u"b",
         nullptr, ERROR_INVALID_NAME},
        {u"\\Flash Disk\\a\xD800"
         u"b",
         nullptr, ERROR_INVALID_NAME},
        {u"\\Flash Disk\\Missing\\x.txt", nullptr, ERROR_PATH_NOT_FOUND},
        {u"\\Flash Disk\\StrBugLog.txt\\x", nullptr, ERROR_PATH_NOT_FOUND},
        {u"\\Nowhere\\x.txt", nullptr, ERROR_PATH_NOT_FOUND},
        {u"\\.platform\\bench.ini", nullptr, ERROR_PATH_NOT_FOUND},
        {u"", nullptr, ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.path)));
        CeLocation loc;
        SetLastError(0);
        bool ok = ResolveCePath(c.path, loc);
        if (c.key) {
            ASSERT_TRUE(ok) << GetLastError();
            EXPECT_TRUE(loc.exists);
            EXPECT_EQ(loc.key, c.key);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
}

TEST_F(Mapping, SimpleFoldingDoesNotExpandSharpS)
{
    r8test::WriteHostFile(image.Host("Flash Disk/Straße.txt"), "x");
    CeLocation loc;
    ASSERT_TRUE(ResolveCePath(u"\\Flash Disk\\STRASSE.txt", loc));
    EXPECT_FALSE(loc.exists);
    ASSERT_TRUE(ResolveCePath(u"\\Flash Disk\\straße.TXT", loc));
    EXPECT_TRUE(loc.exists);
}

TEST_F(Mapping, NewNamesKeepTheirCaseAndCaseTwinsAreRefused)
{
    ASSERT_TRUE(CreateDirectory(u"\\Flash Disk\\abc", nullptr));
    EXPECT_FALSE(CreateDirectory(u"\\Flash Disk\\Abc", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    HANDLE h = CreateFile(u"\\Flash Disk\\Data\\CHINA.cve", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    h = CreateFile(u"\\Flash Disk\\NewName.TXT", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(fs::exists(image.Host("Flash Disk/NewName.TXT")));
    EXPECT_TRUE(fs::is_directory(image.Host("Flash Disk/abc")));
    EXPECT_FALSE(fs::exists(image.Host("Flash Disk/Abc")));
}

TEST_F(Mapping, HostCaseTwinsResolveToTheFirstInByteOrder)
{
    r8test::WriteHostFile(image.Host("Flash Disk/twin.txt"), "lower");
    r8test::WriteHostFile(image.Host("Flash Disk/TWIN.txt"), "upper");
    for (const char16_t* p : {u"\\Flash Disk\\twin.txt", u"\\Flash Disk\\Twin.TXT"}) {
        CeLocation loc;
        ASSERT_TRUE(ResolveCePath(p, loc));
        EXPECT_EQ(loc.key, "Flash Disk/TWIN.txt");
    }
}

TEST_F(Mapping, LinksAreFollowedOnlyInsideTheRoots)
{
    std::string outside = image.Root() + "-outside";
    fs::create_directories(outside);
    r8test::WriteHostFile(outside + "/secret.txt", "s");
    fs::create_directory_symlink(outside, image.Host("Flash Disk/out"));
    fs::create_symlink(image.Root() + "/.platform", image.Host("Flash Disk/state"));
    fs::create_directory_symlink(image.Host("Storage Card/R8Data"), image.Host("Flash Disk/card"));
    fs::create_symlink(image.Host("Flash Disk/none"), image.Host("Flash Disk/dangling"));

    CeLocation loc;
    ASSERT_TRUE(ResolveCePath(u"\\Flash Disk\\CARD\\a.dat", loc));
    EXPECT_EQ(loc.key, "Storage Card/R8Data/a.dat");
    for (const char16_t* p :
         {u"\\Flash Disk\\out\\secret.txt", u"\\Flash Disk\\state\\bench.ini", u"\\Flash Disk\\dangling"}) {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(p)));
        EXPECT_FALSE(ResolveCePath(p, loc));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_EQ(CreateFile(p, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
    }
    EXPECT_FALSE(fs::exists(image.Host("Flash Disk/none")));
    EXPECT_EQ(r8test::ReadHostFile(outside + "/secret.txt"), "s");
    fs::remove_all(outside);
}

TEST(MappingRoots, AbsentCardCannotBeUsedOrCreated)
{
    r8test::TempImage image(false);
    EXPECT_EQ(GetFileAttributes(u"\\Storage Card"), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(CreateDirectory(u"\\Storage Card\\R8Data\\", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(CreateDirectory(u"\\Storage Card", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(CreateFile(u"\\Storage Card\\x.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(fs::exists(image.Host("Storage Card")));
    // Nothing is made above the roots either.
    EXPECT_EQ(CreateFile(u"\\loose.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(CreateDirectory(u"\\NewRoot", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(MappingRoots, MountRootsReportTheirAttributesAndCannotBeRemoved)
{
    r8test::TempImage image(true);
    struct {
        const char16_t* path;
        DWORD attributes;
    } const cases[] = {{u"\\Flash Disk", 0x110}, {u"\\storage card\\", 0x110}, {u"\\WINDOWS", 0x10}, {u"\\", 0x10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.path)));
        EXPECT_EQ(GetFileAttributes(c.path), c.attributes);
        EXPECT_FALSE(RemoveDirectory(c.path));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    EXPECT_TRUE(fs::is_directory(image.Host("Flash Disk")));
}

TEST(JoinCePath, AcceptsANameOnlyAsOneComponent)
{
    r8test::TempImage image;
    struct {
        const char16_t* folder;
        const char16_t* name;
        const char16_t* result;  // nullptr: refused
        DWORD error;
    } const cases[] = {
        {u"\\Flash Disk\\R8Data\\", u"SITE2", u"\\Flash Disk\\R8Data\\SITE2", 0},
        {u"\\Storage Card//R8Data", u"测区1", u"\\Storage Card\\R8Data\\测区1", 0},
        {u"Flash Disk", u"a.b c", u"\\Flash Disk\\a.b c", 0},
        {u"\\Flash Disk\\R8Data", u"..", nullptr, ERROR_INVALID_NAME},
        {u"\\Flash Disk\\R8Data", u".", nullptr, ERROR_INVALID_NAME},
        {u"\\Flash Disk\\R8Data", u"", nullptr, ERROR_INVALID_NAME},
        {u"\\Flash Disk\\R8Data", u"a\\b", nullptr, ERROR_INVALID_NAME},
        {u"\\Flash Disk\\R8Data", u"a/b", nullptr, ERROR_INVALID_NAME},
        {u"\\Flash Disk\\R8Data", u"..\\..\\Windows", nullptr, ERROR_INVALID_NAME},
        {u"\\Flash Disk\\R8Data", u"name?", nullptr, ERROR_INVALID_NAME},
        {u"\\Flash Disk\\R8Data", u" lead", nullptr, ERROR_INVALID_NAME},
        {u"\\Flash Disk\\R8Data", u"trail ", nullptr, ERROR_INVALID_NAME},
        {u"\\Flash Disk\\R8Data", u"trail.", nullptr, ERROR_INVALID_NAME},
        {u"\\Flash Disk\\R8Data", u"\u3000ideographic", nullptr, ERROR_INVALID_NAME},
        {u"\\Flash Disk\\R8Data", u"tab\tname", nullptr, ERROR_INVALID_NAME},
        {u"\\Flash Disk\\..\\R8Data", u"x", nullptr, ERROR_INVALID_NAME},
        {u"\\Elsewhere", u"x", nullptr, ERROR_PATH_NOT_FOUND},
        {u"", u"x", nullptr, ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.name)));
        CString result(u"untouched");
        BOOL ok = JoinCePath(c.folder, c.name, result);
        if (c.result) {
            ASSERT_TRUE(ok);
            EXPECT_EQ(result, CString(c.result));
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(GetLastError(), c.error);
            EXPECT_EQ(result, CString(u"untouched"));
        }
    }
}

TEST(ErrnoMap, GivesTheCodesTheOperatorSees)
{
    struct {
        int err;
        bool parentExists;
        ExistsMeaning meaning;
        DWORD code;
    } const cases[] = {
        {ENOENT, true, ExistsMeaning::File, ERROR_FILE_NOT_FOUND},
        {ENOENT, false, ExistsMeaning::File, ERROR_PATH_NOT_FOUND},
        {ENOTDIR, true, ExistsMeaning::File, ERROR_PATH_NOT_FOUND},
        {EACCES, true, ExistsMeaning::File, ERROR_ACCESS_DENIED},
        {EPERM, true, ExistsMeaning::File, ERROR_ACCESS_DENIED},
        {EROFS, true, ExistsMeaning::File, ERROR_ACCESS_DENIED},
        {EEXIST, true, ExistsMeaning::File, ERROR_FILE_EXISTS},
        {EEXIST, true, ExistsMeaning::Folder, ERROR_ALREADY_EXISTS},
        {ENOSPC, true, ExistsMeaning::File, ERROR_DISK_FULL},
        {EDQUOT, true, ExistsMeaning::File, ERROR_DISK_FULL},
        {ENOTEMPTY, true, ExistsMeaning::File, ERROR_DIR_NOT_EMPTY},
        {EMFILE, true, ExistsMeaning::File, ERROR_TOO_MANY_OPEN_FILES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        EXPECT_EQ(ErrnoToWin32(c.err, c.parentExists, c.meaning), c.code);
    }
    r8test::TempImage image;
    EXPECT_EQ(ErrnoToWin32ForPath(ENOENT, image.Host("Flash Disk/none.txt")), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ErrnoToWin32ForPath(ENOENT, image.Host("Flash Disk/no/none.txt")), ERROR_PATH_NOT_FOUND);
}

TEST(ErrnoMap, OpenFailuresReachTheCallerAsMapped)
{
    r8test::TempImage image;
    EXPECT_EQ(CreateFile(u"\\Flash Disk\\none.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(CreateFile(u"\\Flash Disk\\no\\none.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

}  // namespace
