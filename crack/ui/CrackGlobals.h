// The crack program's global objects (CrackGlobals.cpp): the document, the
// system parameters, the UI state and the parameter block.
#pragma once

class CCrackDoc;
class CCrackPara;
class CSysPara;

extern CCrackDoc g_CrackDoc;
extern CSysPara g_SysPara;
extern CCrackPara g_CrackPara;

// Saves g_CrackPara to R8Crack.ini; a failure shows "Write Crack.ini error!".
void SaveCrackPara();
