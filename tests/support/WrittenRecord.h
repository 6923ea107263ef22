// Which build writes the stored copies of the programs' written files
// (tests/data/written/): the folder's record "written-by" names it, and
// R8_STORE_WRITTEN=1 stores them from that build only. Every other build's road
// tests hold what it writes against them.
#pragma once

#include <string>

namespace r8test
{

// What built this test program: processor, compiler and version, build type,
// and "sanitized" with the sanitizers ("x86_64 Clang 14.0.6 Debug sanitized").
const char* BuildIdentity();
// The build the record names: its first line that is not a comment, without
// blanks around it. "" when the record is missing or names none.
std::string RecordedWriter(const std::string& recordText);
std::string RecordedWriter(); // from the source tree's record
// Why a build of `identity` may not store the copies the record `recordText`
// describes; "" when it may.
std::string StoreRefusal(const std::string& recordText, const std::string& identity);

} // namespace r8test
