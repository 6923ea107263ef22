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
#include "platform/files/FindFile.h"
#include "tests/support/MountedFolder.h"
#include "tests/support/TempImage.h"

using namespace platform::files;
namespace fs = std::filesystem;

namespace
{

// One row of a resolution table: the CE path to look up, and either the host path below the image
// it must land on or, when key is nullptr, the last-error code the failed lookup must leave.
struct MapCase {
    const char16_t* path;
    const char* key; // expected host path below the image; nullptr: must fail
    // Read only on rows whose key is nullptr; success rows carry 0.
    DWORD error;
};

// Each test gets a fresh image whose host names differ from the spellings the tests use in case,
// script or width, so a lookup can only find them by folding.
class Mapping : public ::testing::Test
{
protected:
    void SetUp() override
    {
        r8test::WriteHostFile(image.Host("Flash Disk/StrBugLog.txt"), "log");
        r8test::WriteHostFile(image.Host("Flash Disk/Data/China.cve"), "cve");
        r8test::WriteHostFile(image.Host("Flash Disk/Data/ΣΟΦΙΑ.txt"), "sigma");
        // The first letter is the fullwidth capital A, so the fullwidth small letter used in the
        // table must fold onto it.
        r8test::WriteHostFile(image.Host("Flash Disk/Data/Ａbc.txt"), "wide");
        r8test::WriteHostFile(image.Host("Windows/hanzi.txt"), "hz");
        r8test::WriteHostFile(image.Host("Storage Card/R8Data/a.dat"), "card");
        r8test::WriteHostFile(image.Host("硬盘/u.txt"), "usb");
    }
    // Constructed before SetUp runs, so SetUp can already write into it.
    r8test::TempImage image;
};

TEST_F(Mapping, ResolvesCaseSeparatorsAndRelativePaths)
{
    // Success rows cover mixed case, either slash, doubled separators, a missing leading separator
    // and a trailing one. Dot segments, reserved characters, a control character and a lone
    // surrogate give ERROR_INVALID_NAME, so ".." is refused rather than collapsed. A missing
    // parent, a file used as a folder, an unknown root, the hidden .platform folder and the empty
    // path give ERROR_PATH_NOT_FOUND.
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
        // Names the failing row's path in any failure message.
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.path)));
        CeLocation loc;
        // Cleared so a code left by an earlier row cannot satisfy the check on a failing row.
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

// Folding maps one character to one character, so the sharp s never matches "SS": STRASSE still
// resolves, because its folder exists, but to a leaf that is not there.
TEST_F(Mapping, SimpleFoldingDoesNotExpandSharpS)
{
    r8test::WriteHostFile(image.Host("Flash Disk/Straße.txt"), "x");
    CeLocation loc;
    // A missing leaf under an existing folder still resolves; loc.exists is what tells whether the
    // leaf was found.
    ASSERT_TRUE(ResolveCePath(u"\\Flash Disk\\STRASSE.txt", loc));
    EXPECT_FALSE(loc.exists);
    ASSERT_TRUE(ResolveCePath(u"\\Flash Disk\\straße.TXT", loc));
    EXPECT_TRUE(loc.exists);
}

