// Which serial device node of the host a numbered port "COMn" of the instrument
// is. bench.ini [serial] `comN` names it: "power_board" for the simulated power
// board (PowerBoard.h), or the path of a host node ("/dev/ttyUSB0") for a real
// board. Without a setting COM4 is the simulated power board, as on the
// instrument, and every other number has no port.
#pragma once

#include <string>

#include "platform/base/Win32Types.h"

namespace platform::devices
{

// The node of port `number`, or ERROR_FILE_NOT_FOUND (nothing there) or
// ERROR_OPEN_FAILED (the simulated board could not make its pair) with "".
DWORD SerialPortNode(UINT number, std::string* node);

} // namespace platform::devices
