#include "acquisition/SampleThread.h"

#include <cmath>
#include <cstring>

#include "acquisition/SampleMessages.h"
#include "platform/devices/RegisterAccess.h"
#include "platform/files/FileApi.h"
#include "platform/ui/WindowApi.h"

IMPLEMENT_DYNCREATE(CSampleThread, CWinThread)

BEGIN_MESSAGE_MAP(CSampleThread, CWinThread)
ON_THREAD_MESSAGE(WM_SAMPLE_START, OnSampleStart)
ON_THREAD_MESSAGE(WM_SAMPLE_STOP, OnSampleStop)
ON_THREAD_MESSAGE(WM_SAMPLE_READ, OnSampleRead)
END_MESSAGE_MAP()

namespace
{

// Words per channel for up to 2048 samples and for 4096.
constexpr DWORD kShortFrameWords = 2048 + FPGA_FRAME_EXTRA_WORDS;
constexpr DWORD kLongFrameWords = FPGA_MAX_FRAME_WORDS;

// IOCTL_MAP_PHYSICAL takes the physical address in units of 256 bytes.
constexpr int kPhysicalShift = 8;
constexpr DWORD kPageSize = 4096;

// Intervals the board samples at exactly, codes 2..15 in this order.
constexpr float kExactIntervals[] = {0.05f, 0.1f,  0.2f,  0.4f,  0.8f,   1.6f,   3.2f,
                                     6.4f,  12.8f, 25.6f, 51.2f, 102.4f, 204.8f, 409.6f};

struct VoltageCode {
    USHORT nVolts;
    USHORT nCode;
};
constexpr VoltageCode kVoltageCodes[] = {{0, 0}, {65, 1}, {250, 2}, {500, 3}, {1000, 4}};

// Trigger-mode numbers 0..4 as the board codes them; other numbers mean 0.
constexpr USHORT kModeCodes[] = {0, 6, 7, 8, 9};

// Largest delay magnitude the sign-and-magnitude word can carry.
constexpr double kMaxDelayTicks = 2147483647.0;

} // namespace

CSampleThread::CSampleThread()
    : m_hNotifyWnd(nullptr), m_pRegs(nullptr), m_hFpga(INVALID_HANDLE_VALUE), m_nReadWords(kShortFrameWords),
      m_fInterval(0.4f), m_nGain(26), m_nSampleCount(2048), m_pRawA(new USHORT[FPGA_MAX_FRAME_WORDS]()),
      m_pRawB(new USHORT[FPGA_MAX_FRAME_WORDS]()), m_pFrame(new FpgaChannelFrame{0, m_pRawA + 2})
{
    InitializeCriticalSection(&m_csRegisters);
}

CSampleThread::~CSampleThread()
{
    delete[] m_pRawA;
    delete[] m_pRawB;
    delete m_pFrame;
    DeleteCriticalSection(&m_csRegisters);
}

LPVOID CSampleThread::MapPhysicalRegisters(DWORD dwPhysical, DWORD dwSize)
{
    if (dwPhysical % kPageSize != 0) return nullptr;
    LPVOID pVirtual = VirtualAlloc(nullptr, dwSize, MEM_RESERVE, PAGE_NOACCESS);
    if (pVirtual == nullptr) return nullptr;
    MAP_PHYSICAL_REQUEST request{pVirtual, dwPhysical >> kPhysicalShift, dwSize};
    if (!KernelIoControl(IOCTL_MAP_PHYSICAL, &request, sizeof request, nullptr, 0, nullptr)) {
        VirtualFree(pVirtual, 0, MEM_RELEASE);
        return nullptr;
    }
    return pVirtual;
}

