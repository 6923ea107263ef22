// CUploadFileInfo: what the main dialog hands, by value, to
// CUploadManager::AddUploadFile for one saved data file.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

class CUploadFileInfo
{
public:
    BYTE m_byBlockUnits = 4; // replaced by the codec's 16 when the file-id request is built
    BYTE m_byFlagA = 1;
    CStringA m_strExtra;
    int m_nFlagE = 2;
    double m_dValueA = 200.0;
    double m_dValueB = 100.0;
    CStringA m_strFileTime;  // the file's creation time, "%04d%02d%02d%02d%02d%02d"
    CStringA m_strFileTitle; // file name without folder and extension, ANSI code page
    CStringA m_strPlanCode;  // ANSI code page
    BYTE m_byFlagC = 1;
    BYTE m_byFlagD = 2;
    CString m_strPath; // full path of the data file
};
