#include "framework/LangText.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/FileHelpers.h"
#include "framework/IniFile.h"
#include "framework/LangFormat.h"
#include "platform/base/DeviceImage.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/File.h"
#include "platform/files/FileApi.h"
#include "platform/resources/Resources.h"
#include "platform/text/Codepage.h"
#include "tests/support/ShareTableInTheWay.h"
#include "tests/support/TempImage.h"

namespace
{

std::string BuiltIn(UINT id)
{
    HMODULE module = AfxGetResourceHandle();
    HRSRC found = FindResource(module, MAKEINTRESOURCE(id), u"USER_DATA");
    if (!found) return std::string();
    const char* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
    return std::string(data, SizeofResource(module, found));
}

// section -> key lines in order, from a table's bytes.
std::map<std::u16string, std::vector<std::pair<std::u16string, std::u16string>>> Sections(const std::string& bytes)
{
    std::map<std::u16string, std::vector<std::pair<std::u16string, std::u16string>>> out;
    std::u16string text = platform::text::GbkToWide(bytes);
    std::u16string section;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(u"\r\n", pos);
        std::u16string line = text.substr(pos, end - pos);
        pos = end + 2;
        if (line.empty()) continue;
        if (line[0] == u'[') {
            section = line.substr(1, line.find(u']') - 1);
            continue;
        }
        std::size_t eq = line.find(u'=');
        out[section].emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return out;
}

std::map<std::u16string, std::u16string> FirstValues(const std::vector<std::pair<std::u16string, std::u16string>>& v)
{
    std::map<std::u16string, std::u16string> m;
    for (auto& [k, val] : v)
        m.emplace(k, val);
    return m;
}

TEST(LangTables, StrengthTablesHaveTheirKeysAndForm)
{
    const std::string zh = BuiltIn(IDR_LANG_CHINESE);
    const std::string en = BuiltIn(IDR_LANG_ENGLISH);
    ASSERT_FALSE(zh.empty());
    ASSERT_FALSE(en.empty());
    for (const std::string* t : {&zh, &en}) {
        // GBK without loss, CR LF everywhere, a final CR LF, no byte-order mark.
        bool lossy = false;
        EXPECT_EQ(platform::text::WideToGbk(platform::text::GbkToWide(*t), &lossy), *t);
        EXPECT_FALSE(lossy);
        EXPECT_EQ(t->substr(t->size() - 2), "\r\n");
        for (std::size_t i = 0; i < t->size(); ++i)
            if ((*t)[i] == '\n') {
                ASSERT_TRUE(i > 0 && (*t)[i - 1] == '\r');
            }
        EXPECT_EQ(t->rfind("[String_CE]\r\n", 0), 0u);
        EXPECT_LT(t->find("[String_CE]"), t->find("[MSG_CE]"));
    }
    auto zs = Sections(zh), es = Sections(en);
    EXPECT_EQ(zs[u"String_CE"].size(), 70u);
    EXPECT_EQ(es[u"String_CE"].size(), 70u);
    EXPECT_EQ(zs[u"MSG_CE"].size(), 141u);
    EXPECT_EQ(es[u"MSG_CE"].size(), 159u);

    auto zhStrings = FirstValues(zs[u"String_CE"]), enStrings = FirstValues(es[u"String_CE"]);
    EXPECT_EQ(zhStrings.size(), 69u); // IDD135_1026 stands twice
    EXPECT_EQ(zhStrings.count(u"IDD134_1024"), 0u);
    EXPECT_EQ(enStrings.count(u"IDD134_1024"), 1u);

    // The message keys of the Chinese table, and the English additions.
    std::set<int> zhKeys;
    auto range = [&](int a, int b) {
        for (int i = a; i <= b; ++i)
            zhKeys.insert(i);
    };
    range(1, 24), range(30, 37), range(40, 40), range(43, 45), range(48, 54), range(70, 70), range(72, 82);
    range(87, 87), range(100, 119), range(120, 120), range(122, 122), range(124, 125);
    range(132, 133), range(140, 144), range(152, 159), range(200, 202), range(253, 295);
    std::set<int> enKeys = zhKeys;
    for (int i = 160; i <= 176; ++i)
        enKeys.insert(i);
    enKeys.insert(252);
    auto keysOf = [](const std::vector<std::pair<std::u16string, std::u16string>>& v) {
        std::set<int> s;
        for (auto& [k, val] : v)
            s.insert(std::stoi(CString(k.substr(4)).ToAnsi()));
        return s;
    };
    EXPECT_EQ(keysOf(zs[u"MSG_CE"]), zhKeys);
    EXPECT_EQ(keysOf(es[u"MSG_CE"]), enKeys);

    auto zhMsg = FirstValues(zs[u"MSG_CE"]), enMsg = FirstValues(es[u"MSG_CE"]);
    for (auto* m : {&zhMsg, &enMsg}) {
        EXPECT_EQ((*m)[u"MSG_3"], u" ");
        EXPECT_EQ((*m)[u"MSG_5"], u" ");
        for (auto k : {u"MSG_11", u"MSG_23", u"MSG_81", u"MSG_82", u"MSG_105"})
            EXPECT_EQ((*m)[k], u"") << CString(k).ToAnsi();
        EXPECT_FALSE((*m)[u"MSG_253"].empty());
    }
    // Both languages take the same placeholders, all of them from the allowed set.
    for (auto& [key, zhText] : zhMsg) {
        std::vector<std::u16string> a, b;
        EXPECT_TRUE(framework::lang::ParseConversions(zhText, a)) << CString(key).ToAnsi();
        EXPECT_TRUE(framework::lang::ParseConversions(enMsg[key], b)) << CString(key).ToAnsi();
        EXPECT_EQ(a, b) << CString(key).ToAnsi();
    }
}

TEST(LangTables, QuotedTextsStandAsQuoted)
{
    struct Row {
        const char16_t* key;
        const char16_t* zh;
        const char16_t* en;
    };
    const Row rows[] = {
        {u"MSG_253", u"网络连接失败，请检测网络状态。", u"Network connection failed, please check the network status."},
        {u"MSG_133", u"抱歉！%s错误，请重启仪器！错误代码：%d#换行符#",
         u"Sorry! %s error,please reboot the detector!Error code:%d#换行符#"},
        {u"MSG_49", u"复测起点:%03d - %02d", u"Retest from: %03d-%02d"},
        {u"MSG_140", u" 是否确定退出程序？", u" Sure to exit?"},
        {u"MSG_144", u"新零声时：%0.2fμs", u"Initial time: %0.2fμs"},
        {u"MSG_72", u"测点#换行符#序号", u"No.#换行符#"},
        {u"MSG_155", u"文件格式非机内数据格式,#换行符#或文件已被破坏！",
         u"The file format is uncorrect,or the file has been corrupted!"},
        {u"MSG_9", u"左移波形", u"Wave ←"},
        {u"MSG_45", nullptr, u"The digital must be between 1 and 5000, please input again!"},
        {u"MSG_277", u"上传文件总数:%d个，已完成文件%d个  %d%%", nullptr},
        {u"IDD144_1011", u"推　定 　值:", u"Presume:"},
        {u"IDD110_Title", u"提示信息", u"Message"},
        {u"IDD146_1021", u"正在保存数据...", u"Saving..."},
    };
    auto zs = Sections(BuiltIn(IDR_LANG_CHINESE)), es = Sections(BuiltIn(IDR_LANG_ENGLISH));
    auto zh = FirstValues(zs[u"MSG_CE"]), en = FirstValues(es[u"MSG_CE"]);
    for (auto& kv : zs[u"String_CE"])
        zh.emplace(kv);
    for (auto& kv : es[u"String_CE"])
        en.emplace(kv);
    for (const auto& r : rows) {
        if (r.zh) {
            EXPECT_EQ(zh[r.key], std::u16string(r.zh)) << CString(r.key).ToAnsi();
        }
        if (r.en) {
            EXPECT_EQ(en[r.key], std::u16string(r.en)) << CString(r.key).ToAnsi();
        }
    }
    // The contact line of MSG_132 comes after a line break and names no number.
    for (auto* m : {&zh, &en}) {
        const std::u16string& t = (*m)[u"MSG_132"];
        EXPECT_LT(t.find(u"%s"), t.find(u"%d"));
        EXPECT_NE(t.find(u"#换行符#"), std::u16string::npos);
        EXPECT_EQ(t.find_first_of(u"0123456789"), std::u16string::npos);
    }
}

const TCHAR* kFolder = u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\";

void WriteGbk(const r8test::TempImage& image, const std::string& relative, const char16_t* text)
{
    r8test::WriteHostFile(image.Host(relative), platform::text::WideToGbk(text));
}

TEST(LangText, WriteLanguageFiles_WritesMissingAndRestoresEmptyMsg253)
{
    r8test::TempImage image;
    r8test::WriteHostFile(image.Host("Flash Disk/V8Uzoz/R8X00Strength/keep"), "");
    WriteLanguageFiles(kFolder, TRUE);
    const std::string zhFile = image.Host("Flash Disk/V8Uzoz/R8X00Strength/lang_Ch.ini");
    const std::string enFile = image.Host("Flash Disk/V8Uzoz/R8X00Strength/lang_Eng.ini");
    EXPECT_EQ(r8test::ReadHostFile(zhFile), BuiltIn(IDR_LANG_CHINESE));
    EXPECT_EQ(r8test::ReadHostFile(enFile), BuiltIn(IDR_LANG_ENGLISH));

    // An edited file stays while its MSG_253 has text.
    const char16_t* edited = u"[MSG_CE]\r\nMSG_253=改过\r\n";
    WriteGbk(image, "Flash Disk/V8Uzoz/R8X00Strength/lang_Ch.ini", edited);
    WriteLanguageFiles(kFolder, TRUE);
    EXPECT_EQ(r8test::ReadHostFile(zhFile), platform::text::WideToGbk(edited));

    // Emptied: the strength program restores it, the other programs keep it.
    WriteGbk(image, "Flash Disk/V8Uzoz/R8X00Strength/lang_Ch.ini", u"[MSG_CE]\r\nMSG_253=\r\n");
    WriteLanguageFiles(kFolder, FALSE);
    EXPECT_EQ(r8test::ReadHostFile(zhFile), "[MSG_CE]\r\nMSG_253=\r\n");
    WriteLanguageFiles(kFolder, TRUE);
    EXPECT_EQ(r8test::ReadHostFile(zhFile), BuiltIn(IDR_LANG_CHINESE));
}

TEST(LangText, ExtractResourceFile_ReportsFailure)
{
    r8test::TempImage image;
    EXPECT_FALSE(ExtractResourceFile(999, u"\\Flash Disk\\x.ini"));
    EXPECT_FALSE(ExtractResourceFile(IDR_LANG_CHINESE, u"\\Flash Disk\\no such folder\\x.ini"));
    EXPECT_TRUE(ExtractResourceFile(IDR_LANG_CHINESE, u"\\Flash Disk\\x.ini"));
}

TEST(LangText, Lookups)
{
    r8test::TempImage image;
    WriteGbk(image, "Flash Disk/l.ini",
             u"[String_CE]\r\nIDD139_Title=复测#换行符#提示\r\nIDD139_1081=两行#换行符#文字#换行符#三\r\n\r\n"
             u"[MSG_CE]\r\nMSG_1=甲#换行符#乙\r\nMSG_3= \r\nMSG_11=\r\nMSG_7=first\r\nMSG_7=second\r\n\r\n"
             u"[MSG]\r\nMSG_9=hidden\r\n");
    const TCHAR* file = u"\\Flash Disk\\l.ini";
    struct Case {
        int number;
        const char16_t* expected;
    };
    const Case cases[] = {{1, u"甲\n乙"}, {3, u" "}, {11, u""}, {7, u"first"}, {9, u""}, {2, u""}};
    for (const auto& c : cases)
        EXPECT_EQ(LoadLangMessage(c.number, file), c.expected) << c.number;
    // A file that is not there gives the program's own texts (of the Chinese
    // table, for a name that is not the English file's); no path gives none.
    EXPECT_EQ(LoadLangMessage(34, u"\\Flash Disk\\missing.ini"), CLangTextTable(BuiltIn(IDR_LANG_CHINESE)).Message(34));
    EXPECT_EQ(LoadLangMessage(1, u""), u"");
    EXPECT_EQ(LoadLangMessage(1, nullptr), u"");
    EXPECT_EQ(LoadLangTitle(139, file), u"复测#换行符#提示");
    EXPECT_EQ(LoadLangControlText(139, 1081, file), u"两行\n文字\n三");
    EXPECT_EQ(LoadLangControlText(139, 1, file), u"");
}

// A language file that is there but cannot be read (no file opens while the
// layer's share table is not a file) gives the program's own texts of its
// language, so that no box, button or heading is left blank; so does one that
// is not there. Once it can be read again, its own texts are back.
TEST(LangText, AFileThatCannotBeReadGivesTheProgramsOwnTexts)
{
    r8test::TempImage image;
    const struct {
        const char* relative;
        const TCHAR* file;
        UINT id;
    } files[] = {{"Flash Disk/Prog/lang_Ch.ini", u"\\Flash Disk\\Prog\\lang_Ch.ini", IDR_LANG_CHINESE},
                 {"Flash Disk/Prog/lang_Eng.ini", u"\\Flash Disk\\Prog\\lang_Eng.ini", IDR_LANG_ENGLISH}};
    for (const auto& f : files)
        WriteGbk(image, f.relative, u"[String_CE]\r\nIDD139_Title=edited\r\n\r\n[MSG_CE]\r\nMSG_34=edited\r\n");
    const std::string table = image.Host(".platform/locks/share.table");
    auto placeTable = [&](bool pipe) {
        std::filesystem::create_directories(std::filesystem::path(table).parent_path());
        std::filesystem::remove(table);
        if (pipe) {
            ASSERT_EQ(::mkfifo(table.c_str(), 0600), 0);
        }
        // As a program that starts with it so: the table is looked up anew.
        platform::SetDeviceRoot(platform::DeviceRoot());
    };

    placeTable(true);
    for (const auto& f : files) {
        SCOPED_TRACE(f.relative);
        const CLangTextTable own(BuiltIn(f.id));
        ASSERT_FALSE(own.Message(34).IsEmpty());
        for (int n : {34, 35, 87, 153})
            EXPECT_EQ(LoadLangMessage(n, f.file), own.Message(n)) << n;
        EXPECT_EQ(LoadBuiltInLangMessage(153, f.file), own.Message(153));
        EXPECT_EQ(LoadLangTitle(139, f.file), own.Title(139));
        EXPECT_EQ(LoadLangControlText(139, 1081, f.file), own.ControlText(139, 1081));
    }
    EXPECT_EQ(LoadLangMessage(34, u"\\Flash Disk\\Gone\\lang_Ch.ini"),
              CLangTextTable(BuiltIn(IDR_LANG_CHINESE)).Message(34))
        << "not there";

    placeTable(false);
    for (const auto& f : files) {
        EXPECT_EQ(LoadLangMessage(34, f.file), u"edited") << f.relative;
        EXPECT_EQ(LoadLangMessage(87, f.file), u"") << f.relative;
        EXPECT_EQ(LoadLangTitle(139, f.file), u"edited") << f.relative;
    }
}

// Start-up that finds a language file missing and cannot write it (the layer's
// share table already in the way at the program's first start) leaves the file
// missing for the run: its texts come from the program's own table of its
// language, a key that table lacks gives "" as ever. So does a file start-up
// did not try, or wrote and that was removed; one that is there gives its own.
TEST(LangText, AFileStartUpCouldNotWriteGivesTheProgramsOwnTexts)
{
    namespace fs = std::filesystem;
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "the share table a pipe" : "the share table a folder");
        r8test::TempImage image;
        fs::create_directories(image.Host("Flash Disk/V8Uzoz/R8X00Strength"));
        const std::string table = image.Host(".platform/locks/share.table");
        ASSERT_TRUE(r8test::PutShareTableInTheWay(table, pipe));
        // As a program that starts with it so: the table is looked up anew.
        platform::SetDeviceRoot(platform::DeviceRoot());

