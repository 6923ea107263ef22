// JSON text of the user parameters: JsonCpp's value and reader as they are, and
// the compact writer the system writes with.
//
// Json::Value: access by key (creates a null member when written to), isMember,
//   isString, asString, isNull.
//   Trap: asString() converts numbers and booleans to text and throws
//   Json::LogicError on arrays and objects. Where a string is expected, test
//   isString() first and leave the field as it was for any other kind.
// Json::Reader: parse(text, root) with comments allowed. Raw GBK bytes inside
//   strings pass through unchanged; \uXXXX escapes decode to UTF-8 (our writer
//   never writes them for bytes >= 0x80, so files written here read back as
//   they were).
// Json::FastWriter is not to be used: it decodes every byte >= 0x80 as UTF-8 and
//   writes \u escapes, so GBK names ("测试") come back as different bytes.
#pragma once

#include <json/json.h>

#include <string>

namespace platform
{

// One line of compact JSON as FastWriter lays it out (no spaces, object members
// in ascending byte order of their keys, "\n" at the end), but with bytes >= 0x80
// written raw so that 8-bit GBK text round-trips. Control characters, '"' and
// '\' are escaped. Stateless; usable from any thread and before main.
class JsonCompactWriter
{
public:
    JsonCompactWriter();
    std::string write(const Json::Value& root) const;

private:
    Json::StreamWriterBuilder m_builder;
};

} // namespace platform
