// CFolderPaneApp: the FolderPane library's application object. LoadLibrary runs
// its InitInstance; the browser's loop runs inside the library's exports, in its
// module state, so every key pressed in the browser (and in dialogs the
// program's callbacks open from there) pre-translates through this object,
// which applies the device's keypad table before the dialog sees the key.
//
// Threading: everything runs on the calling program's UI thread.
#pragma once

#include "platform/ui/WinApp.h"

class CFolderPaneApp : public CWinApp
{
public:
    CFolderPaneApp();

    BOOL InitInstance() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
};

extern CFolderPaneApp theApp;
