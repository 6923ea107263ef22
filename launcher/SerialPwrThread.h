// CSerialPwrThread: the worker thread that runs the power board's operator
// (CSerialOperator). Its owner creates it (AfxBeginThread with
// RUNTIME_CLASS(CSerialPwrThread)) and drives it with thread messages; each
// record handed over in wParam is allocated with new by the poster and deleted
// by the handler.
//
//   WM_PWR_OPEN         PWR_OPEN_PARAM*    make the operator and open its port
//   WM_PWR_SET_COMMAND  PWR_COMMAND_PARAM* CSerialOperator::SetCommand
//   WM_PWR_STOP         the timer id       CSerialOperator::StopCommand
//   WM_PWR_SEND_FIVE    PWR_COMMAND_PARAM* CSerialOperator::SendRepeated (its text)
//   WM_PWR_SEND_NOW     nothing            CSerialOperator::SendCommand
//
// Messages other than WM_PWR_OPEN before the operator exists are dropped (their
// record freed). A second WM_PWR_OPEN replaces the operator. The operator and
// its hidden window live on this thread from WM_PWR_OPEN until the thread object
// is destroyed (WM_QUIT ends the thread, which then deletes itself), so all of
// its state belongs to this one thread.
#pragma once

#include "platform/base/CString.h"
#include "platform/threads/WinThread.h"

class CSerialOperator;

#define WM_PWR_OPEN 0x07FE
#define WM_PWR_SET_COMMAND 0x0805
#define WM_PWR_STOP 0x0806
#define WM_PWR_SEND_FIVE 0x080D
#define WM_PWR_SEND_NOW 0x0811

struct PWR_OPEN_PARAM {
    HWND hTarget = nullptr;
    int nPortNumber = 4;
    int nBaud = 9600;
    int nDataBits = 8;
    int nParity = 'N';
    int nStopBits = 1;
};

struct PWR_COMMAND_PARAM {
    HWND hTarget = nullptr;
    UINT nMessage = 0;
    CString strCommand;
    UINT_PTR nTimerId = 0;
    UINT nPeriod = 0;
    int nReplyLength = 0;
};

class CSerialPwrThread : public CWinThread
{
    DECLARE_DYNCREATE(CSerialPwrThread)
public:
    CSerialPwrThread();
    ~CSerialPwrThread() override;

    BOOL InitInstance() override;
    // The operator's window belongs to this thread: it goes when the thread ends,
    // whoever deletes the thread object later.
    int ExitInstance() override;

    CSerialOperator* m_pOperator = nullptr;
    BOOL m_bPortOpen = TRUE;

protected:
    void OnPwrOpen(WPARAM wParam, LPARAM lParam);
    void OnPwrSetCommand(WPARAM wParam, LPARAM lParam);
    void OnPwrStop(WPARAM wParam, LPARAM lParam);
    void OnPwrSendFive(WPARAM wParam, LPARAM lParam);
    void OnPwrSendNow(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void DeleteOperator();
};
