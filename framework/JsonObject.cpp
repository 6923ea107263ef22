#include "framework/JsonObject.h"

#include <memory>

#include "framework/FileHelpers.h"
#include "framework/PathText.h"
#include "framework/TextNumbers.h"
#include "platform/text/JsonText.h"

namespace
{

bool FitsGbk(const std::string& gbk, int limit)
{
    return static_cast<int>(gbk.size()) <= limit;
}

} // namespace

std::string CJsonObject::ToJsonBytes()
{
    Json::Value root;
    ToJson(root);
    return platform::JsonCompactWriter().write(root);
}

CString CJsonObject::ToJsonText()
{
    return CString(CStringA(ToJsonBytes()));
}

BOOL CJsonObject::FromJsonText(const CString& text)
{
    std::string gbk = text.ToAnsi();
    if (static_cast<int>(gbk.size()) > kMaxDocumentBytes) {
        m_bParsed = false;
        return FALSE;
    }
    return ParseJson(gbk);
}

BOOL CJsonObject::ParseJson(const std::string& gbk)
{
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    // The reader recurses once per level and throws past its limit: a small limit
    // keeps the stack shallow, and the throw is a document that cannot be read.
    builder["stackLimit"] = kMaxNesting;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    bool parsed = false;
    try {
        parsed = reader->parse(gbk.data(), gbk.data() + gbk.size(), &root, &errors);
    } catch (const std::exception&) {
        parsed = false;
    }
    if (!parsed) {
        m_bParsed = false;
        return FALSE;
    }
    // A document that is not an object has no members to take.
    m_bParsed = root.isObject() ? FromJson(root) != FALSE : false;
    return m_bParsed ? TRUE : FALSE;
}

void CJsonObject::SetValue(Json::Value& root, const CString& key, const Json::Value& value)
{
    std::string k = key.ToAnsi();
    if (!FitsGbk(k, kMaxKeyBytes)) return;
    root[k] = value;
}

void CJsonObject::SetString(Json::Value& root, const CString& key, const CString& text)
{
    std::string v = text.ToAnsi();
    if (!FitsGbk(v, kMaxValueBytes)) return;
    SetValue(root, key, Json::Value(v));
}

void CJsonObject::SetInt(Json::Value& root, const CString& key, int value)
{
    SetString(root, key, FormatInt(value));
}

void CJsonObject::SetFloat(Json::Value& root, const CString& key, float value)
{
    SetValue(root, key, Json::Value(static_cast<double>(value)));
}

void CJsonObject::SetDate(Json::Value& root, const CString& key, const SYSTEMTIME& time)
{
    SetString(root, key, FormatDateTime(time));
}

bool CJsonObject::GetString(const Json::Value& root, const CString& key, CString& text)
{
    std::string k = key.ToAnsi();
    if (!FitsGbk(k, kMaxKeyBytes) || !root.isObject() || !root.isMember(k)) return false;
    const Json::Value& member = root[k];
    // asString() would turn numbers into text and throw on arrays and objects.
    if (!member.isString()) return false;
    std::string v = member.asString();
    if (!FitsGbk(v, kMaxValueBytes)) return false;
    text = CString(CStringA(std::move(v)));
    return true;
}

CString CJsonObject::FormatInt(int value)
{
    CString text;
    text.Format(u"%d", value);
    return text;
}

int CJsonObject::ParseInt(const CString& text)
{
    return TextToInt(CString(CStringA(text.ToAnsi())));
}

CString CJsonObject::FormatDateTime(const SYSTEMTIME& time)
{
    CString text;
    text.Format(u"%04d-%02d-%02d %02d:%02d:%02d", time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute,
                time.wSecond);
    return text;
}

int CJsonObject::ToGbkBytes(const CString& text, char* buffer, int bufferSize)
{
    std::string gbk = text.ToAnsi();
    if (!buffer || bufferSize <= 0 || static_cast<int>(gbk.size()) >= bufferSize) return -1;
    gbk.copy(buffer, gbk.size());
    buffer[gbk.size()] = '\0';
    return static_cast<int>(gbk.size());
}

CString CJsonObject::GetAppDir()
{
    return ::GetAppDir();
}

BOOL CJsonObject::AppendTextToFile(const CString& path, const CString& text)
{
    return WriteTextAtEnd(path, text);
}

BOOL CJsonObject::FileExists(const CString& path)
{
    return CanOpenFile(path);
}
