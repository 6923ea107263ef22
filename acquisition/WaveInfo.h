// CWaveInfo: the readout block a main dialog keeps for its waveform view and
// refreshes before each redraw (UpdateWaveInfo). The view keeps its address and
// reads every field; UI thread only.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

struct CWaveInfo {
    HWND m_hOwnerWnd = nullptr; // receives WM_WAVE_PICK
    int m_nState = 0;           // 0 idle, 1 sampling, 3 re-test, 4 zero calibration
    int m_bDataTaken = 0;
    SHORT m_bShowTime = 1;
    SHORT m_bShowVelocity = 1;
    SHORT m_bShowAmplitude = 1;
    SHORT m_bShowFrequency = 0;
    CString m_strStatus;  // the "invalid" text of the language file
    float m_fZoom = 1.0f; // samples per pixel
    SHORT m_nLineWidth = 1;
    float m_fZeroTime = 0.0f; // µs
    int m_nThreshold = 192;
    float m_fInterval = 0.4f; // µs
};
