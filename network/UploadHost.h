// What the upload screens ask of the program's main window: the upload manager
// it holds and the refresh of its login and transfer flags. The strength main
// dialog answers; the screens find it as the application's main window, so they
// need no knowledge of the program around them. UI thread only.
#pragma once

class CUploadManager;
class CWnd;

class IUploadHost
{
public:
    virtual CUploadManager* HostUploadManager() = 0;
    virtual void UpdateUploadIcons() = 0;

protected:
    ~IUploadHost() = default;
};

// The application's main window as upload host; null when it is none.
IUploadHost* GetUploadHost();
// Its upload manager; null without a host or manager.
CUploadManager* GetHostUploadManager();
