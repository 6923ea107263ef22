// The pinyin table: records as the keyboard reads them, over-long records and
// bytes that are no characters, reading in pieces, the file, and the table the
// build generates from the Unicode Han database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyboard/PinyinTableReader.h"
#include "platform/text/Codepage.h"
#include "tests/support/TempImage.h"

namespace
{

std::string Gbk(const char16_t* text)
{
    return platform::text::WideToGbk(text);
}

CString Lookup(const CMapStringToString& map, const char16_t* key)
{
    CString value = u"<absent>";
    map.Lookup(key, value);
    return value;
}

struct RecordCase {
    const char* name;
    std::string table;
    std::vector<std::pair<std::u16string, std::u16string>> expect; // pinyin, candidates ("<absent>")
    int taken;
    int skipped;
};

std::vector<RecordCase> RecordCases()
{
    const std::string longRecord = "ba" + std::string(2997, '1'); // 2999 bytes: the longest record
    const std::string tooLong = "bo" + std::string(2998, '1');    // 3000 bytes
    return {
        {"blank, pinyin, blank, two characters", " ai " + Gbk(u"爱哎") + "#", {{u"ai", u"爱哎"}}, 1, 0},
        {"candidates split by blanks and line ends are joined in file order",
         "\r\nzhong" + Gbk(u"中") + " \r\n" + Gbk(u"种") + "\n" + Gbk(u"重") + "#",
         {{u"zhong", u"中种重"}},
         1,
         0},
        {"no '#' after the last record: it is ignored",
         "a" + Gbk(u"啊") + "#de" + Gbk(u"的"),
         {{u"a", u"啊"}, {u"de", u"<absent>"}},
         1,
         0},
        {"a later record of the same pinyin replaces the earlier",
         "a" + Gbk(u"啊") + "#a" + Gbk(u"阿") + "#",
         {{u"a", u"阿"}},
         2,
         0},
        {"the pinyin ends at the first character that is no a-z", "ni3" + Gbk(u"你") + "#", {{u"ni", u"3你"}}, 1, 0},
        {"2999 bytes are one record",
         longRecord + "#a" + Gbk(u"啊") + "#",
         {{u"ba", std::u16string(2997, u'1')}, {u"a", u"啊"}},
         2,
         0},
        {"3000 bytes: skipped up to its '#', the next record still read",
         tooLong + Gbk(u"中") + "#a" + Gbk(u"啊") + "#",
         {{u"bo", u"<absent>"}, {u"a", u"啊"}},
         1,
         1},
        {"a record far over the bound leaves no piece behind",
         "zhong" + std::string(10000, 'y') + "de" + Gbk(u"的") + "#shi" + Gbk(u"是") + "#",
         {{u"zhong", u"<absent>"}, {u"de", u"<absent>"}, {u"y", u"<absent>"}, {u"shi", u"是"}},
         1,
         1},
        {"bytes that are no character and control characters are left out",
         "ma" + Gbk(u"妈") + "\x81\x30" + "\x07" + Gbk(u"马") + "\xFF" + "\x80\x7F" + "\x81" +
             "#", // 0x80 is the euro sign
         {{u"ma", u"妈0马€"}},
         1,
         0},
        {"a lone lead byte before '#' ends nothing",
         "he\xB9#ni" + Gbk(u"你") + "#",
         {{u"he", u""}, {u"ni", u"你"}},
         2,
         0},
        {"a question mark in the file stays one", "wen?" + Gbk(u"问") + "#", {{u"wen", u"?问"}}, 1, 0},
        {"empty input", "", {}, 0, 0},
    };
}

} // namespace

