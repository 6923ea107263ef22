#include "platform/text/JsonText.h"

#include <memory>
#include <sstream>

namespace platform
{

JsonCompactWriter::JsonCompactWriter()
{
    m_builder["indentation"] = "";
    // Despite its name this only means "do not escape bytes >= 0x80": the bytes
    // are copied as they are, whatever their encoding.
    m_builder["emitUTF8"] = true;
    m_builder["commentStyle"] = "None";
}

std::string JsonCompactWriter::write(const Json::Value& root) const
{
    std::ostringstream out;
    std::unique_ptr<Json::StreamWriter> writer(m_builder.newStreamWriter());
    writer->write(root, &out);
    out << '\n';
    return out.str();
}

} // namespace platform
