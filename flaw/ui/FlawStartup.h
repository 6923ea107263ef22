// The flaw program's part of start-up, handed to CTestApp through its
// TestProgram (see FlawGlobals.cpp). UI thread, inside InitInstance.
#pragma once

class CTestApp;

// Loads R8Flaw.ini, fits the model class to the device type and loads the file
// again, chooses the data storage, names the component by the language, saves
// the file and starts a new document.
void PrepareFlawParameters();
// Saves g_FlawPara to R8Flaw.ini; a failure shows "Write Flaw.ini error!".
void SaveFlawPara();
// Runs CFlawDlg modally as the application's main window.
void RunFlawMainDialog(CTestApp& app);

inline constexpr const char16_t* kFlawProgramFolder = u"\\Flash Disk\\V8Uzoz\\R8X00Flaw\\";
