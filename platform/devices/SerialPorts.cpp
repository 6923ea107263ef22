#include "platform/devices/SerialPorts.h"

#include "platform/base/BenchSettings.h"
#include "platform/devices/PowerBoard.h"

namespace platform::devices
{

DWORD SerialPortNode(UINT number, std::string* node)
{
    node->clear();
    std::string key = "com" + std::to_string(number);
    std::string setting = bench::Get("serial", key, number == 4 ? "power_board" : "");
    if (setting.empty() || setting == "none") return ERROR_FILE_NOT_FOUND;
    if (setting == "power_board") {
        *node = PowerBoard::SlaveNode();
        return node->empty() ? ERROR_OPEN_FAILED : ERROR_SUCCESS;
    }
    // A host path only: a setting is never a command or a pattern.
    if (setting.front() != '/') return ERROR_FILE_NOT_FOUND;
    *node = setting;
    return ERROR_SUCCESS;
}

} // namespace platform::devices
