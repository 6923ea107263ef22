// CSerialOperator: sends a command, given as hexadecimal text, to the power
// board on a serial port (COM4, 9600 baud, 8 data bits, no parity, 1 stop bit
// unless set otherwise) once or periodically, and posts the board's replies,
// decoded to numbers, to a target window.
//
// Replies, by m_nReplyMode:
//   1  m_nReplyLength bytes (4), least significant first; a reply is decoded when
//      the first byte of the next one arrives (the board sends no end mark). The
//      value goes out as wParam = magnitude, lParam 1 (>= 0) or 2 (negative).
//   2  two decimal digits d1 d2, posted at once as (d1 + d2 x 0.01) x 100 in single
//      precision, truncated (so "15" gives 104), lParam 1.
//
// Lifecycle: made by CSerialPwrThread on WM_PWR_OPEN, which also gives it its
// hidden window (template IDD 164, never shown) on that thread, so the timer
// ticks and the port's WM_SERIAL_CHAR arrive on the same thread as the thread's
// own messages: the operator's state has one thread only. Without a window the
// operator still sends, but has no timer and hears no reply. ClosePort runs on
// destruction; the owner destroys the window first.
#pragma once

#include "platform/devices/SerialPort.h"
#include "platform/ui/Dialog.h"

class CSerialOperator : public CDialog
{
    DECLARE_DYNAMIC(CSerialOperator)
public:
    enum { IDD = 164 };
    // The port's write buffer: a longer command is cut to it.
    static constexpr int kWriteBufferSize = 512;
    // A hexadecimal reply holds at most a 32-bit value.
    static constexpr int kMaxHexReplyBytes = 4;

    explicit CSerialOperator(CWnd* pParent = nullptr);
    ~CSerialOperator() override;

    BOOL OpenPort();
    void ClosePort();
    void SetCommand(HWND hTarget, UINT nMessage, const CString& strCommand, UINT_PTR nTimerId, UINT nPeriod,
                    int nReplyLength);
    void SendCommand();
    void SendRepeated(const CString& strCommand);
    void StopCommand(UINT_PTR nTimerId);

    CSerialPort m_port;
    int m_nPortNumber = 4;
    int m_nBaud = 9600;
    int m_nDataBits = 8;
    char m_cParity = 'N';
    int m_nStopBits = 1;
    CString m_strCommand;
    HWND m_hTarget = nullptr;
    UINT m_nTargetMsg = 0;
    int m_nReplyLength = 0;
    int m_nReplyMode = 1;
    int m_nReceived = 0;
    CString m_strReply;
    BOOL m_bSecondDigit = FALSE;
    float m_fDecimal = 0.0f;
    BOOL m_bPortOpen = TRUE;

    void OnTimer(UINT_PTR nIDEvent);
    LRESULT OnSerialChar(WPARAM wParam, LPARAM lParam);

protected:
    DECLARE_MESSAGE_MAP()

private:
    void WriteCommand(const CString& strCommand);
    void DecodeHexReply();
    void PostValue(WPARAM wParam, LPARAM lParam);
};
