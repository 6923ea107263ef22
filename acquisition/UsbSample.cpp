/*
 * Runs one USB acquisition per WM_SAMPLE_START on this thread. PrepareTransfer copies the member
 * settings into the transfer block as the bytes the board takes, and Start writes them to the
 * board's registers under the acquisition lock, triggers, reads one block into m_pSamples and
 * posts WM_FRAME_READY. Stop sets the cancel flag, cancels any pending read, zeroes the control
 * and voltage registers and closes the device; Start then returns at once until OpenDevice clears
 * the flag. WM_SAMPLE_READ does nothing here.
 */
#include "acquisition/UsbSample.h"

#include <algorithm>
#include <new>

#include "acquisition/SampleMessages.h"
#include "base/NumericHelpers.h"
#include "devaccess/QVXDll.h"
#include "platform/threads/Clock.h"
#include "platform/ui/WindowApi.h"

IMPLEMENT_DYNCREATE(CUsbSample, CWinThread)

BEGIN_MESSAGE_MAP(CUsbSample, CWinThread)
ON_THREAD_MESSAGE(WM_SAMPLE_START, OnSampleStart)
ON_THREAD_MESSAGE(WM_SAMPLE_STOP, OnSampleStop)
ON_THREAD_MESSAGE(WM_SAMPLE_READ, OnSampleRead)
END_MESSAGE_MAP()

namespace
{

// Board registers.
constexpr WORD kRegUsbControl = 0xE604;
constexpr WORD kRegControl = 0xA000;
constexpr WORD kRegZero1 = 0xA001;
constexpr WORD kRegZero2 = 0xA002;
constexpr WORD kRegStart = 0xA003;
constexpr WORD kRegGain1 = 0xA004;
constexpr WORD kRegGain2 = 0xA005;
constexpr WORD kRegGain3 = 0xA006;
constexpr WORD kRegZero7 = 0xA007;
constexpr WORD kRegLengthLow = 0xA008;
constexpr WORD kRegLengthHigh = 0xA009;
constexpr WORD kRegCountLow = 0xA00A;
constexpr WORD kRegCountHigh = 0xA00B;
constexpr WORD kRegInterval = 0xA00E;
constexpr WORD kRegVoltage = 0xA00F;

// Written to kRegUsbControl one after another, in this order, at the start of every acquisition.
constexpr BYTE kUsbControlSequence[] = {0x80, 2, 4, 6, 8, 0};
constexpr BYTE kTrigger = 0xF8;
// Mode 6 reads 2 bytes per sample and any other mode 4, so 1024 samples request 2048 or 4096
// bytes.
constexpr DWORD kHalfBytesMode = 6;
constexpr DWORD kSettleMs = 20;
constexpr SHORT kDefaultSleepMs = 20;
// A sleep below this, zero or negative included, is replaced by kDefaultSleepMs before the
// trigger.
constexpr SHORT kShortestSleepMs = 10;
constexpr LONG kLongestLength = 0x10000;

void Out(HANDLE device, WORD reg, BYTE value)
{
    QVX_USBOutb(device, reg, static_cast<signed char>(value));
}

} // namespace

CUsbSample::CUsbSample()
    : m_hNotifyWnd(nullptr), m_pSamples(new BYTE[kSampleBufferBytes]()), m_nDone(0), m_nCancel(0),
      m_nSleepMs(kDefaultSleepMs), m_nLengthBase(0), m_fInterval(0.0f), m_nVoltage(0), m_nGain(0), m_nLengthOffset(0),
      m_nSampleCount(1024), m_nStartCode(0xA1), m_pLock(nullptr), m_hDevice(INVALID_HANDLE_VALUE), m_nMode(7),
      m_pTransfer(new UsbTransferBlock())
{
}

CUsbSample::~CUsbSample()
{
    if (m_hDevice != INVALID_HANDLE_VALUE) QVX_DeviceClose(m_hDevice);
    // The lock is null when InitInstance never ran.
    if (m_pLock) {
        DeleteCriticalSection(m_pLock);
        delete m_pLock;
    }
    delete[] m_pSamples;
    delete m_pTransfer;
}

BOOL CUsbSample::InitInstance()
{
    // Created only once; a later InitInstance keeps the existing lock.
    if (!m_pLock) {
        m_pLock = new CRITICAL_SECTION;
        InitializeCriticalSection(m_pLock);
    }
    OpenDevice();
    return TRUE;
}

BOOL CUsbSample::OpenDevice()
{
    // Clearing both flags lets a start after Stop run again; an open handle is closed first so
    // reopening leaks none.
    m_nDone = 0;
    m_nCancel = 0;
    if (m_hDevice != INVALID_HANDLE_VALUE) QVX_DeviceClose(m_hDevice);
    m_hDevice = QVX_DeviceOpen();
    return m_hDevice != INVALID_HANDLE_VALUE;
}

void CUsbSample::CloseDevice()
{
    if (m_hDevice == INVALID_HANDLE_VALUE) return;
    QVX_DeviceClose(m_hDevice);
    m_hDevice = INVALID_HANDLE_VALUE;
}

BYTE CUsbSample::ClampGain(SHORT nGain)
{
    // 250 gives 200, -5 gives 0.
    return static_cast<BYTE>(std::clamp<SHORT>(nGain, 0, 200));
}

