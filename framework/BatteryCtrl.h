// The battery indicator: a small shaped child window showing the level as one of
// six pictures (2000 + 6 x style + level; 2020 for level 6 and above) and posting
// WM_LOW_BATTERY (wParam 1 or 0) to its owner when level 1 or 0 arrives a second
// time in a row. It owns a CBatteryMonitor, started by Create and stopped (its
// thread ended) by the destructor. UI thread only, apart from the monitor's posts.
#pragma once

#include "framework/BatteryMonitor.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Rgn.h"
#include "platform/ui/Wnd.h"

// The level thresholds (converter counts) the launcher and the testing programs
// give the indicator. They are the last fallback: the six numbers of
// "BatteryPartion.ini" replace them, and without a valid file a system of
// version 5.0 or later (the simulated one reports 6.00) takes the monitor's own
// defaults, 430 to 491, and writes them into the file; only an older system
// reads the battery against these.
inline constexpr float kBatteryIndicatorThresholds[6] = {440, 450, 465, 480, 500, 520};

class CBatteryCtrl : public CWnd
{
public:
    CBatteryCtrl();
    ~CBatteryCtrl() override;

    // Before Create: the level shown first; values outside 0..6 are ignored.
    void SetLevel(int level);
    int GetLevel() const { return m_nLevel; }
    void SetStyle(short style);
    void SetOwnerWnd(HWND owner);
    int GetBitmapId() const { return m_nBitmapId; }
    CBatteryMonitor& Monitor() { return *m_pMonitor; }

    using CWnd::Create;
    // style 0 upright, 1 terminal left, 2 terminal right; created hidden.
    BOOL Create(short style, int x, int y, CWnd* pOwner, UINT nID, const float thresholds[6]);

protected:
    void BuildWindowRegion();
    void StartMonitor();
    void ShowBitmap();

    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnPaint();
    LRESULT OnBatteryLevel(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    int m_nLevel = 5;
    short m_nStyle = 0;
    int m_nBitmapId = 2005;
    HWND m_hOwner = nullptr;
    float m_fThresholds[6] = {};
    CDC m_dcMem;
    CBitmap m_bmpMem;
    CBitmap m_bmpPicture;
    CRgn m_rgnWindow;
    CBatteryMonitor* m_pMonitor;
};