BOOL CSampleThread::InitInstance()
{
    m_pRegs = static_cast<USHORT*>(MapPhysicalRegisters(FPGA_PHYSICAL_BASE, FPGA_WINDOW_SIZE));

    m_hFpga = CreateFile(_T("FPG1:"), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (m_hFpga == INVALID_HANDLE_VALUE) {
        // Known before the notice shows: a Sample pressed once it is answered
        // must find it.
        m_bBoardMissing = true;
        MessageBox(nullptr, kNoBoardNotice, kNoBoardCaption, MB_OK);
    }

    // The driver notifies the thread whose id it was given; with no driver the
    // write fails and no frame will ever be announced.
    DWORD nThreadId = m_nThreadID;
    DWORD nWritten = 0;
    WriteFile(m_hFpga, &nThreadId, sizeof nThreadId, &nWritten, nullptr);

    ProgramFpga();
    return TRUE;
}

int CSampleThread::ExitInstance()
{
    if (m_hFpga != INVALID_HANDLE_VALUE) CloseHandle(m_hFpga);
    m_hFpga = INVALID_HANDLE_VALUE;
    if (m_pRegs != nullptr) VirtualFree(m_pRegs, 0, MEM_RELEASE);
    m_pRegs = nullptr;
    return CWinThread::ExitInstance();
}

void CSampleThread::ProgramFpga() {}

void CSampleThread::Start()
{
    ProgramFpga();
    WriteRegister(FPGA_REG_CONTROL, 2);
}

// The board stops before its channels are re-armed: re-armed while still
// running, it would capture a frame if this thread were held before the stop,
// and that frame's notification would reach the next run after its start had
// emptied the ports, an all-zero frame taken as the run's first.
void CSampleThread::Stop()
{
    WriteRegister(FPGA_REG_CONTROL, 0);
    WriteRegister(FPGA_REG_CH1_RESET, 0);
    WriteRegister(FPGA_REG_CH2_RESET, 0);
}

void CSampleThread::AcquireFrame()
{
    ReadFrame();
}

void CSampleThread::OnSampleStart(WPARAM, LPARAM)
{
    Start();
}
void CSampleThread::OnSampleStop(WPARAM, LPARAM)
{
    Stop();
}
void CSampleThread::OnSampleRead(WPARAM, LPARAM)
{
    AcquireFrame();
}

// Without a mapped window (the left-open case of a failed mapping) writes are
// dropped and reads give 0, so the thread runs on without touching memory that
// is not the board.
void CSampleThread::WriteRegister(DWORD dwOffset, USHORT nValue)
{
    if (m_pRegs != nullptr) WRITE_REGISTER_USHORT(m_pRegs + dwOffset / 2, nValue);
}

USHORT CSampleThread::ReadRegister(DWORD dwOffset)
{
    return m_pRegs != nullptr ? READ_REGISTER_USHORT(m_pRegs + dwOffset / 2) : 0;
}

void CSampleThread::ReadFrame()
{
    ReadRegister(FPGA_REG_CH1_DATA);
    ReadRegister(FPGA_REG_CH1_DATA);
    ReadRegister(FPGA_REG_CH2_DATA);
    ReadRegister(FPGA_REG_CH2_DATA);
    const DWORD nWords = m_nReadWords < kLongFrameWords ? m_nReadWords : kLongFrameWords;
    for (DWORD i = 0; i < nWords; ++i) {
        m_pRawA[i] = ReadRegister(FPGA_REG_CH1_DATA);
        m_pRawB[i] = ReadRegister(FPGA_REG_CH2_DATA);
    }
    if (m_pRawA[0] != FRAME_START_WORD || m_pRawB[0] != FRAME_START_WORD) {
        WriteRegister(FPGA_REG_CH1_RESET, 0);
        WriteRegister(FPGA_REG_CH2_RESET, 0);
    }
}

int CSampleThread::IntervalCode(float fInterval)
{
    // 0.025 µs is matched loosely (the only interval below 0.05 the settings offer);
    // the difference is narrowed to float before it is compared.
    if (std::fabs(static_cast<float>(static_cast<double>(fInterval) - 0.025)) < 0.001f) return 1;
    for (int i = 0; i < static_cast<int>(std::size(kExactIntervals)); ++i)
        if (fInterval == kExactIntervals[i]) return i + 2;
    if (fInterval == 0.0167f) return 0;
    return -1;
}

void CSampleThread::SetInterval(float fInterval)
{
    LockRegisters();
    m_fInterval = fInterval;
    const int nCode = IntervalCode(fInterval);
    if (nCode >= 0) WriteRegister(FPGA_REG_INTERVAL, static_cast<USHORT>(nCode));
    UnlockRegisters();
}

void CSampleThread::SetLength(USHORT nSamples)
{
    LockRegisters();
    if (nSamples > 2048) {
        WriteRegister(FPGA_REG_LENGTH, 2);
        m_nReadWords = kLongFrameWords;
    } else {
        WriteRegister(FPGA_REG_LENGTH, 0);
        m_nReadWords = kShortFrameWords;
    }
    UnlockRegisters();
}

void CSampleThread::SetVoltage(USHORT nVolts)
{
    for (const VoltageCode& v : kVoltageCodes)
        if (v.nVolts == nVolts) {
            LockRegisters();
            WriteRegister(FPGA_REG_VOLTAGE, v.nCode);
            UnlockRegisters();
            return;
        }
}

void CSampleThread::SetReg08(USHORT nValue)
{
    const auto nCode = static_cast<unsigned>(nValue * 1000 / 16.7);
    LockRegisters();
    WriteRegister(FPGA_REG_08, static_cast<USHORT>(nCode));
    UnlockRegisters();
}

void CSampleThread::SetMode(USHORT nMode)
{
    const USHORT nCode = nMode < std::size(kModeCodes) ? kModeCodes[nMode] : 0;
    LockRegisters();
    WriteRegister(FPGA_REG_MODE, nCode);
    UnlockRegisters();
}

DWORD CSampleThread::DelayWord(float fInterval, LONG nPoints)
{
    // One sample point is 2 x (interval / 0.05) board ticks (16 at 0.4 µs).
    double t = 2.0 * (fInterval / 0.05) * nPoints;
    if (std::isnan(t)) t = 0.0;
    if (t > kMaxDelayTicks) t = kMaxDelayTicks;
    if (t < -kMaxDelayTicks) t = -kMaxDelayTicks;
    const auto nTicks = static_cast<LONG>(t);
    return nTicks < 0 ? 0x80000000u | static_cast<DWORD>(-nTicks) : static_cast<DWORD>(nTicks);
}

void CSampleThread::WriteDelayPair(DWORD dwHiOffset, LONG nPoints)
{
    LockRegisters();
    const DWORD dwWord = DelayWord(m_fInterval, nPoints);
    WriteRegister(dwHiOffset, static_cast<USHORT>(dwWord >> 16));
    WriteRegister(dwHiOffset + 4, static_cast<USHORT>(dwWord & 0xFFFF));
    UnlockRegisters();
}

void CSampleThread::SetDelay1(LONG nPoints)
{
    WriteDelayPair(FPGA_REG_DELAY1_HI, nPoints);
}
void CSampleThread::SetDelay2(LONG nPoints)
{
    WriteDelayPair(FPGA_REG_DELAY2_HI, nPoints);
}

void CSampleThread::SetGainA(USHORT nGain)
{
    LockRegisters();
    WriteRegister(FPGA_REG_GAIN, nGain);
    UnlockRegisters();
}

void CSampleThread::SetGainB(USHORT nGain)
{
    LockRegisters();
    WriteRegister(FPGA_REG_GAIN, static_cast<USHORT>(nGain + 200));
    UnlockRegisters();
}

void CSampleThread::SetReg8C(SHORT nValue)
{
    LockRegisters();
    WriteRegister(FPGA_REG_8C, static_cast<USHORT>(nValue));
    UnlockRegisters();
}

void CSampleThread::ClearChannels()
{
    WriteRegister(FPGA_REG_CH1_RESET, 0);
    WriteRegister(FPGA_REG_CH2_RESET, 0);
}

void CSampleThread::AttachFrame(FpgaChannelFrame* pFrame, const USHORT* pRaw)
{
    pFrame->dwHeader = static_cast<DWORD>(pRaw[0]) | (static_cast<DWORD>(pRaw[1]) << 16);
    pFrame->pSamples = pRaw + 2;
}
