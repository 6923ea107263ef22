// The network group of the system parameters; the fields bear the names of
// their keys in the system INI (see SysPara.h). The two passwords are held in
// clear in memory and stored protected.
#pragma once

#include "platform/base/CString.h"

class CSysNetPara
{
public:
    CString m_strSSID;
    CString m_strPassword; // WiFi key of m_strSSID
    int m_nSecurityMode = 0;
    int m_nChannel = 0; // collection-server port
    int m_bAutoUploadFile = 0;
    CString m_strFtpAddress; // collection-server address
    int m_nSelSystem = 0;
    int bUpLoadByApp = 0;
    CString m_strUserName;
    CString m_strUserPwd;
    CString m_strKeyWord;
    int m_bRemember = 0;
};
