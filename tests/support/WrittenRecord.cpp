/*
 * Reads the record that names the build allowed to write the stored copies, and decides whether
 * the running build may store them. RecordedWriter takes the record's first non-comment line, with
 * blanks trimmed. StoreRefusal compares that name with an identity and returns the reason for
 * refusing, or "" when they match.
 */
#include "tests/support/WrittenRecord.h"

#include <cstdlib>
#include <sstream>

#include "tests/support/TempImage.h"

namespace r8test
{
namespace
{

std::string RecordPath()
{
    const char* source = std::getenv("R8_SOURCE_DIR");
    const std::string file = __FILE__;
    // Without R8_SOURCE_DIR, the path is cut at the last "/tests/", so
    // "/src/r8/tests/support/WrittenRecord.cpp" gives "/src/r8".
    return (source ? std::string(source) : file.substr(0, file.rfind("/tests/"))) + "/tests/data/written/written-by";
}

} // namespace

const char* BuildIdentity()
{
    return R8_BUILD_IDENTITY;
}

std::string RecordedWriter(const std::string& recordText)
{
    std::istringstream in(recordText);
    std::string line;
    while (std::getline(in, line)) {
        const auto first = line.find_first_not_of(" \t\r");
        // Blank lines and lines whose first non-blank character is '#' are skipped.
        if (first == std::string::npos || line[first] == '#') continue;
        // "  x86_64 Debug \r" yields "x86_64 Debug".
        return line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
    }
    return {};
}

std::string RecordedWriter()
{
    return RecordedWriter(ReadHostFile(RecordPath()));
}

std::string StoreRefusal(const std::string& recordText, const std::string& identity)
{
    const std::string writer = RecordedWriter(recordText);
    if (writer.empty())
        return "tests/data/written/written-by names no build: name the one that is to write the stored copies";
    // Names must match exactly, so "x86_64 Clang 14.0.6 Debug" is refused against a record ending
    // in " sanitized".
    if (writer == identity) return {};
    return "the stored copies are written by the build \"" + writer + "\" (tests/data/written/written-by), not by \"" +
           identity + "\": store them from that build, or name this one in the record first";
}

} // namespace r8test
