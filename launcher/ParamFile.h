// CParamFile: the launcher's parameter file of its earlier generation, a
// profile-style UTF-16 file (ProfileFile.h) with three sections, "Common
// Parameter", "Display Parameter" and "System Parameter". The caller names the
// file. Numbers are written with "%d" and read as decimal; the texts are 8-bit
// fields, converted from the file's wide text with the default code page (GBK)
// and cut to the field without splitting a double-byte character.
//
// No command of the launcher reaches it. UI thread only.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

class CParamFile
{
public:
    CParamFile();

    // The construction values.
    void SetDefaults();
    // Every key of the three sections; a key the file lacks keeps its value.
    // FALSE (nothing changed) when the file cannot be read.
    BOOL Read(LPCTSTR path);
    // Every key, in the order of the sections, with the profile writer. A missing
    // file is first made empty (UTF-16, with a byte-order mark). FALSE when a
    // write fails.
    BOOL Write(LPCTSTR path);

    // Common Parameter
    int m_nLanguage = 0;
    int m_nWorkmode = 0; // never set by the defaults; 0 until read
    int m_nStorage = 0;
    // Display Parameter
    int m_nTransitTm = 1;
    int m_nVolatility = 1;
    int m_nWaveSpeed = 1;
    int m_nFrequancy = 0;
    int m_nColorScheme = 0;
    int m_nLineWidth = 1;
    int m_nBtnPos = 0;
    int m_nSysColor = 0;
    // System Parameter
    char m_szAgency[100] = {};
    char m_szModel[20] = {};
    char m_szNumber[20] = {};
    char m_szAgencyCerNum[20] = {};
    char m_szStuff[20] = {};
    char m_szStuffCerNum[20] = {};
    // Not in the file; set at construction only.
    int m_nValue1 = 80;
    int m_nValue2 = 100;
};