// A name that equals an existing one under folding is refused: ERROR_ALREADY_EXISTS for a folder,
// ERROR_FILE_EXISTS for a CREATE_NEW file. A new name reaches the host exactly as spelled.
TEST_F(Mapping, NewNamesKeepTheirCaseAndCaseTwinsAreRefused)
{
    ASSERT_TRUE(CreateDirectory(u"\\Flash Disk\\abc", nullptr));
    EXPECT_FALSE(CreateDirectory(u"\\Flash Disk\\Abc", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // CHINA.cve folds onto the existing China.cve, so CREATE_NEW fails instead of making a twin.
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

// When the host holds two names that fold alike, the lower in byte order wins: 'T' is 0x54 and 't'
// is 0x74, so both spellings resolve to TWIN.txt.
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

// Links are followed only when their target lies inside the image's roots. A link leading out of
// the image, one into the hidden .platform folder and a dangling one are each refused with
// ERROR_ACCESS_DENIED, and CREATE_ALWAYS cannot create anything through them.
TEST_F(Mapping, LinksAreFollowedOnlyInsideTheRoots)
{
    std::string outside = image.Root() + "-outside";
    fs::create_directories(outside);
    r8test::WriteHostFile(outside + "/secret.txt", "s");
    fs::create_directory_symlink(outside, image.Host("Flash Disk/out"));
    fs::create_symlink(image.Root() + "/.platform", image.Host("Flash Disk/state"));
    fs::create_directory_symlink(image.Host("Storage Card/R8Data"), image.Host("Flash Disk/card"));
    // Creating through this link would make Flash Disk/none; the check after the loop proves that
    // did not happen.
    fs::create_symlink(image.Host("Flash Disk/none"), image.Host("Flash Disk/dangling"));

    CeLocation loc;
    // A link from one root into another is followed, and the key names the target, not the link.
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
    // Made beside the image root rather than inside it, so the test removes it itself.
    fs::remove_all(outside);
}

// The image is made without a card folder. Creating below the absent root fails with
// ERROR_PATH_NOT_FOUND, creating the root itself with ERROR_ACCESS_DENIED, and no host folder
// appears.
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
    // New entries directly under "\" are refused as access denied, not as a missing path.
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(CreateDirectory(u"\\NewRoot", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// Every root, however it is spelled (case, trailing separator), reports its attribute word and
// refuses removal with ERROR_ACCESS_DENIED. The two medium roots report 0x110 and the others the
// bare directory bit 0x10.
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

// The card and the USB disk as the image names them: a root whose folder is a
// mount point counts only while a file system is mounted there; otherwise (the
// simulator, the desktop) while its folder exists.
struct MediumRoot {
    // The id passed to RootPresent.
    int root;
    // Host folder name below the image root.
    const char* folder;
    // The CE path of the root, with its leading backslash.
    const char16_t* ce;
    // Key in the bench "storage" section that marks the folder as a mount point.
    const char* setting;
};

const MediumRoot kMediumRoots[] = {
    {kStorageCard, "Storage Card", u"\\Storage Card", "card_mount_point"},
    {kUsbDisk, "\xE7\xA1\xAC\xE7\x9B\x98", u"\\硬盘", "usb_disk_mount_point"},
};

std::u16string Under(const MediumRoot& r, const char16_t* rest)
{
    return std::u16string(r.ce) + rest;
}

// Walks the entries of "\" and reports whether name is among them; a failed enumeration counts as
// not listed. Once found is true the comparison is skipped, but the walk still runs to the end
// before FindClose.
bool ListedAtTop(std::u16string_view name)
{
    WIN32_FIND_DATA data{};
    HANDLE find = FindFirstFile(u"\\*", &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool found = false;
    do
        found = found || name == data.cFileName;
    while (FindNextFile(find, &data));
    FindClose(find);
    return found;
}

// "" when the file cannot be opened.
std::string ReadCe(const std::u16string& path)
{
    // Reads at most 64 bytes, which is enough for the short contents these tests write. The result
    // of ReadFile is not checked, so a failed read returns "" through read staying 0.
    HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    char buffer[64];
    DWORD read = 0;
    ReadFile(file, buffer, sizeof buffer, &read, nullptr);
    CloseHandle(file);
    return std::string(buffer, read);
}

bool WriteCe(const std::u16string& path, const std::string& bytes)
{
    HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    // True only when the open succeeded, WriteFile reported success and every byte went out.
    return ok && written == bytes.size();
}

// What a program meets on the root: whether it is there, and whether a folder
// and a file can be made on it.
void ExpectRoot(const MediumRoot& r, bool present)
{
    // Drops the leading backslash to get the name as it is listed under "\".
    const std::u16string name = std::u16string(r.ce).substr(1);
    EXPECT_EQ(RootPresent(r.root), present);
    EXPECT_EQ(GetFileAttributes(r.ce), present ? DWORD{0x110} : INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(ListedAtTop(name), present);
    ULARGE_INTEGER available{};
    EXPECT_EQ(GetDiskFreeSpaceEx(r.ce, &available, nullptr, nullptr), present ? TRUE : FALSE);
    // On a present root, R8Data is created here; a.dat below it depends on that folder.
    EXPECT_EQ(CreateDirectory(Under(r, u"\\R8Data").c_str(), nullptr), present ? TRUE : FALSE);
    if (!present) {
        EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    }
    EXPECT_EQ(WriteCe(Under(r, u"\\R8Data\\a.dat"), "data"), present);
    EXPECT_EQ(ReadCe(Under(r, u"\\R8Data\\a.dat")), present ? "data" : "");
}

// Without any mount, a folder counts as the root when the setting is unset or "0", but not when it
// is "1". A missing folder never counts.
TEST(MediumRoots, AFolderCountsByTheImagesRuleWithoutAMount)
{
    struct {
        const char* name;
        const char* setting; // nullptr: not set
        bool folder;
        bool present;
    } const cases[] = {
        {"simulator, folder there", nullptr, true, true},     {"simulator, no folder", nullptr, false, false},
        {"not a mount point, folder there", "0", true, true}, {"mount point, bare folder", "1", true, false},
        {"mount point, no folder", "1", false, false},
    };
    for (const MediumRoot& r : kMediumRoots)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(r.folder) + ": " + c.name);
            // A fresh image for each row, so no folder or setting carries over from the row
            // before.
            r8test::TempImage image(false);
            if (c.setting) image.SetBench("storage", r.setting, c.setting);
            if (c.folder) fs::create_directory(image.Host(r.folder));
            ExpectRoot(r, c.present);
            // Nothing is written under a bare mount point.
            if (c.folder && !c.present) {
                // ExpectRoot tried to create R8Data and a.dat; an empty folder proves neither
                // reached the bare mount point.
                EXPECT_TRUE(fs::is_empty(image.Host(r.folder)));
            }
        }
}

// With the setting at "1", the root counts only while something is mounted on its folder. Both a
// tmpfs and a bind mount of another folder of the same file system are tried.
TEST(MediumRoots, AMountPointCountsWhileAFileSystemIsMountedThere)
{
    for (const MediumRoot& r : kMediumRoots)
        for (const auto kind : {r8test::MountedFolder::Kind::Tmpfs, r8test::MountedFolder::Kind::Bind}) {
            const bool bind = kind == r8test::MountedFolder::Kind::Bind;
            SCOPED_TRACE(std::string(r.folder) + (bind ? ": a folder of the same file system bound" : ": tmpfs"));
            r8test::TempImage image(false);
            image.SetBench("storage", r.setting, "1");
            const std::string folder = image.Host(r.folder);
            fs::create_directory(folder);
            // A file left under the bare folder (by an earlier version) and the
            // medium's own of the same name.
            r8test::WriteHostFile(folder + "/R8Data/b.dat", "under");
            // The folder bound onto the root's folder when the kind is Bind.
            const std::string medium = image.Host(".platform/medium");
            fs::create_directory(medium);
            r8test::MountedFolder mounted(folder, kind, medium);
            // GTEST_SKIP returns from the test body, so the remaining roots and kinds are skipped
            // as well.
            if (!mounted.Mounted()) GTEST_SKIP() << mounted.Why();

            ExpectRoot(r, true);
            // Written through the mount, so it lands on the mounted file system and hides the
            // "under" copy rather than replacing it.
            r8test::WriteHostFile(folder + "/R8Data/b.dat", "medium");
            EXPECT_EQ(ReadCe(Under(r, u"\\R8Data\\b.dat")), "medium");
            // Taken out: the bare folder is no medium, whatever it holds, also
            // for paths the layer walked while it was in.
            mounted.Unmount();
            EXPECT_FALSE(RootPresent(r.root));
            EXPECT_EQ(ReadCe(Under(r, u"\\R8Data\\b.dat")), "");
            EXPECT_EQ(ReadCe(Under(r, u"\\R8Data\\a.dat")), "");
            EXPECT_FALSE(WriteCe(Under(r, u"\\R8Data\\c.dat"), "late"));
            EXPECT_EQ(r8test::ReadHostFile(folder + "/R8Data/b.dat"), "under");
            EXPECT_FALSE(fs::exists(folder + "/R8Data/a.dat"));
            EXPECT_FALSE(fs::exists(folder + "/R8Data/c.dat"));
        }
}

// The folder is normalised (separators, a missing leading backslash) and the name must be exactly
// one component. It may not be empty, "." or "..", hold a separator, a reserved character or a
// tab, or start or end with a space (U+3000 included) or end with a dot. A ".." inside the folder
// gives ERROR_INVALID_NAME; an unknown root or an empty folder gives ERROR_PATH_NOT_FOUND.
TEST(JoinCePath, AcceptsANameOnlyAsOneComponent)
{
    r8test::TempImage image;
    struct {
        const char16_t* folder;
        const char16_t* name;
        const char16_t* result; // nullptr: refused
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
        // A sentinel, so a refused join can be shown to leave the output as it was.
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

// ENOENT splits on whether the parent exists (file versus path not found), and EEXIST on whether a
// file or a folder was meant. EACCES, EPERM and EROFS all become access denied; ENOSPC and EDQUOT
// both become disk full.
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
    // The path form works out parent existence from the host: Flash Disk exists, so the missing
    // file is ERROR_FILE_NOT_FOUND, while the missing folder "no" makes it ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(ErrnoToWin32ForPath(ENOENT, image.Host("Flash Disk/none.txt")), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ErrnoToWin32ForPath(ENOENT, image.Host("Flash Disk/no/none.txt")), ERROR_PATH_NOT_FOUND);
}

// The same split between file and path not found reaches a caller of CreateFile through
// GetLastError.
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

} // namespace
