// The battery monitor: a worker thread reads the converter "ADC1:" once a second,
// averages the last 50 readings and turns the mean into a level 0 (empty) .. 5
// (full) against six thresholds with a hysteresis of 3, posting each change and
// two repeats of it to the indicator window as WM_BATTERY_LEVEL.
//
// Lifecycle: thresholds are loaded (LoadBatteryThresholds) before OpenBatteryAdc
// starts the thread; the thread only reads them. CloseAdc (also the destructor)
// stops the thread and waits for its end before closing the converter, so the
// monitor always outlives its thread. Pauses run on the virtual clock.
#pragma once

#include <atomic>
#include <functional>

#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

#define WM_BATTERY_LEVEL 0x808
#define WM_LOW_BATTERY 0xB08
#define IOCTL_ADC_READ 0x221000

inline constexpr LPCTSTR kBatteryThresholdFile = u"\\Flash Disk\\V8Uzoz\\Z8Urerir\\BatteryPartion.ini";

class CBatteryMonitor
{
public:
    static constexpr int kRingSize = 50;
    static constexpr int kHysteresis = 3;
    static constexpr int kMaxDeviation = 15;
    // A reading further from the mean is re-read after this pause; after this many
    // in a row the averaging starts again from an empty ring.
    static constexpr DWORD kRejectPauseMs = 100;
    static constexpr int kMaxRejections = 10;

    CBatteryMonitor();
    virtual ~CBatteryMonitor();
    CBatteryMonitor(const CBatteryMonitor&) = delete;
    CBatteryMonitor& operator=(const CBatteryMonitor&) = delete;

    // T[i] := the float truncated (values outside 0..32767 keep 1000), then the file.
    void LoadBatteryThresholds(const float thresholds[6]);
    // The six thresholds of "BatteryPartion.ini", 8-bit or UTF-16 text; with
    // fewer than six valid numbers in it, the defaults by system version, written
    // back as 8-bit text in one step.
    void ReadBatteryThresholdFile();
    // The first six valid fields of the file's text (empty fields skipped; a field
    // that is not a finite decimal number within 0..32767 counts as missing).
    static int ParseThresholdText(const CString& text, short values[6]);
    // 0, or -1 after the message box "不能打开ADC1" (no thread then).
    int OpenBatteryAdc();
    void CloseAdc();

    // The next level from the mean: one step at most, within 0..5.
    static int StepLevel(int level, int mean, const short thresholds[10]);

    short m_nThresholds[10];
    int m_nStartLevel = 5;
    // The level the thread takes as posted last when it starts (the launcher's
    // build takes 0, so its first report comes when the level first differs from 0).
    int m_nStartPosted = -1;
    HWND m_hTargetWnd = nullptr;
    // Where levels go; PostMessage(m_hTargetWnd, WM_BATTERY_LEVEL, level, 0) unless set.
    std::function<void(int)> m_postLevel;
    // Converter reads made by the thread (for tests that wait for a number of cycles).
    std::atomic<unsigned> m_nReads{0};

protected:
    virtual void ReportOpenFailure();

private:
    static DWORD WINAPI ThreadEntry(LPVOID self);
    void RunBatteryThread();
    bool ReadRaw(int& raw);
    void PostLevel(int level);
    // Waits on the stop event; false when the monitor is stopping.
    bool Pause(DWORD ms);

    std::atomic<HANDLE> m_hDevice;
    HANDLE m_hThread = nullptr;
    HANDLE m_hStop = nullptr;
};