BYTE CUsbSample::VoltageByte(USHORT nVolts)
{
    switch (nVolts) {
    case 65:
        return 0x6E;
    case 250:
        return 0x2E;
    case 500:
        return 0x5E;
    case 1000:
        return 0x1E;
    // Any other voltage gives 0, the byte also written to kRegVoltage after every read.
    default:
        return 0;
    }
}

void CUsbSample::PrepareTransfer()
{
    UsbTransferBlock& t = *m_pTransfer;
    t.hDevice = m_hDevice;
    t.hNotifyWnd = m_hNotifyWnd;
    t.nMode = m_nMode;
    t.nSampleCount = m_nSampleCount;
    t.nConstant30 = 30;
    // A negative index is sent as code 0.
    t.nIntervalCode = static_cast<DWORD>(std::max(IntervalToIndex(m_fInterval), 0));
    t.nVoltage = VoltageByte(m_nVoltage);
    t.nGain = ClampGain(m_nGain);
    // Base 4000 with offset -100 gives 3900 = 0x0F3C, low byte 0x3C and high byte 0x0F; a negative
    // sum becomes 0.
    const LONG length = std::clamp<LONG>(static_cast<LONG>(m_nLengthBase) + m_nLengthOffset, 0, kLongestLength);
    t.nLengthLow = static_cast<BYTE>(length & 0xFF);
    t.nLengthHigh = static_cast<BYTE>((length >> 8) & 0xFF);
    // Only the low 16 bits of the count reach the board: 1024 gives low 0x00, high 0x04.
    t.nCountLow = static_cast<BYTE>(m_nSampleCount & 0xFF);
    t.nCountHigh = static_cast<BYTE>((m_nSampleCount >> 8) & 0xFF);
    t.nStartCode = m_nStartCode;
    t.nSleepMs = m_nSleepMs;
    t.pDone = &m_nDone;
    t.pCancel = &m_nCancel;
    t.pSamples = m_pSamples;
    t.pLock = m_pLock;
}

void CUsbSample::Start()
{
    PrepareTransfer();
    const UsbTransferBlock& t = *m_pTransfer;
    // After Stop, or with no lock, the start ends without posting any message.
    if (*t.pCancel == 1 || !t.pLock) return;
    EnterCriticalSection(t.pLock);
    for (BYTE value : kUsbControlSequence)
        Out(t.hDevice, kRegUsbControl, value);
    Out(t.hDevice, kRegControl, 0);
    Out(t.hDevice, kRegInterval, static_cast<BYTE>(t.nIntervalCode & 0xFF));
    Out(t.hDevice, kRegVoltage, t.nVoltage);
    Out(t.hDevice, kRegZero1, 0);
    Out(t.hDevice, kRegZero2, 0);
    Out(t.hDevice, kRegGain1, t.nGain);
    Out(t.hDevice, kRegGain2, t.nGain);
    Out(t.hDevice, kRegGain3, t.nGain);
    Out(t.hDevice, kRegZero7, 0);
    Out(t.hDevice, kRegLengthLow, t.nLengthLow);
    Out(t.hDevice, kRegLengthHigh, t.nLengthHigh);
    Out(t.hDevice, kRegCountLow, t.nCountLow);
    Out(t.hDevice, kRegCountHigh, t.nCountHigh);
    Out(t.hDevice, kRegStart, t.nStartCode);

    // The wait lies between the start code and the trigger byte.
    Sleep(static_cast<DWORD>(t.nSleepMs < kShortestSleepMs ? kDefaultSleepMs : t.nSleepMs));
    Out(t.hDevice, kRegStart, kTrigger);

    const DWORD requested = t.nSampleCount * (t.nMode == kHalfBytesMode ? 2 : 4);
    DWORD bytes = requested;
    const int read = QVX_ReadAI(t.hDevice, t.pSamples, &bytes, 1);

    // After the read the board gets 20 ms, then any pending read is cancelled and control and
    // voltage are zeroed.
    Sleep(kSettleMs);
    QVX_CancelRead(t.hDevice);
    Out(t.hDevice, kRegControl, 0);
    Out(t.hDevice, kRegVoltage, 0);

    *t.pDone = 1;
    // wParam is 2 only when the run was not cancelled and the read failed or came short; a
    // cancelled run reports 1, and the message is posted while the lock is still held.
    const bool failed = read == 0 || bytes != requested;
    PostMessage(t.hNotifyWnd, WM_FRAME_READY, *t.pCancel == 0 && failed ? 2 : 1, 0);
    LeaveCriticalSection(t.pLock);
}

void CUsbSample::CancelTransfer()
{
    // Takes no lock, so a read still running in Start ends early and reports with the cancel flag
    // set.
    m_nCancel = 1;
    QVX_CancelRead(m_hDevice);
    Out(m_hDevice, kRegControl, 0);
    Out(m_hDevice, kRegVoltage, 0);
}

void CUsbSample::ClearControl()
{
    Out(m_hDevice, kRegControl, 0);
}

void CUsbSample::Stop()
{
    m_nCancel = 1;
    CancelTransfer();
    // The handle becomes invalid, so a later start needs OpenDevice first.
    CloseDevice();
}

void CUsbSample::OnSampleStart(WPARAM, LPARAM)
{
    Start();
}

void CUsbSample::OnSampleStop(WPARAM, LPARAM)
{
    Stop();
}

void CUsbSample::OnSampleRead(WPARAM, LPARAM) {}
