// What a testing program and the FolderPane library share: the parameter block
// of FolderPane_ShowManager, the callbacks the browser makes into the program and
// the two exports. Both sides are compiled from this one header.
//
// The block and its texts belong to the program and stay valid during the call;
// the browser keeps nothing of it afterwards. Texts are GBK (code page 936).
// The six network callbacks are null in English and in the flaw and crack
// programs; the browser then offers no network functions.
//
// Layout: twenty words on the 32-bit device; here the same fields in the same
// order with pointers and handles 64 bits wide. Nothing stores the block in a
// file, so only the order is fixed, not the size.
#pragma once

#include <cstddef>

#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

class CFont;

// A message box in the program: style 4 (yes/no) or 0 (OK); 6 confirmed, else 7.
using PFN_FOLDERPANE_MESSAGEBOX = int (*)(CString text, CString caption, int style);
// Login, connection state, progress, WiFi and network check take nothing.
using PFN_FOLDERPANE_CALLBACK = int (*)();
// One file to upload: its full CE path and an extra text (empty from the browser).
// 0 queued, -1 already queued, -2 unreadable, -3 no plan code.
using PFN_FOLDERPANE_UPLOAD = int (*)(CString path, CString extra);

#define FOLDERPANE_BOX_OK 0
#define FOLDERPANE_BOX_YESNO 4
#define FOLDERPANE_BOX_YES 6

struct FolderPaneParam {
    LPCSTR pszRoot;    // data root, with its trailing "\"
    LPCSTR pszCurrent; // preselection: absolute, or relative to the root; "x\" a project only
    LPCSTR pszFilter;  // "*.QSW", "*.QFW", "*.QCW"
    CFont* pFont;      // font of every control
    INT nLanguage;     // 0 Chinese, 1 English
    INT nReserved5;
    PFN_FOLDERPANE_MESSAGEBOX pfnMessageBox;
    HBRUSH hbrDialog;    // background of the dialog and of its statics and buttons
    HBRUSH hbrEdit;      // background of the lists
    COLORREF crText;     // text colour of every control
    COLORREF crEditBack; // text background in the lists
    INT nReserved11;
    PFN_FOLDERPANE_CALLBACK pfnLogin; // 1 when a plan code is chosen afterwards
    PFN_FOLDERPANE_UPLOAD pfnUpload;
    PFN_FOLDERPANE_CALLBACK pfnConnection;   // 1 while connected
    PFN_FOLDERPANE_CALLBACK pfnProgress;     // shows the upload progress
    PFN_FOLDERPANE_CALLBACK pfnWifi;         // runs the WiFi settings
    PFN_FOLDERPANE_CALLBACK pfnNetworkCheck; // 1 when network and server login are usable
    INT nReserved18;
    INT nReserved19;
};

// The device's field order, word by word; only the order is checked.
static_assert(offsetof(FolderPaneParam, pszRoot) == 0);
static_assert(offsetof(FolderPaneParam, pszCurrent) > offsetof(FolderPaneParam, pszRoot));
static_assert(offsetof(FolderPaneParam, pszFilter) > offsetof(FolderPaneParam, pszCurrent));
static_assert(offsetof(FolderPaneParam, pFont) > offsetof(FolderPaneParam, pszFilter));
static_assert(offsetof(FolderPaneParam, nLanguage) > offsetof(FolderPaneParam, pFont));
static_assert(offsetof(FolderPaneParam, nReserved5) > offsetof(FolderPaneParam, nLanguage));
static_assert(offsetof(FolderPaneParam, pfnMessageBox) > offsetof(FolderPaneParam, nReserved5));
static_assert(offsetof(FolderPaneParam, hbrDialog) > offsetof(FolderPaneParam, pfnMessageBox));
static_assert(offsetof(FolderPaneParam, hbrEdit) > offsetof(FolderPaneParam, hbrDialog));
static_assert(offsetof(FolderPaneParam, crText) > offsetof(FolderPaneParam, hbrEdit));
static_assert(offsetof(FolderPaneParam, crEditBack) > offsetof(FolderPaneParam, crText));
static_assert(offsetof(FolderPaneParam, nReserved11) > offsetof(FolderPaneParam, crEditBack));
static_assert(offsetof(FolderPaneParam, pfnLogin) > offsetof(FolderPaneParam, nReserved11));
static_assert(offsetof(FolderPaneParam, pfnUpload) > offsetof(FolderPaneParam, pfnLogin));
static_assert(offsetof(FolderPaneParam, pfnConnection) > offsetof(FolderPaneParam, pfnUpload));
static_assert(offsetof(FolderPaneParam, pfnProgress) > offsetof(FolderPaneParam, pfnConnection));
static_assert(offsetof(FolderPaneParam, pfnWifi) > offsetof(FolderPaneParam, pfnProgress));
static_assert(offsetof(FolderPaneParam, pfnNetworkCheck) > offsetof(FolderPaneParam, pfnWifi));
static_assert(offsetof(FolderPaneParam, nReserved18) > offsetof(FolderPaneParam, pfnNetworkCheck));
static_assert(offsetof(FolderPaneParam, nReserved19) > offsetof(FolderPaneParam, nReserved18));
static_assert(offsetof(FolderPaneParam, pszCurrent) == sizeof(void*), "pointers keep their host width");

// The exports, bound by name ("FolderPane_ShowManager", "FolderPane_SetFolderCtrl").
// ShowManager returns the chosen file as a full CE path in GBK, in a buffer of
// the library valid until the next call; NULL when cancelled.
using PFN_FOLDERPANE_SHOWMANAGER = char* (*)(FolderPaneParam* param);
// Fills the combo with the sub-folders of the GBK root, in listing order.
using PFN_FOLDERPANE_SETFOLDERCTRL = void (*)(const char* root, HWND combo);
