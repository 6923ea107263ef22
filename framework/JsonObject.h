// Objects that keep their members as one JSON document: the derived class puts
// its members into a JSON object value and takes them back out; this base does
// the text conversion (8-bit text in the device's ANSI code page, GBK), the
// parsing and the small file helpers. UI thread only.
#pragma once

#include <string>

#include <json/json.h>

#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

class CJsonObject
{
public:
    // Byte limits of a key and of a text value in GBK (without the NUL): a key or
    // value beyond them is neither written nor taken.
    static constexpr int kMaxKeyBytes = 127;
    static constexpr int kMaxValueBytes = 255;
    // Largest document read back, in GBK bytes; a longer one counts as unreadable.
    static constexpr int kMaxDocumentBytes = 5119;
    // Deepest nesting read; a deeper document counts as unreadable.
    static constexpr int kMaxNesting = 64;

    CJsonObject() = default;
    virtual ~CJsonObject() = default;

    virtual void ToJson(Json::Value& root) = 0;
    virtual BOOL FromJson(const Json::Value& root) = 0;

    CString ToJsonText();
    // The document as the file holds it: compact JSON in GBK with its line end.
    std::string ToJsonBytes();
    BOOL FromJsonText(const CString& text);
    BOOL ParseJson(const std::string& gbk);

    // Each leaves the value alone when the key or the text is beyond its limit.
    static void SetString(Json::Value& root, const CString& key, const CString& text);
    static void SetInt(Json::Value& root, const CString& key, int value);
    static void SetValue(Json::Value& root, const CString& key, const Json::Value& value);
    static void SetFloat(Json::Value& root, const CString& key, float value);
    static void SetDate(Json::Value& root, const CString& key, const SYSTEMTIME& time);

    // The member's text when it is a JSON string within the value limit.
    static bool GetString(const Json::Value& root, const CString& key, CString& text);

    static CString FormatInt(int value);
    static int ParseInt(const CString& text);
    static CString FormatDateTime(const SYSTEMTIME& time);
    // GBK bytes of the text, NUL-terminated within bufferSize; returns the byte
    // count without the NUL, or -1 (buffer untouched) when it does not fit.
    static int ToGbkBytes(const CString& text, char* buffer, int bufferSize);
    static CString GetAppDir();
    static BOOL AppendTextToFile(const CString& path, const CString& text);
    static BOOL FileExists(const CString& path);

    bool m_bParsed = false;
};
