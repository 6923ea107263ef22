// CSampleThread: the acquisition thread base. It owns the board's register
// window and the "FPG1:" driver handle, encodes the sampling settings into
// register values, starts and stops the board and reads one frame of both
// channels per driver notification. It holds no measuring logic: CSample derives
// from it and is the class the testing programs start.
//
// Lifecycle: created suspended from its run-time class (AfxBeginThread with
// CREATE_SUSPENDED); the creator hands over m_hNotifyWnd (and, in CSample, the
// component and the parameter block), then resumes it. InitInstance then runs on
// the new thread: map the window, open "FPG1:" (a failure is reported in a
// message box shown by the UI thread, and start-up goes on; BoardMissing()
// then tells the main dialog, which starts no run), hand the driver this
// thread's id, program the board. The thread then pumps its queue until the
// process ends; ExitInstance closes the driver and releases the window.
//
// Threads: the register writers run on the acquisition thread, except the gain
// and delay writes that CSample lets the UI thread make. Every writer takes the
// register lock, and the two-store sequences (gain then gain + 200, both delay
// pairs HI then LO) are made under one hold of it, so the other thread never
// finds a pair half written. The raw buffers belong to the acquisition thread.
#pragma once

#include <atomic>

#include "acquisition/FpgaRegisters.h"
#include "platform/threads/CriticalSection.h"
#include "platform/threads/WinThread.h"

class CSampleThread : public CWinThread
{
    DECLARE_DYNCREATE(CSampleThread)
public:
    CSampleThread();
    ~CSampleThread() override;
    CSampleThread(const CSampleThread&) = delete;
    CSampleThread& operator=(const CSampleThread&) = delete;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // Reserves an inaccessible range and has the kernel map the physical range
    // there. 0 when the address is not page-aligned or the range cannot be
    // reserved or mapped: an unmapped reserved range is released rather than
    // handed out, since any access to it would fault.
    static LPVOID MapPhysicalRegisters(DWORD dwPhysical, DWORD dwSize);

    // The board operations; CSample overrides them. Start = ProgramFpga, then
    // run; Stop = stop, then both channel resets; AcquireFrame is the frame slot
    // that WM_SAMPLE_READ reaches (here: ReadFrame).
    virtual void ProgramFpga();
    virtual void Start();
    virtual void Stop();
    virtual void AcquireFrame();

    // Both channels into the raw buffers: two discarded reads per port, then
    // m_nReadWords words of each, alternately. A missing start word on either
    // channel resets both; the frame is still handed on.
    void ReadFrame();

    // Register writers (encodings in SampleThread.cpp). Settings outside a code
    // table leave their register as it was.
    void SetInterval(float fInterval);
    void SetLength(USHORT nSamples);
    void SetVoltage(USHORT nVolts);
    void SetReg08(USHORT nValue);
    void SetMode(USHORT nMode);
    void SetDelay1(LONG nPoints);
    void SetDelay2(LONG nPoints);
    void SetGainA(USHORT nGain);
    void SetGainB(USHORT nGain);
    void SetReg8C(SHORT nValue);
    void ClearChannels();
    static void AttachFrame(FpgaChannelFrame* pFrame, const USHORT* pRaw);

    // The notice of a board this program could not open, and its caption.
    static constexpr const TCHAR* kNoBoardNotice = _T("不能打开FPGA采集接口");
    static constexpr const TCHAR* kNoBoardCaption = _T("提示");
    // TRUE once InitInstance found that "FPG1:" cannot be opened (another
    // program holds the board, or there is none): no frame will ever come to
    // this thread. FALSE before it has tried.
    BOOL BoardMissing() const { return m_bBoardMissing.load() ? TRUE : FALSE; }

    // The board's code of an interval, -1 when the interval has none.
    static int IntervalCode(float fInterval);
    // The 32-bit delay word (sign and magnitude, board ticks) of a delay in
    // sample points at an interval; saturates at 31 bits of magnitude.
    static DWORD DelayWord(float fInterval, LONG nPoints);

    HWND m_hNotifyWnd;
    USHORT* m_pRegs;
    HANDLE m_hFpga;
    DWORD m_nReadWords;
    std::atomic<float> m_fInterval;     // µs, as last given to SetInterval
    std::atomic<SHORT> m_nGain;         // 2..200 (managed by CSample)
    std::atomic<USHORT> m_nSampleCount; // 1..4096 (managed by CSample)
    USHORT* m_pRawA;                    // FPGA_MAX_FRAME_WORDS words each
    USHORT* m_pRawB;
    FpgaChannelFrame* m_pFrame;

protected:
    // Held around each register sequence; recursive.
    void LockRegisters() { EnterCriticalSection(&m_csRegisters); }
    void UnlockRegisters() { LeaveCriticalSection(&m_csRegisters); }
    void WriteRegister(DWORD dwOffset, USHORT nValue);
    USHORT ReadRegister(DWORD dwOffset);

    void OnSampleStart(WPARAM wParam, LPARAM lParam);
    void OnSampleStop(WPARAM wParam, LPARAM lParam);
    void OnSampleRead(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    void WriteDelayPair(DWORD dwHiOffset, LONG nPoints);

    CRITICAL_SECTION m_csRegisters;
    // Written once by InitInstance, read by the UI thread.
    std::atomic<bool> m_bBoardMissing{false};
};
