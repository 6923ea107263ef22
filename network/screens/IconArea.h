// CIconArea: the status strip (page 2047) of the strength main screen with
// three icons: the network link (2043), the login at the collection server
// (2044) and an upload in progress (2045). Once a second it asks the wireless
// service, the link test and the upload manager and shows or hides each icon.
// m_bNetShown is the program's one answer to whether a network is there.
//
// The network flag rises with an association that has an SSID, or without one
// when the link test passes; the login and transfer icons need an association,
// so on a link only the link test sees they stay hidden. The network and login
// icons change only when their flag differs from the wanted state; the transfer
// icon is set every tick. UI thread only.
#pragma once

#include "platform/base/CString.h"
#include "platform/gdi/Bitmap.h"
#include "platform/ui/PropertyPage.h"
#include "platform/ui/Static.h"

// What one tick learned; a failed query counts as a negative answer.
struct IconTickState {
    int m_nAssociated = 0;       // 1: the service reports an association with an SSID
    BOOL m_bLinkUp = FALSE;      // the link test, asked only without an association
    BOOL m_bHaveManager = FALSE; // the main window holds an upload manager
    int m_nLoginState = -2;      // the server login state (-2 when the manager left it)
    BOOL m_bAllDone = TRUE;      // no upload pending
};

class CIconArea : public CPropertyPage
{
    DECLARE_DYNAMIC(CIconArea)
public:
    enum { IDD = 2047 };
    enum { IDC_TRANSFER = 2045, IDC_NETWORK = 2043, IDC_LOGIN = 2044 };
    enum { kTimer = 20 };

    CIconArea();

    BOOL OnInitDialog() override;
    // One tick: the queries, then ApplyTick.
    void RefreshIcons();
    // The icons and flags for what a tick learned.
    void ApplyTick(const IconTickState& state);

    int m_bNetShown = 0;
    int m_bLoginShown = 0;

    // The pictures of 2045, 2044 and 2043 (bitmaps 154, 156, 155), in the order of the strip.
    CBitmap m_bmpIcons[3];
    CStatic m_icons[3];

protected:
    // The association of the configured network: 1 with an SSID, else 0.
    virtual int QueryAssociation();
    // The link test of the network manager.
    virtual BOOL QueryLink();

    void OnTimer(UINT_PTR nIDEvent);
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    void ShowIcon(int nID, BOOL bShow);

    DECLARE_MESSAGE_MAP()
};
