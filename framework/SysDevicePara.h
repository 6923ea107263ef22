// The device group of the system parameters; the fields bear the names of
// their keys in the system INI (see SysPara.h).
#pragma once

#include "platform/base/CString.h"

class CSysDevicePara
{
public:
    int m_nLanguage = 0; // 0 Chinese, 1 English
    int m_nWaveLineWidth = 0;
    int m_nBtnPosition = 0;
    int m_nSysColor = 0; // 0 light, 1 dark
    int m_bIsDisplayT = 0;
    int m_bIsDisplayV = 0;
    int m_bIsDisplayA = 0;
    int m_bIsDisplayF = 0;
    int m_bIsDisplayE = 0;
    CString strProduceCompany;
    CString strDeviceType;
    CString strDeviceSerialNum;
    CString strCertification;
    CString strTestMan;
    CString strTestCard;
    int nCertificateDateYear = 0;
    int nCertificateDateMonth = 0;
    int nCertificateDateDay = 0;
    int nCertificateCycle = 0;
    int nScreenBrightness = 0;
    CString strCertificateCode;
};
