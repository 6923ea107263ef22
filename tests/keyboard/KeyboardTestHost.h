// A program's input dialog as the keyboard sees it: template 400 of the test
// program, two edits (401, 402), and a record of the WM_KEYBOARD_DONE messages
// that reach it.
#pragma once

#include <vector>

#include "keyboard/KeyboardParam.h"
#include "platform/ui/Dialog.h"

class CKeyboardHostDlg : public CDialog
{
public:
    enum { IDD = 400, IDC_FIRST = 401, IDC_SECOND = 402 };

    CKeyboardHostDlg() : CDialog(IDD) {}

    // Created modeless and shown at the top left of the screen.
    BOOL Open();
    CString Text(int id = IDC_FIRST) const;
    // Focus on the edit, its text set and the caret at `caret` (-1: the end).
    void Prepare(const CString& text, int caret = -1, int id = IDC_FIRST);
    void Selection(int& start, int& end, int id = IDC_FIRST) const;

    LRESULT OnKeyboardDone(WPARAM wParam, LPARAM lParam);
    std::vector<WPARAM> m_done;

    DECLARE_MESSAGE_MAP()
};

// A block as the testing programs fill it: kind, rectangle, language, limits.
KeyboardParam MakeParam(int kind, int language, int limit, const CValueRange& range, bool modal, int x, int y,
                        int width, int height);
