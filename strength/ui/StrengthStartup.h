// The strength program's part of start-up, handed to CTestApp through its
// TestProgram (see StrengthGlobals.cpp). UI thread, inside InitInstance.
#pragma once

class CTestApp;

// Loads the test parameters, fits the model class to the device type, chooses
// the data storage, names the component by the language and starts a new
// document.
void PrepareStrengthParameters();
// Saves g_TestPara to R8Strength.ini; a failure shows "Write R8Strength.ini error!".
void SaveTestPara();
// Runs CStrengthDlg modally as the application's main window.
void RunStrengthMainDialog(CTestApp& app);

// The program's folder and its parameter file.
inline constexpr const char16_t* kStrengthProgramFolder = u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\";
inline constexpr const char16_t* kStrengthParaFile = u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\R8Strength.ini";
