// TestProgram: what sets one testing program's start-up apart from the others'.
// The application class is the same for the strength, flaw and crack programs;
// each program hands its CTestApp one of these, defined next to its globals.
//
// The functions run on the UI thread inside InitInstance and ExitInstance, in
// start-up order: prepareParameters is the block from loading the program's test
// parameters to starting its new document; runMainDialog constructs the main
// dialog, makes it the main window, runs it modally and clears the main window
// again before the dialog object goes.
#pragma once

#include "platform/base/Win32Types.h"
#include "platform/system/CrashHandler.h"

class CTestApp;

struct TestProgram {
    LPCTSTR mutexName;           // the program's file name, "R8X00Strength.exe"
    LPCTSTR programFolder;       // its folder, ending in "\"; the language files live there
    BOOL restoreEmptyLangFile;   // also rewrite a language file whose MSG_253 is empty
    PCRASH_HANDLER crashHandler; // NULL: the program registers none
    LPCTSTR powerSwitchError;    // shown when "PKD1:" cannot be opened
    void (*prepareParameters)();
    void (*runMainDialog)(CTestApp& app);
    void (*saveUserParameters)(); // NULL: the program keeps no user parameters
    // TRUE: only the English edition forces English (and no automatic upload)
    // at start; FALSE: so does an English language setting.
    BOOL englishEditionOnly = FALSE;
};

// The start-up the flaw and the crack program share: an existing language
// file is never rewritten, no crash handler and no log, no user parameters,
// and only the English edition forces English.
constexpr TestProgram PlainTestProgram(LPCTSTR mutexName, LPCTSTR programFolder, void (*prepareParameters)(),
                                       void (*runMainDialog)(CTestApp& app))
{
    return {mutexName,         programFolder, FALSE,   nullptr, u"不能打开PKD1！",
            prepareParameters, runMainDialog, nullptr, TRUE};
}
