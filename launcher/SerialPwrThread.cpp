/*
 * Runs the handlers for the thread messages listed in the header, on this thread. Each handler
 * that receives a record wraps wParam in a unique_ptr before any test, so the record is freed on
 * every return path. WM_PWR_OPEN builds, configures and opens the operator, and the other handlers
 * pass their request on to it.
 */
#include "launcher/SerialPwrThread.h"

#include <memory>

#include "launcher/SerialOperator.h"

IMPLEMENT_DYNCREATE(CSerialPwrThread, CWinThread)

BEGIN_MESSAGE_MAP(CSerialPwrThread, CWinThread)
ON_THREAD_MESSAGE(WM_PWR_OPEN, OnPwrOpen)
ON_THREAD_MESSAGE(WM_PWR_SET_COMMAND, OnPwrSetCommand)
ON_THREAD_MESSAGE(WM_PWR_STOP, OnPwrStop)
ON_THREAD_MESSAGE(WM_PWR_SEND_FIVE, OnPwrSendFive)
ON_THREAD_MESSAGE(WM_PWR_SEND_NOW, OnPwrSendNow)
END_MESSAGE_MAP()

CSerialPwrThread::CSerialPwrThread() = default;

CSerialPwrThread::~CSerialPwrThread()
{
    // Covers deletion of the thread object when ExitInstance has already run or never ran; the
    // second DeleteOperator call finds a null pointer and does nothing.
    DeleteOperator();
}

BOOL CSerialPwrThread::InitInstance()
{
    return TRUE;
}

int CSerialPwrThread::ExitInstance()
{
    DeleteOperator();
    return CWinThread::ExitInstance();
}

void CSerialPwrThread::DeleteOperator()
{
    if (!m_pOperator) return;
    if (m_pOperator->GetSafeHwnd()) m_pOperator->DestroyWindow();
    // Nulling the pointer after the delete lets ExitInstance and the destructor both call this
    // without a double delete.
    delete m_pOperator;
    m_pOperator = nullptr;
}

void CSerialPwrThread::OnPwrOpen(WPARAM wParam, LPARAM)
{
    std::unique_ptr<PWR_OPEN_PARAM> record(reinterpret_cast<PWR_OPEN_PARAM*>(wParam));
    if (!record) return;
    // A repeated open first tears down the previous operator and its window, and that closes its
    // port, before the new operator is made.
    DeleteOperator();
    m_pOperator = new CSerialOperator;
    m_pOperator->m_hTarget = record->hTarget;
    m_pOperator->m_nPortNumber = record->nPortNumber;
    m_pOperator->m_nBaud = record->nBaud;
    m_pOperator->m_nDataBits = record->nDataBits;
    m_pOperator->m_cParity = static_cast<char>(record->nParity);
    m_pOperator->m_nStopBits = record->nStopBits;
    // The hidden window receives the timer and the port's characters on this
    // thread; without it the operator could send but never hear the board.
    m_pOperator->Create(CSerialOperator::IDD, nullptr);
    // The open result is only recorded here; a failed open keeps the operator, so later messages
    // still reach it and it still sends through its port object.
    m_bPortOpen = m_pOperator->OpenPort();
}

void CSerialPwrThread::OnPwrSetCommand(WPARAM wParam, LPARAM)
{
    std::unique_ptr<PWR_COMMAND_PARAM> record(reinterpret_cast<PWR_COMMAND_PARAM*>(wParam));
    if (!record || !m_pOperator) return;
    m_pOperator->SetCommand(record->hTarget, record->nMessage, record->strCommand, record->nTimerId, record->nPeriod,
                            record->nReplyLength);
}

void CSerialPwrThread::OnPwrStop(WPARAM wParam, LPARAM)
{
    // For this message wParam is the timer id itself, not a record, so nothing is freed.
    if (m_pOperator) m_pOperator->StopCommand(static_cast<UINT_PTR>(wParam));
}

void CSerialPwrThread::OnPwrSendFive(WPARAM wParam, LPARAM)
{
    std::unique_ptr<PWR_COMMAND_PARAM> record(reinterpret_cast<PWR_COMMAND_PARAM*>(wParam));
    if (!record || !m_pOperator) return;
    // Only the command text of the record is used; its target, message, timer, period and reply
    // length are ignored.
    m_pOperator->SendRepeated(record->strCommand);
}

void CSerialPwrThread::OnPwrSendNow(WPARAM, LPARAM)
{
    if (m_pOperator) m_pOperator->SendCommand();
}
