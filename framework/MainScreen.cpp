#include "framework/MainScreen.h"

#include "platform/ui/Wnd.h"

CMainScreen* GetMainScreen()
{
    return dynamic_cast<CMainScreen*>(AfxGetMainWnd());
}
