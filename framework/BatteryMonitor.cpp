#include "framework/BatteryMonitor.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "framework/FileHelpers.h"
#include "framework/SystemFacts.h"
#include "platform/base/KernelObject.h"
#include "platform/files/FileApi.h"
#include "platform/threads/Event.h"
#include "platform/threads/ThreadApi.h"
#include "platform/ui/MessageBoxApi.h"
#include "platform/ui/WindowApi.h"

namespace
{

// The thresholds without a valid file on a system of version 5.0 or later
// (framework/BatteryCtrl.h says where each set comes from).
const short kNewSystemDefaults[6] = {430, 442, 454, 467, 479, 491};

// A threshold field: a decimal number (blanks around allowed) whose value is
// finite and within 0..32767; truncated like the device's conversion.
bool ParseThreshold(const CString& field, short& value)
{
    std::string text = field.ToAnsi();
    const char* begin = text.c_str();
    char* end = nullptr;
    double v = std::strtod(begin, &end);
    if (end == begin) return false;
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n')
        ++end;
    if (*end != '\0' || !std::isfinite(v) || v < 0.0 || v >= 32768.0) return false;
    value = static_cast<short>(v);
    return true;
}

} // namespace

CBatteryMonitor::CBatteryMonitor() : m_hDevice(INVALID_HANDLE_VALUE)
{
    for (short& t : m_nThresholds)
        t = 1000;
}

CBatteryMonitor::~CBatteryMonitor()
{
    CloseAdc();
}

void CBatteryMonitor::LoadBatteryThresholds(const float thresholds[6])
{
    for (int i = 0; i < 6; ++i) {
        // Truncation of a value outside the 16-bit range would be undefined.
        if (std::isfinite(thresholds[i]) && thresholds[i] >= 0.0f && thresholds[i] < 32768.0f)
            m_nThresholds[i] = static_cast<short>(thresholds[i]);
    }
    ReadBatteryThresholdFile();
}

int CBatteryMonitor::ParseThresholdText(const CString& text, short values[6])
{
    CStringArray fields;
    SplitString(text, u",", fields);
    int count = 0;
    for (int i = 0; i < fields.GetSize() && count < 6; ++i) {
        if (ParseThreshold(fields[i], values[count])) ++count;
    }
    return count;
}

void CBatteryMonitor::ReadBatteryThresholdFile()
{
    short values[6];
    // The strength program and the launcher write 8-bit text; a file in UTF-16
    // is read as such rather than taken for a damaged one and overwritten.
    if (ParseThresholdText(ReadTextFileEitherForm(kBatteryThresholdFile), values) == 6) {
        for (int i = 0; i < 6; ++i)
            m_nThresholds[i] = values[i];
        return;
    }
    CString rest;
    if (GetOSVersionNumber(rest) >= 5.0f) {
        for (int i = 0; i < 6; ++i)
            m_nThresholds[i] = kNewSystemDefaults[i];
    }
    CString text;
    text.Format(u"%d,%d,%d,%d,%d,%d", m_nThresholds[0], m_nThresholds[1], m_nThresholds[2], m_nThresholds[3],
                m_nThresholds[4], m_nThresholds[5]);
    WriteTextFile(kBatteryThresholdFile, text);
}

int CBatteryMonitor::OpenBatteryAdc()
{
    if (m_hThread) return 0;
    HANDLE device = CreateFile(u"ADC1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE) {
        ReportOpenFailure();
        return -1;
    }
    m_hStop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_hDevice = device;
    m_hThread = CreateThread(nullptr, 0, &CBatteryMonitor::ThreadEntry, this, 0, nullptr);
    if (!m_hThread) {
        CloseAdc();
        return -1;
    }
    return 0;
}

void CBatteryMonitor::CloseAdc()
{
    HANDLE device = m_hDevice.exchange(INVALID_HANDLE_VALUE);
    if (m_hStop) SetEvent(m_hStop);
    if (m_hThread) {
        WaitForSingleObject(m_hThread, INFINITE);
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    if (m_hStop) {
        CloseHandle(m_hStop);
        m_hStop = nullptr;
    }
    if (device != INVALID_HANDLE_VALUE) CloseHandle(device);
}

void CBatteryMonitor::ReportOpenFailure()
{
    AfxMessageBox(u"不能打开ADC1");
}

int CBatteryMonitor::StepLevel(int level, int mean, const short thresholds[10])
{
    // A start level of 6 (the "unknown" picture) reads the unused T[6], as the device did.
    if (level >= 0 && level < 10 && mean >= thresholds[level] + kHysteresis)
        ++level;
    else if (level > 0 && level <= 10 && mean <= thresholds[level - 1] - kHysteresis)
        --level;
    return level < 0 ? 0 : (level > 5 ? 5 : level);
}

DWORD WINAPI CBatteryMonitor::ThreadEntry(LPVOID self)
{
    static_cast<CBatteryMonitor*>(self)->RunBatteryThread();
    return 0;
}

bool CBatteryMonitor::ReadRaw(int& raw)
{
    HANDLE device = m_hDevice.load();
    BYTE in[4] = {1, 0, 0, 0};
    BYTE out[4] = {};
    DWORD returned = 0;
    ++m_nReads;
    if (!DeviceIoControl(device, IOCTL_ADC_READ, in, sizeof in, out, sizeof out, &returned, nullptr)) return false;
    raw = out[0] + 256 * out[1];
    return true;
}

void CBatteryMonitor::PostLevel(int level)
{
    if (m_postLevel)
        m_postLevel(level);
    else
        PostMessage(m_hTargetWnd, WM_BATTERY_LEVEL, static_cast<WPARAM>(level), 0);
}

bool CBatteryMonitor::Pause(DWORD ms)
{
    return WaitForSingleObject(m_hStop, ms) == WAIT_TIMEOUT;
}

void CBatteryMonitor::RunBatteryThread()
{
    int level = m_nStartLevel;
    int posted = m_nStartPosted;
    int repeats = 0;
    int lowReadings = 0;
    int rejections = 0;
    int ring[kRingSize] = {};
    int index = 0;
    bool filling = true;
    int mean = 0;

    auto restartAveraging = [&] {
        for (int& r : ring)
            r = 0;
        mean = 0;
        index = 0;
        filling = true;
    };

    while (m_hDevice.load() != INVALID_HANDLE_VALUE) {
        int raw = 0;
        if (!ReadRaw(raw)) {
            // Only a converter closed under the thread fails; the loop check ends it.
            if (!Pause(1000)) return;
            continue;
        }
        if (raw <= 50) {
            if (lowReadings < 6) {
                ++lowReadings;
                PostLevel(5);
                restartAveraging();
                level = 5;
            }
            posted = 6;
            rejections = 0;
            if (!Pause(1000)) return;
            continue;
        }
        if (index >= kRingSize) index = 0;
        ring[index++] = raw;
        if (filling) {
            if (ring[kRingSize - 1] < 50) continue;
            filling = false;
        } else if (std::abs(raw - mean) > kMaxDeviation) {
            --index;
            if (++rejections >= kMaxRejections) {
                rejections = 0;
                restartAveraging();
                continue;
            }
            if (!Pause(kRejectPauseMs)) return;
            continue;
        }
        rejections = 0;
        lowReadings = 0;
        int sum = 0;
        for (int r : ring)
            sum += r;
        mean = sum / kRingSize;
        level = StepLevel(level, mean, m_nThresholds);
        if (repeats >= 1) {
            --repeats;
            PostLevel(level);
        } else if (level != posted) {
            PostLevel(level);
            repeats = 2;
        }
        posted = level;
        if (!Pause(1000)) return;
    }
}