        WriteLanguageFiles(kFolder, TRUE);
        const struct {
            const char* relative;
            const TCHAR* file;
            UINT id;
        } files[] = {{"Flash Disk/V8Uzoz/R8X00Strength/lang_Ch.ini",
                      u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\lang_Ch.ini", IDR_LANG_CHINESE},
                     {"Flash Disk/V8Uzoz/R8X00Strength/lang_Eng.ini",
                      u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\lang_Eng.ini", IDR_LANG_ENGLISH}};
        auto ownTexts = [&] {
            for (const auto& f : files) {
                SCOPED_TRACE(f.relative);
                ASSERT_FALSE(fs::exists(image.Host(f.relative)));
                const CLangTextTable own(BuiltIn(f.id));
                for (int n : {34, 87, 140, 153, 160, 253})
                    EXPECT_EQ(LoadLangMessage(n, f.file), own.Message(n)) << n;
                EXPECT_FALSE(LoadLangMessage(253, f.file).IsEmpty());
                EXPECT_EQ(LoadLangMessage(72, f.file), own.Message(72)) << "its line break";
                EXPECT_EQ(LoadLangTitle(139, f.file), own.Title(139));
                EXPECT_EQ(LoadLangControlText(102, 1000, f.file), own.ControlText(102, 1000));
                EXPECT_FALSE(LoadLangControlText(102, 1000, f.file).IsEmpty());
                // What the own table lacks stays "".
                EXPECT_EQ(LoadLangMessage(999, f.file), u"");
            }
            EXPECT_EQ(LoadLangMessage(160, files[0].file), u"") << "an English-only message";
            EXPECT_FALSE(LoadLangMessage(160, files[1].file).IsEmpty()) << "an English-only message";
        };
        ownTexts();
        EXPECT_EQ(LoadLangMessage(34, u"\\Flash Disk\\V8Uzoz\\R8X00Flaw\\lang_Ch.ini"),
                  CLangTextTable(BuiltIn(IDR_LANG_CHINESE)).Message(34))
            << "not tried";

        // The table taken away while the program runs: the files are still not
        // there, and the texts stay.
        fs::remove(table);
        platform::SetDeviceRoot(platform::DeviceRoot());
        ownTexts();

        // A readable file put there gives its own texts, "" for a key it lacks.
        WriteGbk(image, files[0].relative, u"[MSG_CE]\r\nMSG_34=edited\r\n");
        EXPECT_EQ(LoadLangMessage(34, files[0].file), u"edited");
        EXPECT_EQ(LoadLangMessage(87, files[0].file), u"");
        EXPECT_EQ(LoadLangControlText(102, 1000, files[0].file), u"");

        // The next start writes the missing one; removed afterwards its texts
        // are the own table's again.
        WriteLanguageFiles(kFolder, FALSE);
        EXPECT_EQ(r8test::ReadHostFile(image.Host(files[1].relative)), BuiltIn(IDR_LANG_ENGLISH));
        fs::remove(image.Host(files[1].relative));
        const CLangTextTable english(BuiltIn(IDR_LANG_ENGLISH));
        EXPECT_EQ(LoadLangMessage(34, files[1].file), english.Message(34));
        EXPECT_EQ(LoadLangControlText(102, 1000, files[1].file), english.ControlText(102, 1000));
    }
}

// Whatever lies under a language file's name that is not a readable file (a
// folder, a folder with files in it, a named pipe, nothing at all) gives the
// program's own texts of that file's language, whether it was there when the
// program started or came while it ran: no button, heading or question is
// left without words. A key the own table lacks still gives "".
TEST(LangText, WhateverLiesUnderALanguageFilesNameItsTextsAreTheProgramsOwn)
{
    namespace fs = std::filesystem;
    const struct {
        const char* what;
        bool atStart; // placed before start-up, else after it wrote the files
        void (*place)(const std::string& host);
    } cases[] = {
        {"a folder", true, [](const std::string& h) { fs::create_directory(h); }},
        {"a folder with a file in it", true,
         [](const std::string& h) {
             fs::create_directory(h);
             r8test::WriteHostFile(h + "/lang_Ch.ini", "[MSG_CE]\r\nMSG_34=inside\r\n");
         }},
        {"a named pipe", true, [](const std::string& h) { ::mkfifo(h.c_str(), 0600); }},
        {"nothing, removed after start-up", false, [](const std::string& h) { fs::remove(h); }},
        {"a folder put in its place after start-up", false,
         [](const std::string& h) {
             fs::remove(h);
             fs::create_directory(h);
         }},
        {"a named pipe put in its place after start-up", false,
         [](const std::string& h) {
             fs::remove(h);
             ::mkfifo(h.c_str(), 0600);
         }},
    };
    const struct {
        const char* relative;
        const TCHAR* file;
        UINT id;
    } files[] = {
        {"Flash Disk/V8Uzoz/R8X00Strength/lang_Ch.ini", u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\lang_Ch.ini",
         IDR_LANG_CHINESE},
        {"Flash Disk/V8Uzoz/R8X00Strength/lang_Eng.ini", u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\lang_Eng.ini",
         IDR_LANG_ENGLISH},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        r8test::TempImage image;
        fs::create_directories(image.Host("Flash Disk/V8Uzoz/R8X00Strength"));
        if (c.atStart)
            for (const auto& f : files)
                c.place(image.Host(f.relative));
        WriteLanguageFiles(kFolder, TRUE);
        if (!c.atStart) {
            for (const auto& f : files) {
                ASSERT_EQ(r8test::ReadHostFile(image.Host(f.relative)), BuiltIn(f.id)) << "written at start";
                c.place(image.Host(f.relative));
            }
        }
        for (const auto& f : files) {
            SCOPED_TRACE(f.relative);
            ASSERT_FALSE(fs::is_regular_file(image.Host(f.relative)));
            const CLangTextTable own(BuiltIn(f.id));
            for (int n : {30, 34, 72, 153, 253}) {
                EXPECT_FALSE(own.Message(n).IsEmpty()) << n;
                EXPECT_EQ(LoadLangMessage(n, f.file), own.Message(n)) << n;
            }
            EXPECT_EQ(LoadLangTitle(110, f.file), own.Title(110));
            for (int control : {1, 2, 1097})
                EXPECT_EQ(LoadLangControlText(110, control, f.file), own.ControlText(110, control)) << control;
            EXPECT_FALSE(LoadLangControlText(102, 1000, f.file).IsEmpty());
            EXPECT_EQ(LoadLangControlText(102, 1000, f.file), own.ControlText(102, 1000));
            EXPECT_EQ(LoadLangMessage(999, f.file), u"");
        }
        EXPECT_EQ(LoadLangMessage(160, files[0].file), u"") << "an English-only message";
        EXPECT_FALSE(LoadLangMessage(160, files[1].file).IsEmpty()) << "an English-only message";
    }
}

// The texts of a file are kept once read; whatever changes the file is seen at the
// next lookup: another writer's replacement, a rewrite in place, a removal, a
// file of the same name in another image.
TEST(LangText, ATableOfAFilesContentAnswersAsTheFile)
{
    r8test::TempImage image;
    for (UINT id : {IDR_LANG_CHINESE, IDR_LANG_ENGLISH}) {
        const std::string bytes = BuiltIn(id) + "MSG_900=a#换行符#b\r\nIDD900_Title=t#换行符#u\r\n";
        r8test::WriteHostFile(image.Host("Flash Disk/Prog/lang_Ch.ini"), bytes);
        const TCHAR* file = u"\\Flash Disk\\Prog\\lang_Ch.ini";
        const CLangTextTable table(bytes);
        for (int n = 0; n <= 300; ++n)
            EXPECT_EQ(table.Message(n), LoadLangMessage(n, file)) << n;
        EXPECT_EQ(table.Message(900), LoadLangMessage(900, file));
        for (int d = 100; d <= 140; ++d)
            EXPECT_EQ(table.Title(d), LoadLangTitle(d, file)) << d;
        for (int c = 1000; c <= 1140; ++c)
            EXPECT_EQ(table.ControlText(135, c), LoadLangControlText(135, c, file)) << c;
    }
}

// The texts of a file are kept once read. Whatever this process changes through
// the file layer, from any thread, is seen at the next lookup: a replacement, a
// write in place (also of the same size within one tick of the file's clock), a
// removal, a file moved into place; so is a file of the same name in another
// image. A write from outside the layer (the host, another process) is seen
// shortly after.
TEST(LangText, LookupsFollowTheFileAsItChanges)
{
    const TCHAR* file = u"\\Flash Disk\\l.ini";
    auto outsideWrite = [](const std::string& host, const std::string& bytes) {
        std::ofstream out(host, std::ios::binary | std::ios::trunc);
        out << bytes;
    };
    {
        r8test::TempImage image;
        WriteGbk(image, "Flash Disk/l.ini", u"[MSG_CE]\r\nMSG_1=one\r\n");
        EXPECT_EQ(LoadLangMessage(1, file), u"one");
        EXPECT_TRUE(ReplaceFileContents(file, "[MSG_CE]\r\nMSG_1=two\r\n"));
        EXPECT_EQ(LoadLangMessage(1, file), u"two");
        std::thread([&] {
            CFile inPlace(file, CFile::modeWrite | CFile::modeNoTruncate);
            inPlace.Seek(18, CFile::begin);
            inPlace.Write("O", 1);
            inPlace.Close();
        }).join();
        EXPECT_EQ(LoadLangMessage(1, file), u"twO");
        ASSERT_TRUE(DeleteFile(file));
        EXPECT_EQ(LoadLangMessage(1, file), LoadBuiltInLangMessage(1, file));
        EXPECT_TRUE(ReplaceFileContents(u"\\Flash Disk\\m.ini", "[MSG_CE]\r\nMSG_1=three\r\n"));
        ASSERT_TRUE(MoveFile(u"\\Flash Disk\\m.ini", file));
        EXPECT_EQ(LoadLangMessage(1, file), u"three");

        outsideWrite(image.Host("Flash Disk/l.ini"), "[MSG_CE]\r\nMSG_1=four, from outside\r\n");
        CString seen = LoadLangMessage(1, file);
        for (int wait = 0; seen != u"four, from outside" && wait < 1000; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            seen = LoadLangMessage(1, file);
        }
        EXPECT_EQ(seen, u"four, from outside");
    }
    r8test::TempImage other;
    outsideWrite(other.Host("Flash Disk/l.ini"), "[MSG_CE]\r\nMSG_1=five\r\n");
    EXPECT_EQ(LoadLangMessage(1, file), u"five");
}

// The index a file is kept as answers what the line reader answers, also for the
// reader's odd corners.
TEST(LangText, IndexAnswersAsTheReader)
{
    const std::string text = platform::text::WideToGbk(
        u"; [MSG_CE]\r\nMSG_0=before\r\n[MSG_CE]x\r\nMSG_1=a=b\r\nMSG_1=second\r\n;MSG_2=comment\r\n"
        u"MSG_22=prefix\r\n=empty key\r\n\xFEFFMSG_3=marked\r\n\r\nMSG_4\r\n[MSG_CE]\r\nMSG_5=second section\r\n"
        u"[String_CE]\r\nIDD1_Title=t\r\n[\r\nIDD1_2=after a lone bracket\r\n");
    const std::string longLine = "[MSG_CE]\r\nMSG_6=" + std::string(300, 'x') + "=MSG_7=y\r\n";
    for (const std::string& bytes : {text, longLine}) {
        framework::ini::Index index(bytes, false);
        for (const char16_t* section : {u"MSG_CE", u"String_CE", u"", u"MSG"}) {
            for (const char16_t* key : {u"MSG_0", u"MSG_1", u"MSG_2", u"MSG_22", u"", u"MSG_3", u"MSG_4", u"MSG_5",
                                        u"MSG_6", u"MSG_7", u"IDD1_Title", u"IDD1_2", u"xxxxxxxxxx"}) {
                bool found = false;
                const std::u16string value = framework::ini::LookUp(bytes, false, section, key, found);
                const std::u16string* indexed = index.Find(section, key);
                EXPECT_EQ(indexed != nullptr, found);
                if (indexed && found) {
                    EXPECT_EQ(*indexed, value);
                }
            }
        }
    }
}

TEST(LangFormat, UsesTheFileOnlyWithTheCallersConversions)
{
    r8test::TempImage image;
    struct Case {
        const char16_t* fileText; // MSG_49 of lang_Ch.ini
        const char16_t* expected;
    };
    // Built-in MSG_49: "复测起点:%03d - %02d".
    const Case cases[] = {
        {u"起点%03d/%02d", u"起点007/03"},         // edited, same conversions
        {u"起点%02d/%03d", u"复测起点:007 - 03"},  // other order of widths
        {u"起点%s/%d", u"复测起点:007 - 03"},      // other kinds
        {u"起点%n%d", u"复测起点:007 - 03"},       // never %n
        {u"起点%*d%d", u"复测起点:007 - 03"},      // never *
        {u"起点%03d", u"复测起点:007 - 03"},       // too few
        {u"起点%03d%02d%d", u"复测起点:007 - 03"}, // too many
        {u"100%% %03d-%02d", u"100% 007-03"},      // %% is a literal
        {u"起点%", u"复测起点:007 - 03"},          // lone %
        {u"", u"复测起点:007 - 03"},               // emptied
    };
    for (const auto& c : cases) {
        std::u16string file = u"[MSG_CE]\r\nMSG_49=";
        file += c.fileText;
        file += u"\r\n";
        WriteGbk(image, "Flash Disk/V8Uzoz/R8X00Strength/lang_Ch.ini", file.c_str());
        EXPECT_EQ(FormatLangMessage(49, u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\lang_Ch.ini", u"%03d%02d", 7, 3),
                  c.expected)
            << CString(c.fileText).ToAnsi();
    }
    // The English file falls back on the English table.
    WriteGbk(image, "Flash Disk/V8Uzoz/R8X00Strength/lang_Eng.ini", u"[MSG_CE]\r\nMSG_154=Err %s\r\n");
    EXPECT_EQ(FormatLangMessage(154, u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\lang_Eng.ini", u"%d", 5),
              u"Failed to open file! Err=5");
    // A call site whose own conversions do not fit its arguments gets the text unformatted.
    EXPECT_EQ(FormatCheckedText(u"a%d", u"b%d", u"%d%d", 1), u"b%d");
}

} // namespace
