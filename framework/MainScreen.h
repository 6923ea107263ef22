// CMainScreen: what the framework's dialogs (button panel, zero calibration,
// result overlay) reach of a testing program's main dialog. The main dialog of
// each program derives from it besides CDialog; the framework finds it through
// the application's main window, so it never links a program's screens.
//
// UI thread only, while the main dialog exists.
#pragma once

#include "platform/base/Win32Types.h"

// Button panel -> main dialog while measuring: count the next point blank.
#ifndef WM_ACCEPT_POINT
#define WM_ACCEPT_POINT 0x6BF
#endif

class CButtonPanel;
class CSample;
class CWaveView;

class CMainScreen
{
public:
    virtual ~CMainScreen() = default;

    // The acquisition thread object and its id (target of the thread messages).
    virtual CSample* GetSample() = 0;
    virtual DWORD GetSampleThreadId() = 0;
    // The waveform view (target of the view's messages), may be NULL before
    // the child windows exist.
    virtual CWaveView* GetWaveView() = 0;
    virtual CButtonPanel* GetButtonPanel() = 0;
    // Refills the readout block the waveform view reads.
    virtual void UpdateWaveInfo() = 0;
    // Mode 0 rebuilds the result grid for the current component; nothing
    // without one.
    virtual void FillGrid(int nMode) = 0;
    // Point n (from 1, within the point count) into the waveform view; nothing
    // without a current component.
    virtual void ShowPoint(int nPoint) = 0;
    // The current component's point count; -1 when the document has no current
    // component (its index is negative).
    virtual int GetCurrentPointCount() = 0;
};

// The application's main window as a main screen; NULL when there is none or
// it is not one.
CMainScreen* GetMainScreen();
