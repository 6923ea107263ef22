// The glyphs a start keeps in the image's layer state for the next one: each
// start is this test program run again as a child on one image, drawing the same
// texts; the parent compares what the starts drew and what they left.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Canvas.h"
#include "platform/gdi/FontFace.h"

extern char** environ;

namespace
{

namespace fs = std::filesystem;

constexpr const char* kChildVariable = "R8_GDI_KEPT_GLYPHS_PICTURE";

// One start: texts in faces, sizes, weights, an underline and a strike-out
// (Chinese from the Latin face's fallbacks among them), then the UI thread's
// idle, where the glyphs are kept; the picture and the fonts' metrics go to the
// parent.
TEST(KeptGlyphs, ChildStart)
{
    const char* picture = std::getenv(kChildVariable);
    if (!picture) GTEST_SKIP() << "a start of KeptGlyphs.StartsDrawTheSameFromKeptGlyphs";
    struct Text {
        LONG height;
        int weight;
        BYTE underline;
        BYTE strikeOut;
        const char16_t* face;
        const char16_t* text;
    } texts[] = {
        {22, FW_NORMAL, 0, 0, u"\u5B8B\u4F53", u"\u6D4B\u91CF\u5F3A\u5EA6 <10.0MPa"},
        {-16, FW_BOLD, 1, 0, u"\u9ED1\u4F53", u"\u4E0A\u79FB\u6CE2 T47.60"},
        {-13, FW_NORMAL, 0, 1, u"Arial", u"Wg,.;\u5F3A\u5EA6 0123"},
    };
    gditest::Canvas canvas(320, 100);
    std::ofstream metrics(std::string(picture) + ".metrics");
    int y = 2;
    for (const Text& t : texts) {
        CFont font;
        font.CreateFont(t.height, 0, 0, 0, t.weight, 0, t.underline, t.strikeOut, 0, 0, 0, 0, 0, t.face);
        canvas.dc.SelectObject(&font);
        canvas.dc.TextOut(3, y, t.text, static_cast<int>(std::char_traits<char16_t>::length(t.text)));
        TEXTMETRIC tm{};
        ASSERT_TRUE(canvas.dc.GetTextMetrics(&tm));
        metrics << tm.tmHeight << ' ' << tm.tmAscent << ' ' << tm.tmMaxCharWidth << ' ' << tm.tmAveCharWidth << '\n';
        y += 32;
        canvas.dc.SelectStockObject(SYSTEM_FONT);
    }
    platform::gdi::KeepDrawnGlyphs();
    ASSERT_TRUE(canvas.Image().save(QString::fromLocal8Bit(picture), "PNG"));
}

class KeptGlyphsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/r8-kept-glyphs-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    // A start on the image; its picture's bytes and its fonts' metrics.
    std::string Start()
    {
        const std::string picture = m_root + "/picture-" + std::to_string(++m_starts) + ".png";
        std::vector<std::string> env;
        for (char** e = environ; e && *e; ++e)
            if (std::string(*e).rfind("R8_DEVICE_ROOT=", 0) != 0) env.emplace_back(*e);
        env.push_back("R8_DEVICE_ROOT=" + m_root + "/image");
        env.push_back(std::string(kChildVariable) + "=" + picture);
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=KeptGlyphs.ChildStart";
        char* argv[] = {self.data(), filter.data(), nullptr};
        pid_t pid = -1;
        EXPECT_EQ(::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        int status = -1;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "start " << m_starts;
        return Read(picture) + Read(picture + ".metrics");
    }

    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    struct Kept {
        std::string bytes;
        ino_t inode = 0;
    };
    std::map<std::string, Kept> KeptFiles() const
    {
        std::map<std::string, Kept> files;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(m_root + "/image/.platform/glyphs", ec)) {
            struct stat st {
            };
            ::stat(entry.path().c_str(), &st);
            files[entry.path().filename().string()] = {Read(entry.path()), st.st_ino};
        }
        return files;
    }

    std::string m_root;
    int m_starts = 0;
};

// The first start keeps what it drew; the next draws the same pixels with the same
// metrics from it and leaves every kept file as it was (nothing was drawn again); a kept file that is
// not whole or not one this build would write is not used: that start draws the
// same pixels again and puts back the file the first start wrote.
TEST_F(KeptGlyphsTest, StartsDrawTheSameFromKeptGlyphs)
{
    const std::string first = Start();
    ASSERT_FALSE(first.empty());
    const auto kept = KeptFiles();
    ASSERT_GE(kept.size(), 3u) << "one file for each size, weight and face drawn with";

    EXPECT_EQ(Start(), first);
    const auto again = KeptFiles();
    ASSERT_EQ(again.size(), kept.size());
    for (const auto& [name, file] : again) {
        EXPECT_EQ(file.bytes, kept.at(name).bytes) << name;
        EXPECT_EQ(file.inode, kept.at(name).inode) << "written again: " << name;
    }

    using Damage = std::string (*)(const std::string&);
    const std::pair<const char*, Damage> damages[] = {
        {"cut short", [](const std::string& b) { return b.substr(0, b.size() / 2); }},
        {"a byte more", [](const std::string& b) { return b + '\0'; }},
        {"another build's identity",
         [](const std::string& b) {
             std::string d = b;
             d[12] = static_cast<char>(d[12] ^ 1);
             return d;
         }},
        {"a glyph count beyond the file",
         [](const std::string& b) {
             // The count follows the identity, which ends with the cell's line,
             // and the font's four metrics.
             std::string d = b;
             const std::size_t at = d.find("height ");
             const std::size_t count = d.find('\n', at) + 1 + 16;
             d[count + 3] = '\x7f';
             return d;
         }},
        {"a line thicker than any font's",
         [](const std::string& b) {
             std::string d = b;
             const std::size_t at = d.find("height ");
             const std::size_t thickness = d.find('\n', at) + 1 + 4;
             d[thickness + 3] = '\x7f';
             return d;
         }},
        {"empty", [](const std::string&) { return std::string(); }},
    };
    for (const auto& [what, damage] : damages) {
        for (const auto& [name, file] : kept) {
            std::ofstream out(m_root + "/image/.platform/glyphs/" + name, std::ios::binary | std::ios::trunc);
            out << damage(file.bytes);
        }
        EXPECT_EQ(Start(), first) << what;
        const auto rewritten = KeptFiles();
        ASSERT_EQ(rewritten.size(), kept.size()) << what;
        for (const auto& [name, file] : rewritten)
            EXPECT_EQ(file.bytes, kept.at(name).bytes) << what << ": " << name;
    }
}

} // namespace
