// The crack program's part of start-up (TestProgram): R8Crack.ini loaded and
// fitted to the device, the storage chosen, the main dialog run.
#pragma once

class CTestApp;

void PrepareCrackParameters();
void RunCrackMainDialog(CTestApp& app);
