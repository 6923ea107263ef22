// AfxMessageBox: a message box owned by the innermost modal dialog, else the
// main window, captioned with the application's name (see WindowApi.h MessageBox).
#pragma once

#include "platform/ui/UiTypes.h"

int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = static_cast<UINT>(-1));
