// CUsbSample: the acquisition thread of a board attached over USB. It programs
// the board through QVXDll, reads one block of samples per WM_SAMPLE_START and
// reports it to m_hNotifyWnd with WM_FRAME_READY (wParam 1 a full block, 2 a
// failed or short read).
//
// Lifecycle: created suspended from its run-time class "CUsbSample"; the creator
// sets m_hNotifyWnd and the sampling fields, then resumes it. InitInstance, on
// the new thread, creates the acquisition lock and opens the device, so a start
// always finds both. Stop cancels a pending read, closes the device and leaves
// the cancel flag set: later starts do nothing until OpenDevice clears it.
//
// Threads: Start and Stop run on this thread from its queue; the lock is held
// around one whole acquisition (the device-access library takes none).
#pragma once

#include "platform/threads/CriticalSection.h"
#include "platform/threads/WinThread.h"

// The values of one acquisition, filled by PrepareTransfer before each start.
struct UsbTransferBlock {
    HANDLE hDevice;
    HWND hNotifyWnd;
    DWORD nMode;
    DWORD nSampleCount;
    DWORD nConstant30;
    DWORD nIntervalCode;
    BYTE nVoltage;
    BYTE nGain;
    BYTE nLengthLow;
    BYTE nLengthHigh;
    BYTE nCountLow;
    BYTE nCountHigh;
    BYTE nStartCode;
    SHORT nSleepMs;
    volatile DWORD* pDone;
    volatile DWORD* pCancel;
    BYTE* pSamples;
    CRITICAL_SECTION* pLock;
};

class CUsbSample : public CWinThread
{
    DECLARE_DYNCREATE(CUsbSample)
public:
    static constexpr DWORD kSampleBufferBytes = 262144;

    CUsbSample();
    ~CUsbSample() override;
    CUsbSample(const CUsbSample&) = delete;
    CUsbSample& operator=(const CUsbSample&) = delete;

    // Creates the lock and opens the device; TRUE even without a device (a start
    // then reports a failed read).
    BOOL InitInstance() override;
    BOOL OpenDevice();
    void CloseDevice();

    void Start();
    void Stop();
    void PrepareTransfer();
    void CancelTransfer();
    void ClearControl();
    static BYTE ClampGain(SHORT nGain);
    static BYTE VoltageByte(USHORT nVolts);

    HWND m_hNotifyWnd;
    BYTE* m_pSamples;
    volatile DWORD m_nDone;
    volatile DWORD m_nCancel;
    SHORT m_nSleepMs;
    USHORT m_nLengthBase;
    float m_fInterval;
    USHORT m_nVoltage;
    SHORT m_nGain;
    SHORT m_nLengthOffset;
    DWORD m_nSampleCount;
    BYTE m_nStartCode;
    CRITICAL_SECTION* m_pLock;
    HANDLE m_hDevice;
    DWORD m_nMode;
    UsbTransferBlock* m_pTransfer;

protected:
    void OnSampleStart(WPARAM wParam, LPARAM lParam);
    void OnSampleStop(WPARAM wParam, LPARAM lParam);
    void OnSampleRead(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};
