#include "network/UploadHost.h"

#include "platform/ui/Wnd.h"

IUploadHost* GetUploadHost()
{
    return dynamic_cast<IUploadHost*>(AfxGetMainWnd());
}

CUploadManager* GetHostUploadManager()
{
    IUploadHost* host = GetUploadHost();
    return host ? host->HostUploadManager() : nullptr;
}

int GetHostNetShown()
{
    IUploadHost* host = GetUploadHost();
    return host ? host->HostNetShown() : 0;
}
