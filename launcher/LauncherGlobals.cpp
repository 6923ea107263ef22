// The launcher's global objects, built before main() in this order: the system
// parameters (the short layout, written in place; constructed with their
// defaults, read when the menu opens), the WiFi adapter's address (read once,
// kept in memory only), then the application object.
#include "framework/SysPara.h"
#include "launcher/LauncherApp.h"
#include "launcher/RegistryAccess.h"

CSysPara g_SysPara(CSysPara::ShortLayout, CSysPara::InPlace);
CString g_strIpAddress = ReadIpAddress();
CLauncherApp theApp;
