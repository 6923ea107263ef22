#include "framework/MyPara.h"

#include <string>

#include "platform/base/LastError.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileApi.h"
#include "platform/system/DataProtection.h"
#include "platform/system/SystemInfo.h"

namespace
{

// Reads the first line's bytes, at most enough for kMaxLineChars double-byte
// characters plus its line end; false when the file cannot be read or the line
// is longer than that.
bool ReadFirstLine(const CString& path, std::string& line)
{
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const std::size_t cap = 2 * CMyPara::kMaxLineChars + 2;
    std::string bytes(cap, '\0');
    std::size_t have = 0;
    bool ok = true;
    while (have < cap) {
        DWORD got = 0;
        if (!ReadFile(file, bytes.data() + have, static_cast<DWORD>(cap - have), &got, nullptr)) {
            ok = false;
            break;
        }
        if (got == 0) break;
        have += got;
    }
    CloseHandle(file);
    if (!ok) return false;
    bytes.resize(have);
    std::size_t end = bytes.find('\n');
    if (end == std::string::npos) {
        if (have == cap) return false;
        end = have;
    }
    line = bytes.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

} // namespace

CMyPara::CMyPara() : m_strFileName(u"myPara.set")
{
    readFromFile();
}

void CMyPara::ToJson(Json::Value& root)
{
    SetString(root, u"m_strUserName", m_strUserName);
    CString protectedPwd;
    if (!m_strUserPwd.IsEmpty()) {
        protectedPwd = ProtectToText(m_strUserPwd);
        if (protectedPwd.IsEmpty())
            m_bSecretLost = true;
        else
            SetString(root, u"m_strUserPwd", protectedPwd);
    } else {
        SetString(root, u"m_strUserPwd", CString());
    }
    SetString(root, u"m_strKeyWord", m_strKeyWord);
    SetInt(root, u"m_bRemember", m_bRemember);
    SetInt(root, u"bUpLoadByApp", bUpLoadByApp);
    SetInt(root, u"m_nSelSystem", m_nSelSystem);
    SetString(root, u"lastOpendProject", lastOpendProject);
    SetString(root, u"lasttOpendFile", lasttOpendFile);
}

BOOL CMyPara::FromJson(const Json::Value& root)
{
    auto takeText = [&root](const char16_t* key, CString& field) {
        if (!root.isMember(CString(key).ToAnsi())) {
            field.Empty();
            return;
        }
        CString text;
        if (GetString(root, key, text)) field = text;
    };
    auto takeInt = [&root](const char16_t* key, int& field) {
        std::string k = CString(key).ToAnsi();
        if (!root.isMember(k) || root[k].isNull()) return;
        CString text;
        if (GetString(root, key, text)) field = ParseInt(text);
    };

    takeText(u"m_strUserName", m_strUserName);
    CString stored = m_strUserPwd;
    takeText(u"m_strUserPwd", stored);
    // A value without the protection marker is the clear password of an older
    // file (the next save protects it); a marked one that does not unprotect is
    // lost and entered again.
    if (ReadStoredSecret(stored, m_strUserPwd) == StoredSecret::Lost)
        OutputDebugString(
            u"CMyPara: the stored m_strUserPwd cannot be unprotected on this device; it must be entered again\n");
    takeText(u"m_strKeyWord", m_strKeyWord);
    takeInt(u"m_bRemember", m_bRemember);
    takeInt(u"bUpLoadByApp", bUpLoadByApp);
    takeInt(u"m_nSelSystem", m_nSelSystem);
    takeText(u"lastOpendProject", lastOpendProject);
    takeText(u"lasttOpendFile", lasttOpendFile);
    return TRUE;
}

void CMyPara::readFromFile()
{
    CString path = GetAppDir() + m_strFileName;
    std::string line;
    if (!ReadFirstLine(path, line)) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND)
            OutputDebugString(u"CMyPara::readFromFile() exception\n");
        return;
    }
    CString text(CStringA(std::move(line)));
    if (text.GetLength() > kMaxLineChars) return;
    if (!text.IsEmpty()) FromJsonText(text);
}

BOOL CMyPara::writeToFile()
{
    CString path = GetAppDir() + m_strFileName;
    // Owner-only: the file holds the protected password.
    m_bSecretLost = false;
    std::string bytes = ToJsonBytes();
    // A password that cannot be protected is never written in clear: the old file stays.
    if (m_bSecretLost) return FALSE;
    return ReplaceFileContents(path, bytes, true);
}
