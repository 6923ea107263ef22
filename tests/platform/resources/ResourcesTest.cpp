/*
 * Tests the resource lookup layer against files in the source tree. Embedded blobs must read back
 * byte for byte through FindResource, LoadResource, LockResource and SizeofResource, with type
 * names matched without case. The program's image must be told from heap, stack and other
 * libraries exactly as dladdr reports. Missing resources must set the right last error, and
 * program strings and dialog templates must load.
 */
#include "platform/resources/Resources.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/base/LastError.h"
#include "platform/resources/ResourceModule.h"

namespace
{

// Reads a file relative to R8_SOURCE_DIR, or to the current directory when that is unset. A file
// that cannot be opened yields an empty string, which the first test's ASSERT_FALSE catches.
std::string SourceFile(const std::string& relative)
{
    const char* root = std::getenv("R8_SOURCE_DIR");
    std::ifstream in(std::string(root ? root : ".") + "/" + relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Returns the raw bytes, sized by SizeofResource rather than by a terminator, so embedded zero
// bytes survive. "<missing>" makes a failed lookup visible in the comparison.
std::string Bytes(HMODULE module, LPCTSTR type, UINT id)
{
    HRSRC r = FindResource(module, MAKEINTRESOURCE(id), type);
    if (!r) return "<missing>";
    const char* p = static_cast<const char*>(LockResource(LoadResource(module, r)));
    return std::string(p, SizeofResource(module, r));
}

} // namespace

TEST(Resources, EmbeddedBlobsComeBackByteForByte)
{
    std::string lang = SourceFile("resources/restest/lang-zh.txt");
    ASSERT_FALSE(lang.empty());
    EXPECT_EQ(Bytes(nullptr, u"USER_DATA", 130), lang);
    EXPECT_EQ(Bytes(nullptr, u"user_Data", 130), lang) << "type names compare without case";
    // The bytes are not normalised: CRLF line endings stay, and no UTF-8 byte order mark is added.
    EXPECT_NE(lang.find("\r\n"), std::string::npos);
    EXPECT_NE(lang.substr(0, 3), "\xEF\xBB\xBF");
    // Both AfxGetResourceHandle() and a null module must reach the program's resources here.
    EXPECT_EQ(Bytes(AfxGetResourceHandle(), u"BIN", 141), SourceFile("resources/restest/blob.bin"));
    EXPECT_EQ(Bytes(nullptr, u"BIN", 141).size(), 1027u);
}

// A resource embedded in the program is used where the program holds it (not
// copied); the layer tells the program's image from the heap and from the
// libraries as the loader does.
TEST(Resources, TheProgramsImageIsWhereTheLoaderSaysItIs)
{
    namespace res = platform::res;
    const std::string_view* blob = res::FindData(res::ProgramModule(), u"BIN", 141);
    ASSERT_NE(blob, nullptr);
    auto heap = std::make_unique<char[]>(64);
    int onStack = 0;
    const struct {
        const char* what;
        const void* address;
    } cases[] = {
        {"an embedded resource", blob->data()},
        {"the end of the embedded resource", blob->data() + blob->size() - 1},
        {"a function of the program", reinterpret_cast<const void*>(&SourceFile)},
        {"the heap", heap.get()},
        {"the stack", &onStack},
        {"a function of the C library", reinterpret_cast<const void*>(&std::getenv)},
        {"a function of the test library", reinterpret_cast<const void*>(&testing::UnitTest::GetInstance)},
    };
    for (const auto& c : cases) {
        Dl_info info{};
        // The expected answer comes from dladdr: an address is in the program when the base of its
        // containing object equals ProgramModule().
        const bool inProgram = dladdr(c.address, &info) && info.dli_fbase == static_cast<void*>(res::ProgramModule());
        EXPECT_EQ(res::InProgramImage(c.address), inProgram) << c.what;
        // ModuleOf is compared only for addresses inside a loaded object. Heap and stack addresses
        // have no meaningful dli_fbase.
        if (c.address != &onStack && c.address != heap.get()) {
            EXPECT_EQ(res::ModuleOf(c.address), static_cast<HINSTANCE>(info.dli_fbase)) << c.what;
        }
    }
    EXPECT_TRUE(res::InProgramImage(blob->data()));
    EXPECT_FALSE(res::InProgramImage(heap.get()));
    EXPECT_FALSE(res::InProgramImage(nullptr));
}

TEST(Resources, MissingResourcesGiveNull)
{
    struct Case {
        LPCTSTR type;
        UINT id;
        DWORD error;
    } cases[] = {
        {u"BIN", 142, ERROR_RESOURCE_NAME_NOT_FOUND},
        {u"USER_DATA", 141, ERROR_RESOURCE_NAME_NOT_FOUND},
        {RT_BITMAP, 141, ERROR_RESOURCE_NAME_NOT_FOUND},
        {MAKEINTRESOURCE(99), 141, ERROR_RESOURCE_TYPE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        // Clearing the last error first ensures the code read afterwards was set by this
        // FindResource call. A known type with an absent id must give NAME_NOT_FOUND, and an
        // unknown type must give TYPE_NOT_FOUND.
        SetLastError(0);
        EXPECT_EQ(FindResource(nullptr, MAKEINTRESOURCE(c.id), c.type), nullptr) << c.id;
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST(Resources, StringsAndTemplatesOfTheProgram)
{
    TCHAR buf[8];
    // With an 8-slot buffer LoadString returns 7. The count excludes the terminator, and the whole
    // 7-character string fits.
    EXPECT_EQ(LoadString(nullptr, 57, buf, 8), 7);
    EXPECT_EQ(std::u16string(buf), u"读取 \"x\"\n");
    const auto* t = platform::res::FindDialogTemplate(platform::res::ProgramModule(), 110);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->items.size(), 5u);
    // Template items keep the script's control order; they are not sorted by id.
    const WORD order[] = {1097, 1, 2, 1152, 3};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(t->items[i].id, order[i]);
}
