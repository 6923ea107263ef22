// What the network screens ask of the program's main window: the upload manager
// it holds, the refresh of its login and transfer flags and its status strip's
// network flag. The strength main dialog answers; the screens find it as the
// application's main window, so they need no knowledge of the program around
// them. UI thread only.
#pragma once

class CUploadManager;
class CWnd;

class IUploadHost
{
public:
    virtual CUploadManager* HostUploadManager() = 0;
    virtual void UpdateUploadIcons() = 0;
    // The status strip's network flag (CIconArea::m_bNetShown): 1 while the
    // network icon is shown.
    virtual int HostNetShown() = 0;

protected:
    ~IUploadHost() = default;
};

// The application's main window as upload host; null when it is none.
IUploadHost* GetUploadHost();
// Its upload manager; null without a host or manager.
CUploadManager* GetHostUploadManager();
// Its status strip's network flag; 0 without a host, so a screen without one
// sees no network.
int GetHostNetShown();
