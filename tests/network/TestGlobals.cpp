// The program's globals that the network code reads.
#include "framework/SysPara.h"

CSysPara g_SysPara;
