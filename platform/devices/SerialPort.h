// CSerialPort: a numbered serial port of the instrument on a serial device node
// of the host (termios), with a monitor thread that reports every received byte
// to the owner window as WM_SERIAL_CHAR (wParam = the byte, lParam = the port
// number). SerialPorts.h says which node "COMn" is; COM4 is the power board.
//
// Settings: baud rates 110 ... 115200 of the usual series; parity 'N', 'E', 'O',
// 'M' or 'S'; 5 to 8 data bits; 1 or 2 stop bits. The line is raw (no echo, no
// translation, no flow control). A pseudo-terminal keeps the baud rate and the
// stop bits but always carries 8 data bits without parity. Each block read is logged as "serial-received"
// ("COM4 10270000") once its characters are posted (also when EV_RXCHAR is
// not asked for and nothing is posted). Of the event mask only EV_RXCHAR has an effect:
// a pseudo-terminal and most USB adapters have no CTS line to watch.
//
// Lifecycle: InitPort (owner thread) opens and sets up the port and remembers
// the owner; StartMonitoring starts the monitor thread; WriteToPort writes on
// the caller's thread; ClosePort signals the monitor to end, waits for it and
// closes the node (the destructor does the same). The monitor thread touches
// nothing but the node and PostMessage, so the owner may be busy or gone: a
// post to a destroyed window simply fails.
#pragma once

#include <atomic>
#include <thread>

#include "platform/base/Win32Types.h"

class CWnd;

#define WM_SERIAL_CHAR 0x0407
#define EV_RXCHAR 0x0001
#define EV_CTS 0x0008

class CSerialPort
{
public:
    CSerialPort();
    virtual ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // TRUE when the port is open with these settings (an open port is closed
    // first). FALSE with the last error: ERROR_FILE_NOT_FOUND for a port the
    // instrument does not have, ERROR_INVALID_PARAMETER for a setting the port
    // cannot take, ERROR_OPEN_FAILED when the node does not open.
    BOOL InitPort(CWnd* pPortOwner, UINT portnr, UINT baud, char parity, UINT databits, UINT stopbits,
                  DWORD dwCommEvents, UINT writebuffersize);
    // FALSE when the port is not open or already monitored.
    BOOL StartMonitoring();
    // Writes at most the write buffer's size of `data` (the rest is cut off);
    // returns the number of bytes written, 0 on a closed port.
    int WriteToPort(const BYTE* data, int length);
    void ClosePort();

    BOOL IsOpen() const { return m_fd >= 0; }
    UINT GetPortNumber() const { return m_nPortNr; }
    DWORD GetCommEvents() const { return m_dwCommEvents; }
    UINT GetWriteBufferSize() const { return m_nWriteBufferSize; }

private:
    void Monitor();

    int m_fd = -1;
    int m_wake[2] = {-1, -1};
    HWND m_hOwner = nullptr;
    UINT m_nPortNr = 0;
    DWORD m_dwCommEvents = 0;
    UINT m_nWriteBufferSize = 0;
    std::thread m_monitor;
};
