/*
 * Runs a serial exchange for a target window. OpenPort starts monitoring m_port with this dialog
 * as owner. SetCommand stores the target, command and reply length, then either sends once or
 * starts a timer whose ticks resend. Each received byte arrives as WM_SERIAL_CHAR; a reply length
 * of 2 reads two decimal digits, while length 4 reads hex bytes. The decoded value is posted to
 * the target, and StopCommand kills the timer and clears the reply state.
 */
#include "launcher/SerialOperator.h"

#include <algorithm>
#include <string>
#include <vector>

#include "framework/TextNumbers.h"
#include "platform/ui/WindowApi.h"

IMPLEMENT_DYNAMIC(CSerialOperator, CDialog)

BEGIN_MESSAGE_MAP(CSerialOperator, CDialog)
ON_WM_TIMER()
ON_MESSAGE(WM_SERIAL_CHAR, OnSerialChar)
END_MESSAGE_MAP()

CSerialOperator::CSerialOperator(CWnd* pParent) : CDialog(IDD, pParent) {}

CSerialOperator::~CSerialOperator()
{
    ClosePort();
}

BOOL CSerialOperator::OpenPort()
{
    m_bPortOpen = m_port.InitPort(this, static_cast<UINT>(m_nPortNumber), static_cast<UINT>(m_nBaud), m_cParity,
                                  static_cast<UINT>(m_nDataBits), static_cast<UINT>(m_nStopBits), EV_RXCHAR | EV_CTS,
                                  kWriteBufferSize);
    // Monitoring starts only after a successful open, and m_bPortOpen records the outcome.
    if (m_bPortOpen) m_port.StartMonitoring();
    return m_bPortOpen;
}

void CSerialOperator::ClosePort()
{
    m_port.ClosePort();
}

void CSerialOperator::SetCommand(HWND hTarget, UINT nMessage, const CString& strCommand, UINT_PTR nTimerId,
                                 UINT nPeriod, int nReplyLength)
{
    // The target and message are replaced only together, so if either is missing the earlier pair
    // stays.
    if (hTarget && nMessage) {
        m_hTarget = hTarget;
        m_nTargetMsg = nMessage;
    }
    if (!strCommand.IsEmpty()) m_strCommand = strCommand;
    m_nReplyLength = nReplyLength;
    // Only lengths 4 and 2 change the mode; any other length keeps the earlier one.
    if (nReplyLength == 4)
        m_nReplyMode = 1;
    else if (nReplyLength == 2)
        m_nReplyMode = 2;
    if (nTimerId != 0) {
        // Without a window no timer starts, and nothing is sent now.
        if (GetSafeHwnd()) SetTimer(nTimerId, nPeriod, nullptr);
    } else {
        SendCommand();
    }
}

void CSerialOperator::WriteCommand(const CString& strCommand)
{
    std::vector<BYTE> bytes = HexTextToBytes(strCommand);
    // Bytes past kWriteBufferSize, the write buffer size given to InitPort, are dropped.
    if (bytes.size() > static_cast<std::size_t>(kWriteBufferSize)) bytes.resize(kWriteBufferSize);
    if (!bytes.empty()) m_port.WriteToPort(bytes.data(), static_cast<int>(bytes.size()));
}

void CSerialOperator::SendCommand()
{
    WriteCommand(m_strCommand);
}

void CSerialOperator::SendRepeated(const CString& strCommand)
{
    // Five writes back to back, with no pause between them.
    for (int i = 0; i < 5; ++i)
        WriteCommand(strCommand);
}

void CSerialOperator::StopCommand(UINT_PTR nTimerId)
{
    if (!GetSafeHwnd()) return;
    KillTimer(nTimerId);
    // Clearing the message number makes PostValue drop anything decoded afterwards.
    m_nTargetMsg = 0;
    m_nReceived = 0;
    m_nReplyLength = 0;
    m_strReply.Empty();
    m_bSecondDigit = FALSE;
    m_fDecimal = 0.0f;
}

void CSerialOperator::OnTimer(UINT_PTR nIDEvent)
{
    SendCommand();
    CDialog::OnTimer(nIDEvent);
}

void CSerialOperator::PostValue(WPARAM wParam, LPARAM lParam)
{
    // Stopped (no message number) or never set up: the value has nowhere to go.
    if (!m_hTarget || !m_nTargetMsg) return;
    ::PostMessage(m_hTarget, m_nTargetMsg, wParam, lParam);
}

void CSerialOperator::DecodeHexReply()
{
    // Least significant byte first on the line, so the text runs from the last
    // byte back; of a longer reply only the last four bytes fit the value.
    const int bytes = m_strReply.GetLength() / 2;
    const int first = std::max(0, bytes - kMaxHexReplyBytes);
    std::string text;
    for (int i = bytes - 1; i >= first; --i) {
        text += static_cast<char>(m_strReply[2 * i]);
        text += static_cast<char>(m_strReply[2 * i + 1]);
    }
    // Example: after receiving 34 12 00 00, m_strReply is "34120000", text becomes "00001234", and
    // 0x1234 = 4660 is posted with lParam 1.
    const int value = HexTextToInt(text.c_str());
    if (value >= 0)
        PostValue(static_cast<WPARAM>(value), 1);
    else
        PostValue(static_cast<WPARAM>(0u - static_cast<unsigned>(value)), 2);
    m_strReply.Empty();
    m_nReceived = 0;
}

LRESULT CSerialOperator::OnSerialChar(WPARAM wParam, LPARAM)
{
    const BYTE b = static_cast<BYTE>(wParam);
    if (m_nReplyMode == 2) {
        // Any byte that is not a digit counts as 0.
        const int digit = b >= '0' && b <= '9' ? b - '0' : 0;
        if (!m_bSecondDigit) {
            m_fDecimal += static_cast<float>(digit);
            m_bSecondDigit = TRUE;
        } else {
            m_fDecimal = static_cast<float>(static_cast<double>(m_fDecimal) + digit * 0.01);
            const float scaled = m_fDecimal * 100.0f;
            // Example: "3" then "0" give 3.00, which is posted as 300 with lParam 1.
            PostValue(static_cast<WPARAM>(static_cast<int>(scaled)), 1);
            m_fDecimal = 0.0f;
            m_bSecondDigit = FALSE;
        }
        return 0;
    }
    // No reply expected (stopped, or never set): a stray byte is dropped rather
    // than gathered without end.
    if (m_nReplyLength <= 0) return 0;
    // ">=": a reply length made shorter in the middle of a reply still ends it.
    if (m_nReceived >= m_nReplyLength) DecodeHexReply();
    // Each byte is kept as its two-character hex text. A reply is decoded only when the first byte
    // after it arrives, so the latest reply waits for more input.
    m_strReply += ByteToHexText(b);
    ++m_nReceived;
    return 0;
}
