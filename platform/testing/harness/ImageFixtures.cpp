/*
 * Builds the shared files a device image holds and writes each under a given image root at its CE
 * path. SystemIniBytes turns the kLines table into UTF-16LE text, leaving out fullOnly keys in the
 * short layout and filling the two password slots from the options. Every writer goes through
 * WriteAt, which makes the folders, replaces the file and tells the file layer of the change. The
 * curve files come from running a Python generator as a child process and waiting for it.
 */
#include "platform/testing/harness/ImageFixtures.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/base/DeviceImage.h"

namespace fs = std::filesystem;

namespace platform::testing
{

namespace
{

const char* const kSystemDir = "Flash Disk/V8Uzoz/Z8Urerir";

// One key of the system INI; with 33 keys and the header, the full layout has 34 lines, and
// dropping the 7 fullOnly keys leaves 27 for the short one.
struct Line {
    const char16_t* key;
    const char16_t* value; // nullptr: one of the two passwords
    bool fullOnly;
};

// Key order and defaults of the system INI; the short layout drops the
// collection-server keys and keeps the relative order of the rest.
const Line kLines[] = {
    {u"m_nLanguage", u"0", false},
    {u"m_nWaveLineWidth", u"0", false},
    {u"m_nBtnPosition", u"0", false},
    {u"m_nSysColor", u"0", false},
    {u"m_bIsDisplayT", u"1", false},
    {u"m_bIsDisplayV", u"1", false},
    {u"m_bIsDisplayA", u"1", false},
    {u"m_bIsDisplayF", u"0", false},
    {u"m_bIsDisplayE", u"0", false},
    {u"strProduceCompany", u" ", false},
    {u"strDeviceType", u"D830", false},
    {u"strDeviceSerialNum", u"00000001", false},
    {u"strCertification", u"001", false},
    {u"strTestMan", u"TestMan", false},
    {u"strTestCard", u"TestManId", false},
    {u"nCertificateDateYear", u"2012", false},
    {u"nCertificateDateMonth", u"8", false},
    {u"nCertificateDateDay", u"8", false},
    {u"nCertificateCycle", u"1", false},
    {u"nScreenBrightness", u"100", false},
    {u"strCertificateCode", u"", false},
    {u"m_bAutoUploadFile", u"1", false},
    {u"m_nChannel", u"0", false},
    {u"m_nSecurityMode", u"3", false},
    {u"m_strFtpAddress", u"", true},
    {u"m_strPassword", nullptr, false},
    {u"m_strSSID", u"", false},
    {u"m_strKeyWord", u"", true},
    {u"m_bRemember", u"0", true},
    {u"m_nSelSystem", u"0", true},
    {u"bUpLoadByApp", u"0", true},
    {u"m_strUserName", u"", true},
    {u"m_strUserPwd", nullptr, true},
};

// Writes each UTF-16 code unit low byte first, with no mark of its own: '=' (0x003D) becomes 3D
// 00, and the mark 0xFEFF becomes FF FE.
std::string Utf16Le(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

// Truncates any file already there and makes missing parent folders; throws std::runtime_error
// when the bytes cannot be flushed, and returns the host path.
std::string WriteAt(const std::string& root, const std::string& relative, const std::string& bytes)
{
    fs::path path = fs::path(root) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) throw std::runtime_error("cannot write fixture " + path.string());
    // A fixture stands for a change made before the test's next step: the file
    // layer is told, as it learns of an outside write within its trust time.
    NoteImageFileChange();
    return path.string();
}

} // namespace

std::string SystemIniBytes(const SysIniOptions& options)
{
    // The mark and CR LF go together: an edited file gets both and a default one neither.
    const std::u16string end = options.bomAndCrLf ? u"\r\n" : u"\n";
    std::u16string text = options.bomAndCrLf ? u"\uFEFF" : u"";
    text += u"[System_Parameter]=******************" + end;
    for (const Line& line : kLines) {
        if (line.fullOnly && options.layout == SysIniLayout::Short) continue;
        // A null value is a password slot: m_strPassword takes wifiPassword and the other one,
        // m_strUserPwd, takes userPassword.
        std::u16string value = line.value                                     ? line.value
                               : std::u16string(line.key) == u"m_strPassword" ? options.wifiPassword
                                                                              : options.userPassword;
        text += std::u16string(line.key) + u"=" + value + end;
    }
    return Utf16Le(text);
}

std::string WriteSystemIni(const std::string& root, const SysIniOptions& options)
{
    return WriteAt(root, std::string(kSystemDir) + "/Z8Urerir.ini", SystemIniBytes(options));
}

// Joins the first valueCount values, capped at six; 5 gives "440,450,465,480,500", and zero or
// less gives an empty file.
std::string WriteBatteryPartition(const std::string& root, int valueCount)
{
    static const char* const kValues[] = {"440", "450", "465", "480", "500", "520"};
    std::string text;
    for (int i = 0; i < valueCount && i < 6; ++i)
        text += (i ? "," : "") + std::string(kValues[i]);
    return WriteAt(root, std::string(kSystemDir) + "/BatteryPartion.ini", text);
}

std::string WriteVersionIni(const std::string& root, bool english)
{
    return WriteAt(root, "Flash Disk/V8Uzoz/ver.ini", english ? "V_EN_1.0\r\n" : "V_CN_1.0\r\n");
}

// False when R8_SOURCE_DIR is unset, python3 cannot be spawned (posix_spawnp searches PATH), the
// wait fails, or the script exits with a nonzero status or on a signal.
bool WriteCurveFiles(const std::string& root)
{
    const char* source = std::getenv("R8_SOURCE_DIR");
    if (!source) return false;
    // Run without a shell: the paths are arguments, never command text.
    std::string python = "python3";
    std::string script = std::string(source) + "/tools/make-curves.py";
    std::string target = root;
    char* argv[] = {python.data(), script.data(), target.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "python3", nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace platform::testing
