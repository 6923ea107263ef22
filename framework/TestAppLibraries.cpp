// The helper libraries of the testing programs: the file browser "FolderPane"
// and the soft keyboard "KeyBoard", loaded by name from the public program
// folder "\Flash Disk\V8Uzoz\V8Uzidar\" at start-up.
#include "framework/TestApp.h"

#include "platform/ui/MessageBoxApi.h"

BOOL CTestApp::BindHelperLibraries()
{
    // Nothing binds the browser's exports yet, so the program starts as it does
    // with the browser library missing: its message, and the keyboard is not
    // loaded either.
    m_hFolderPaneDll = nullptr;
    m_hKeyboardDll = nullptr;
    AfxMessageBox(u"Load:FolderPane.dll err!", MB_OK);
    return FALSE;
}
