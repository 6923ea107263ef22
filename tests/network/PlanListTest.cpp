// The plan list as both plan dialogs read it, in both list modes, from the
// UTF-8 text the server sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network/netplansdlg/PlanList.h"
#include "platform/text/Codepage.h"

namespace
{

std::vector<std::string> Codes(int mode, const std::string& text)
{
    std::vector<std::string> out;
    for (const CString& code : ParsePlanCodes(mode, text))
        out.push_back(platform::text::WideToUtf8(std::u16string_view(code.GetString(), code.GetLength())));
    return out;
}

struct Case {
    const char* name;
    int mode;
    std::string text;
    std::vector<std::string> codes;
};

TEST(PlanList, ReadsTheCodesOfBothModes)
{
    const std::string plan1 = R"({"planID":7,"planCode":"桥梁-01","projectName":"大桥","SchemeName":"超声回弹",)"
                              R"("planInfoList":[{"testType":"强度","testMethod":"回弹"}]})";
    const Case cases[] = {
        {"one plan", 0, "[" + plan1 + "]", {"桥梁-01"}},
        {"two plans in order", 0, "[" + plan1 + R"(,{"planCode":"B2"}])", {"桥梁-01", "B2"}},
        {"three plans", 0, R"([{"planCode":"A"},{"planCode":"B"},{"planCode":"C"}])", {"A", "B", "C"}},
        {"missing planCode skipped", 0, R"([{"planID":1},{"planCode":"K"}])", {"K"}},
        {"planCode as a number skipped", 0, R"([{"planCode":12},{"planCode":"12"}])", {"12"}},
        {"not an object skipped", 0, R"(["X",3,null,[],{"planCode":"Y"}])", {"Y"}},
        {"escaped and raw Chinese", 0, R"([{"planCode":"\u6865\u6881"},{"planCode":"梁"}])", {"桥梁", "梁"}},
        // A GBK trail byte 0x5C must not end up read as an escape: the UTF-8
        // text has none.
        {"character whose GBK form holds a backslash", 0, R"([{"planCode":"淺\""}])", {"淺\""}},
        {"trailing text ignored", 0, R"([{"planCode":"T"}] garbage {)", {"T"}},
        {"not an array", 0, R"({"planCode":"Z"})", {}},
        {"malformed", 0, R"([{"planCode":"Z")", {}},
        {"empty", 0, "", {}},
        {"no plan at all", 0, "[]", {}},
        {"planNo in order", 1, R"({"planNo":"一号","x":1,"planNo":"二号"})", {"一号", "二号"}},
        {"planNo without a quoted value ends the scan", 1, R"({"planNo":"A","planNo":5})", {"A"}},
        {"planNo at the very end", 1, R"(x"planNo)", {}},
        {"other modes read nothing", 2, R"([{"planCode":"A"}])", {}},
        {"negative mode reads nothing", -1, R"([{"planCode":"A"}])", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Codes(c.mode, c.text), c.codes) << c.name;
}

TEST(PlanList, CodesThatAreNotUtf8AreRefusedAndAnUnreadableListIsFaulty)
{
    struct Faulty {
        const char* name;
        int mode;
        std::string text;
        std::vector<std::string> codes;
        bool faulty;
    };
    const Faulty cases[] = {
        {"good list", 0, R"([{"planCode":"A"},{"planCode":"桥"}])", {"A", "桥"}, false},
        {"empty list", 0, "[]", {}, false},
        {"invalid byte", 0, "[{\"planCode\":\"BAD\xFF\xFE(1\"},{\"planCode\":\"OK\"}]", {"OK"}, true},
        {"cut sequence", 0, "[{\"planCode\":\"X\xE6\xA1\"}]", {}, true},
        {"overlong slash", 0, "[{\"planCode\":\"\xC0\xAF\"},{\"planCode\":\"B\"}]", {"B"}, true},
        {"surrogate bytes", 0, "[{\"planCode\":\"\xED\xA0\x80\"}]", {}, true},
        {"planNo invalid byte", 1, "\"planNo\":\"BAD\xFF(1\",\"planNo\":\"OK\"", {"OK"}, true},
        {"planNo good", 1, R"("planNo":"一号")", {"一号"}, false},
        // Codes the ANSI code page would change: cut at a NUL, '?' for a
        // character it lacks. Refused as the non-UTF-8 ones are.
        {"escaped NUL", 0, R"([{"planCode":"AB\u0000CD"},{"planCode":"EF"}])", {"EF"}, true},
        {"character GBK lacks", 0, R"([{"planCode":"K-é☺"},{"planCode":"K-é"}])", {"K-é"}, true},
        {"character outside the BMP", 0, R"([{"planCode":"a😀b"}])", {}, true},
        {"planNo raw NUL", 1, std::string("\"planNo\":\"AB") + '\0' + "CD\",\"planNo\":\"EF\"", {"EF"}, true},
        {"planNo character GBK lacks", 1, R"("planNo":"K-é☺","planNo":"OK")", {"OK"}, true},
        {"malformed", 0, R"([{"planCode":"Z")", {}, true},
        {"not an array", 0, R"({"planCode":"Z"})", {}, true},
        {"nested too deep", 0, std::string(100, '[') + std::string(100, ']'), {}, true},
    };
    for (const Faulty& c : cases) {
        bool faulty = !c.faulty;
        std::vector<std::string> codes;
        for (const CString& code : ParsePlanCodes(c.mode, c.text, &faulty))
            codes.push_back(platform::text::WideToUtf8(std::u16string_view(code.GetString(), code.GetLength())));
        EXPECT_EQ(codes, c.codes) << c.name;
        EXPECT_EQ(faulty, c.faulty) << c.name;
    }
    EXPECT_TRUE(IsValidUtf8("a\xF0\x9F\x98\x80z"));
    EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));
}

TEST(PlanList, CutsLongCodesAtACharacterBoundary)
{
    // 31 Chinese characters are 62 GBK bytes; the 32nd does not fit in 63.
    std::string chinese;
    for (int i = 0; i < 40; ++i)
        chinese += "桥";
    std::string ascii(80, 'A');
    for (int mode : {0, 1}) {
        const std::string text = mode == 0 ? R"([{"planCode":")" + chinese + R"("},{"planCode":")" + ascii + R"("}])"
                                           : R"("planNo":")" + chinese + R"(","planNo":")" + ascii + R"(")";
        const std::vector<std::string> codes = Codes(mode, text);
        ASSERT_EQ(codes.size(), 2u) << mode;
        std::string expected;
        for (int i = 0; i < 31; ++i)
            expected += "桥";
        EXPECT_EQ(codes[0], expected) << mode;
        EXPECT_EQ(codes[1], std::string(63, 'A')) << mode;
    }
}

TEST(PlanList, DeepNestingIsNoPlanListAndNeverThrows)
{
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    EXPECT_TRUE(Codes(0, deep).empty());
    // Past the largest frame body nothing is read.
    std::string big = R"([{"planCode":"A"})";
    big += std::string(kPlanListMaxBytes, ' ');
    big += R"(,{"planCode":"B"}])";
    EXPECT_TRUE(Codes(0, big).empty());
}

} // namespace
