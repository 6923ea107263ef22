// Listings: CE wildcard rules, creation order, errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/files/FileApi.h"
#include "platform/files/FindFile.h"
#include "tests/support/TempImage.h"

using platform::files::MatchCeWildcard;

namespace
{

// Gathers names in the order the search returns them, or an empty list when FindFirstFile fails. A
// listing must end with FindNextFile reporting ERROR_NO_MORE_FILES, and the search handle is
// closed here.
std::vector<std::u16string> List(const char16_t* pattern)
{
    std::vector<std::u16string> names;
    WIN32_FIND_DATA fd{};
    HANDLE h = FindFirstFile(pattern, &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do
        names.emplace_back(fd.cFileName);
    while (FindNextFile(h, &fd));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return names;
}

TEST(Wildcard, CeRules)
{
    // Matching ignores case, also outside ASCII: "ΣΟ*" matches "σοφια". "*.*" matches a name
    // without a dot, "data.*" matches "data" but not "database", and "?" stands for exactly one
    // character.
    struct {
        const char16_t* pattern;
        const char16_t* name;
        bool match;
    } const cases[] = {
        {u"*.QSW", u"A.qsw", true}, {u"*.qsw", u"A.QSW", true}, {u"*.qsw", u"A.QSWX", false},
        {u"*.*", u"README", true},  {u"*.*", u"a.b.c", true},   {u"*", u"x", true},
        {u"SITE*", u"site2", true}, {u"SITE?", u"SITE", false}, {u"SITE?", u"SITE2", true},
        {u"a*b*c", u"aXbYc", true}, {u"a*b*c", u"aXbY", false}, {u"*.QCW", u"测区.qcw", true},
        {u"测*", u"测区", true},    {u"data.*", u"data", true}, {u"data.*", u"database", false},
        {u"ΣΟ*", u"σοφια", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.pattern) + u" " + c.name));
        EXPECT_EQ(MatchCeWildcard(c.pattern, c.name), c.match);
    }
}

TEST(Listing, CreationOrderThenNameNeverHostOrder)
{
    r8test::TempImage image;
    ASSERT_TRUE(CreateDirectory(u"\\Flash Disk\\R8Data", nullptr));
    // Made in quick succession, within one tick of the folder clock.
    for (const char16_t* name : {u"\\Flash Disk\\R8Data\\SITE2", u"\\Flash Disk\\R8Data\\SITE",
                                 u"\\Flash Disk\\R8Data\\B", u"\\Flash Disk\\R8Data\\A"})
        ASSERT_TRUE(CreateDirectory(name, nullptr));
    // The file is made after the four folders, so it lists after them.
    HANDLE h = CreateFile(u"\\Flash Disk\\R8Data\\0.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    CloseHandle(h);
    // Expected in creation order, which here is neither alphabetical nor its reverse.
    EXPECT_EQ(List(u"\\Flash Disk\\R8Data\\*.*"),
              (std::vector<std::u16string>{u"SITE2", u"SITE", u"B", u"A", u"0.txt"}));
    // A filtered listing keeps the same order.
    EXPECT_EQ(List(u"\\Flash Disk\\R8Data\\site*"), (std::vector<std::u16string>{u"SITE2", u"SITE"}));
    // A re-save keeps a file's place.
    h = CreateFile(u"\\Flash Disk\\R8Data\\0.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(h);
    // The re-saved file is still listed last.
    EXPECT_EQ(List(u"\\Flash Disk\\R8Data\\*").back(), u"0.txt");
}

TEST(Listing, EntriesAndErrors)
{
    r8test::TempImage image;
    r8test::WriteHostFile(image.Host("Flash Disk/Data/README"), "r");
    r8test::WriteHostFile(image.Host("Flash Disk/Data/A.QSW"), "12345");
    // A name with ':' cannot be a CE name, so the listing leaves it out.
    r8test::WriteHostFile(image.Host("Flash Disk/Data/bad:name"), "not reachable");
    std::filesystem::create_directories(image.Host("Flash Disk/Data/Sub"));

    auto all = List(u"\\Flash Disk\\Data\\*.*");
    // Sorted, since only the set of names is checked here.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::u16string>{u"A.QSW", u"README", u"Sub"}));
    EXPECT_EQ(List(u"\\flash disk\\data\\*.qsw"), (std::vector<std::u16string>{u"A.QSW"}));

    WIN32_FIND_DATA fd{};
    // Searching an exact name in another case reports the host spelling A.QSW and its 5 bytes.
    HANDLE h = FindFirstFile(u"\\Flash Disk\\Data\\a.qsw", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FindClose(h);
    EXPECT_EQ(std::u16string(fd.cFileName), u"A.QSW");
    EXPECT_EQ(fd.nFileSizeLow, 5u);
    EXPECT_EQ(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);

    // A root can itself be found and reports its own name.
    h = FindFirstFile(u"\\Storage Card", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FindClose(h);
    EXPECT_EQ(fd.dwFileAttributes, 0x110u);
    EXPECT_EQ(std::u16string(fd.cFileName), u"Storage Card");

    // The image's roots are listed under "\*".
    auto roots = List(u"\\*");
    std::sort(roots.begin(), roots.end());
    EXPECT_EQ(roots, (std::vector<std::u16string>{u"Flash Disk", u"Storage Card", u"Windows"}));

    // No match is ERROR_FILE_NOT_FOUND and a missing folder ERROR_PATH_NOT_FOUND; ".." and
    // wildcards in the folder part are ERROR_INVALID_NAME.
    struct {
        const char16_t* pattern;
        DWORD error;
    } const failures[] = {
        {u"\\Flash Disk\\Data\\*.qcw", ERROR_FILE_NOT_FOUND},
        {u"\\Flash Disk\\Missing\\*.*", ERROR_PATH_NOT_FOUND},
        {u"\\Flash Disk\\Data\\..\\*", ERROR_INVALID_NAME},
        {u"\\Flash Disk\\Da*\\*.*", ERROR_INVALID_NAME},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(f.pattern)));
        EXPECT_EQ(FindFirstFile(f.pattern, &fd), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), f.error);
    }
}

} // namespace