TEST(PinyinTableReader, RecordsInEveryPieceSize)
{
    for (const RecordCase& c : RecordCases()) {
        // Whole, byte by byte and in pieces that split characters and records.
        for (std::size_t piece : {c.table.size() + 1, std::size_t{1}, std::size_t{7}, std::size_t{2999}}) {
            CMapStringToString map;
            CPinyinTableReader reader(map);
            for (std::size_t at = 0; at < c.table.size(); at += piece)
                reader.Feed(c.table.data() + at, std::min(piece, c.table.size() - at));
            reader.Finish();
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            for (const auto& [pinyin, candidates] : c.expect)
                EXPECT_EQ(Lookup(map, pinyin.c_str()), CString(candidates));
            EXPECT_EQ(reader.RecordsTaken(), c.taken);
            EXPECT_EQ(reader.RecordsSkipped(), c.skipped);
        }
    }
}

TEST(PinyinTableReader, MissingFileIsRefusedAndAFileIsRead)
{
    r8test::TempImage image;
    CMapStringToString map;
    EXPECT_FALSE(LoadPinyinTable(u"\\Windows\\hanzi.txt", map));
    r8test::WriteHostFile(image.Host("Windows/hanzi.txt"), "hao" + Gbk(u"好号") + "#\n");
    EXPECT_TRUE(LoadPinyinTable(u"\\WINDOWS\\HANZI.TXT", map));
    EXPECT_EQ(Lookup(map, u"hao"), CString(u"好号"));
}

// The table of the build: every character of GB2312 has its place, the most
// frequent first, and every candidate is an ideograph the code page holds.
TEST(PinyinTableReader, GeneratedTableCoversGb2312)
{
    r8test::TempImage image;
    const std::string table = r8test::ReadHostFile(R8_HANZI_TABLE);
    ASSERT_FALSE(table.empty()) << R8_HANZI_TABLE;
    r8test::WriteHostFile(image.Host("Windows/hanzi.txt"), table);
    CMapStringToString map;
    ASSERT_TRUE(LoadPinyinTable(u"\\Windows\\hanzi.txt", map));

    struct First {
        const char16_t* pinyin;
        const char16_t* leading;
    } firsts[] = {{u"zhong", u"中"}, {u"de", u"的"},   {u"shi", u"是"}, {u"yi", u"一"},
                  {u"lv", u"律绿"},  {u"hang", u"行"}, {u"a", u"啊"}};
    for (const auto& f : firsts) {
        const CString candidates = Lookup(map, f.pinyin);
        EXPECT_EQ(candidates.Left(CString(f.leading).GetLength()), CString(f.leading)) << CString(f.pinyin).ToAnsi();
    }

    std::u16string all;
    for (const char16_t* p : {u"a", u"ai", u"zhong"})
        all += Lookup(map, p).Str();
    for (char16_t ch : all)
        EXPECT_TRUE(ch >= 0x3400 && ch <= 0x9FFF) << std::hex << static_cast<int>(ch);

    // Every GB2312 code (rows 0xB0..0xF7; 0xD7FA..0xD7FE are unassigned) is a
    // candidate of some pinyin.
    std::vector<bool> seen(0x10000, false);
    int records = 0;
    for (std::size_t at = 0; at < table.size();) {
        const std::size_t mark = table.find('#', at);
        if (mark == std::string::npos) break;
        std::size_t i = at;
        while (i < mark && (table[i] == '\n' || table[i] == ' ' || table[i] == '\r'))
            ++i;
        std::u16string pinyin;
        while (i < mark && table[i] >= 'a' && table[i] <= 'z')
            pinyin += static_cast<char16_t>(table[i++]);
        const CString candidates = Lookup(map, pinyin.c_str());
        for (char16_t ch : candidates.Str())
            seen[ch] = true;
        ++records;
        at = mark + 1;
    }
    EXPECT_GT(records, 380);
    int missing = 0;
    for (int lead = 0xB0; lead <= 0xF7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            if (lead == 0xD7 && trail >= 0xFA) continue;
            const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
            const std::u16string ch = platform::text::GbkToWide(code);
            if (ch.size() != 1 || !seen[ch[0]]) ++missing;
        }
    }
    EXPECT_EQ(missing, 0);
}
