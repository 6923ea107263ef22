// CUploadTask: one queued upload. The file-id request sends most of its fields;
// building that request fills m_strWsAnswer, m_byBlockUnits and m_wBlockCount.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

class CUploadTask
{
public:
    CStringA m_strWsAnswer;
    CStringA m_strFileTitle; // file name without folder and extension
    CStringA m_strFileName;  // file name with extension, ANSI code page
    CStringA m_strFileKey;   // MD5 of the whole file, 32 upper-case hexadecimal characters
    CStringA m_strFileTime;  // 14 digits
    CStringA m_strDeviceSerial;
    CStringA m_strExtra;
    CStringA m_strPlanCode;
    DWORD m_nFileLength = 0; // low 32 bits of the file length
    double m_dValueA = 200.0;
    double m_dValueB = 100.0;
    BYTE m_byFlagA = 1;
    BYTE m_byFlagB = 1;
    BYTE m_byBlockUnits = 0; // in units of 256 bytes
    WORD m_wBlockCount = 0;
    BYTE m_byFlagC = 1;
    BYTE m_byFlagD = 2;
    BYTE m_byFlagE = 2;
    CString m_strPath;       // full path of the data file
    int m_nRefusals = 0;     // attempts in a row that the server's check refused (the worker's count)
    int m_nOpenFailures = 0; // attempts that found the file unreadable (the worker's count)
};
