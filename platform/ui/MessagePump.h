// The loops' common step and MFC's pre-translation. Every message taken off the
// UI thread's queue, in the application's loop and in every modal loop, goes:
//   1. to the PreTranslateMessage of the application object of the module state
//      current in that loop (the program's, or a library's inside its export),
//      whose base hands thread messages to their handlers and walks the window
//      chain (WalkPreTranslateTree);
//   2. when nobody consumed it, to TranslateMessage and DispatchMessage.
#pragma once

#include "platform/ui/UiTypes.h"

class CWinThread;

// The application object whose PreTranslateMessage a loop on the calling thread uses.
CWinThread* AfxGetLoopThread();
BOOL AfxPreTranslateMessage(MSG* msg);
// One message through the whole chain; FALSE when WM_QUIT was taken (it is posted
// again so the outer loop ends too).
BOOL AfxPumpMessage();

namespace platform::ui
{

// The walk: from msg->hwnd up through GetParent (a pop-up's parent is its owner)
// to `mainWnd`, each permanent CWnd's PreTranslateMessage until one returns TRUE;
// then, when the target's top-level parent is not the main window, the main
// window's PreTranslateMessage as the last chance. Without a main window (a
// library's loop) the walk stops at the top-level window of the target.
BOOL WalkPreTranslateTree(HWND mainWnd, MSG* msg);

// Installs the window half of the thread classes' message handling.
void InstallMessageHooks();

// Called after every message the window system dispatched (the harness waits on it).
void SetDispatchObserver(void (*observer)());
void NotifyDispatched();

} // namespace platform::ui
