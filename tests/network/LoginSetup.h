// The strength program's login state as an operator leaves it before an upload
// test: the account of the tests' collection server remembered in the user
// parameters, the serial number the server expects, the folder the system
// parameters are written to and the login dialog's screen and font as reading
// the system parameters makes them. Needs the program's globals.
#pragma once

#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "platform/files/FileApi.h"

extern CSysPara g_SysPara;

namespace r8test
{

inline void PrepareLogin()
{
    CreateDirectory(u"\\Flash Disk\\V8Uzoz", nullptr);
    CreateDirectory(u"\\Flash Disk\\V8Uzoz\\Z8Urerir", nullptr);
    g_SysPara.strDeviceSerialNum = u"00000001";
    g_SysPara.m_rcScreen = CRect(0, 0, 640, 480);
    if (!g_SysPara.m_fontNet1.GetSafeHandle())
        g_SysPara.m_fontNet1.CreateFont(29, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 32, u"宋体");
    CMyPara& user = theApp.m_myPara;
    user.m_strUserName = u"operator";
    user.m_strUserPwd = u"secret";
    user.m_strKeyWord = u"keyword";
    user.m_bRemember = 1;
    user.m_nSelSystem = 0;
}

} // namespace r8test
