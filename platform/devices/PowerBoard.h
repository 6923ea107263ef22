// The instrument's power board behind COM4, simulated on a pseudo-terminal pair:
// the board holds the master side, the program opens the slave side, a real
// serial device node of Linux, and sets it up with termios like any other port.
//
// What the board answers (bench.ini [power_board]; each received byte is a
// command of its own, other bytes are ignored):
//   0xA1  the 32-bit value `value` (default 10000), 4 bytes, least significant first;
//   0xA2  the two characters of `digits` (default "37"), as two ASCII bytes;
//   with `silent = 1` it answers nothing (a board that is switched off).
// Each command and answer is logged ("power-board-command", "power-board-reply").
//
// Lifecycle: one board per process, made by the first SlaveNode() and ended
// with the process's static objects: its thread is stopped and waited for there,
// so no command is still being answered at exit. The board keeps a slave
// descriptor of its own open, so the pair stays up while programs open and
// close the port.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::devices
{

class PowerBoard
{
public:
    static constexpr unsigned char kCommandValue = 0xA1;
    static constexpr unsigned char kCommandDigits = 0xA2;

    // The slave's device node ("/dev/pts/N"); "" when no pair could be made.
    static std::string SlaveNode();
    // The answer to one received byte under the current settings (empty: none).
    static std::vector<unsigned char> Answer(unsigned char command);
};

} // namespace platform::devices
