#include "framework/SystemFacts.h"

#include "framework/DateText.h"
#include "framework/FileHelpers.h"
#include "framework/TextNumbers.h"
#include "platform/files/FileApi.h"
#include "platform/system/Registry.h"
#include "platform/system/SystemInfo.h"

CString GetOSVersionText()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"init", 0, KEY_READ, &key) != ERROR_SUCCESS) return CString();
    // The device reads into 36 bytes: 17 characters and the terminator.
    TCHAR buffer[18] = {};
    DWORD size = 36;
    DWORD type = 0;
    LONG result = RegQueryValueEx(key, u"OSVersion", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ) return CString();
    buffer[17] = 0;
    return CString(buffer);
}

float ParseOSVersion(const CString& versionText, CString& rest)
{
    CString text = versionText;
    text.Replace(u"Ver", u"");
    int dash = text.Find(u'-');
    if (dash < 0) {
        rest = text;
        return 0.0f;
    }
    rest = text.Mid(dash + 1);
    return TextToFloat(text.Left(dash));
}

float GetOSVersionNumber(CString& rest)
{
    return ParseOSVersion(GetOSVersionText(), rest);
}

CString ReadEditionText()
{
    std::string bytes;
    // No program writes the version file (the installation lays it down), so
    // it is read whole even while the layer's share table is in the way.
    if (!ReadFileBytes(kEditionFilePath, bytes) &&
        !platform::files::ReadWholeFileWithoutShareTable(kEditionFilePath, bytes, kMaxReadBytes))
        return CString();
    std::size_t end = bytes.find('\n');
    if (end != std::string::npos) bytes.resize(end);
    if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
    return CString(CStringA(std::move(bytes)));
}

BOOL IsEnglishEditionText(const CString& edition)
{
    return edition.Find(u"EN") > 0 ? TRUE : FALSE;
}

BOOL IsEnglishEdition()
{
    return IsEnglishEditionText(ReadEditionText());
}

CString GetMemoryReport()
{
    static int counter = 1;
    static double previousAvailable = -1.0;
    MEMORYSTATUS status{};
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    const double mb = 1048576.0;
    double total = static_cast<double>(status.dwTotalPhys) / mb;
    double available = static_cast<double>(status.dwAvailPhys) / mb;
    double lost = previousAvailable > 0 ? previousAvailable - available : 0.0;
    previousAvailable = available;
    ++counter;
    CString text;
    text.Format(u"cnt=%d, dwTotalPhys=%.3fM, dwAvailPhys=%.3fM,lost = %.3fM", counter, total, available, lost);
    return text + u"---" + GetLocalTimeText() + u"\r\n";
}
