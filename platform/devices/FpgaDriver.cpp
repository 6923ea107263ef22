#include "platform/devices/FpgaDriver.h"

#include <cstring>
#include <string>

#include "platform/base/BenchSettings.h"
#include "platform/base/LastError.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/FpgaBoard.h"

namespace platform::devices
{

std::shared_ptr<KernelObject> FpgaDriver::Open()
{
    if (!bench::GetBool("acquisition", "present", true)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    FpgaBoard::Instance();
    return std::make_shared<FpgaDriver>();
}

BOOL FpgaDriver::Write(const void* buffer, DWORD toWrite, DWORD* written)
{
    if (written) *written = 0;
    if (!buffer || toWrite != 4) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD threadId = 0;
    std::memcpy(&threadId, buffer, 4);
    m_threadId = threadId;
    FpgaBoard::Instance().SetNotifyThread(threadId);
    FpgaBoard::ClaimOwnership();
    LogEvent("fpga-thread", std::to_string(threadId));
    if (written) *written = 4;
    return TRUE;
}

void FpgaDriver::OnClose()
{
    auto& board = FpgaBoard::Instance();
    if (m_threadId != 0 && board.NotifyThread() == m_threadId) board.SetNotifyThread(0);
}

} // namespace platform::devices
