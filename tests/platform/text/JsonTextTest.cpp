/*
 * Tests platform::JsonCompactWriter against the jsoncpp library's Reader and FastWriter. Byte
 * strings at or above 0x80 must come out on one line, and the Reader must give back the same
 * bytes. ASCII output must match FastWriter byte for byte, including member order and the trailing
 * newline. The last test pins down Reader rules that callers rely on: comments are accepted,
 * asString converts numbers, and asString throws on objects. Hex formats raw bytes for failure
 * messages, and ReadBack parses text back to a value.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/text/JsonText.h"

namespace
{

// Turns each byte into two upper-case hex digits and a space, so "\x81\x5C" prints as "81 5C ".
std::string Hex(const std::string& s)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
        out += ' ';
    }
    return out;
}

Json::Value ReadBack(const std::string& text)
{
    // EXPECT rather than ASSERT: a parse failure is reported, and the caller still gets whatever
    // root holds.
    Json::Reader reader;
    Json::Value root;
    EXPECT_TRUE(reader.parse(text, root)) << text;
    return root;
}

TEST(JsonText, GbkUserNameKeepsItsBytes)
{
    Json::Value root;
    root["m_strUserName"] = "\xB2\xE2\xCA\xD4"; // 测试
    const std::string text = platform::JsonCompactWriter().write(root);
    // The high bytes are written as they are, not escaped, and the output ends with a single
    // newline.
    EXPECT_EQ(text, "{\"m_strUserName\":\"\xB2\xE2\xCA\xD4\"}\n") << Hex(text);
    EXPECT_EQ(ReadBack(text)["m_strUserName"].asString(), "\xB2\xE2\xCA\xD4");
}

TEST(JsonText, GbkTextRoundTripsWhateverItsTrailBytes)
{
    const std::string names[] = {
        "\x81\x5C",                 // 乗: trail byte '\'
        "\x83\x7C\x81\x5C\x22",     // 億乗": '|' and '\' trails, then a quote
        "\xB2\xE2\x5C\xCA\xD4\x0A", // a real backslash and a line end among them
        "\x80\xFF\xFE",             // euro and bytes that are no text at all
    };
    for (const std::string& name : names) {
        Json::Value root;
        root["lastOpendProject"] = name;
        const std::string text = platform::JsonCompactWriter().write(root);
        // The only '\n' is the final one, so a line-end byte inside the value must be written
        // escaped.
        EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line: " << Hex(text);
        EXPECT_EQ(ReadBack(text)["lastOpendProject"].asString(), name) << Hex(text);
    }
}

TEST(JsonText, AsciiOutputIsByteIdenticalToTheLibraryCompactWriter)
{
    Json::Value root;
    root["m_strUserName"] = "user";
    root["m_bRemember"] = "1";
    root["bUpLoadByApp"] = "0";
    root["m_nSelSystem"] = "12";
    root["lasttOpendFile"] = "a\\b\"c\td\x01";
    root["Z"] = Json::Value();
    root["n"] = -3;
    root["d"] = 0.1;
    root["b"] = true;
    root["arr"].append(1);
    root["arr"].append("x");
    root["obj"] = Json::Value(Json::objectValue);
    Json::FastWriter reference;
    const std::string ours = platform::JsonCompactWriter().write(root);
    // Both writers must agree on escapes for '\', '"', tab and control bytes, and on null,
    // numbers, booleans, arrays and empty objects.
    EXPECT_EQ(ours, reference.write(root));
    // Members in ascending byte order: upper case before lower case.
    EXPECT_LT(ours.find("\"Z\""), ours.find("\"arr\""));
    EXPECT_LT(ours.find("\"bUpLoadByApp\""), ours.find("\"lasttOpendFile\""));
    // A lone null value must also match the library's output.
    EXPECT_EQ(platform::JsonCompactWriter().write(Json::Value()), reference.write(Json::Value()));
}

TEST(JsonText, ReaderAcceptsCommentsAndAsStringNeedsIsStringFirst)
{
    Json::Value root = ReadBack("// saved\n{\"m_nSelSystem\": 7, \"m_strKeyWord\": \"k\", \"o\": {}}");
    EXPECT_TRUE(root["m_strKeyWord"].isString());
    EXPECT_FALSE(root["m_nSelSystem"].isString());
    EXPECT_EQ(root["m_nSelSystem"].asString(), "7"); // converts numbers silently
    // Only objects throw here, so code reading settings checks isString before calling asString.
    EXPECT_THROW(root["o"].asString(), Json::LogicError);
}

} // namespace
