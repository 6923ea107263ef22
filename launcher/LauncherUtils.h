// The small utilities of the launcher's earlier generation: fitting a dialog
// designed for 800 x 600 to the screen, filling combo boxes from folders, a
// straight-line fit, 8-bit text, the empty-edit check, a clamped quotient and
// the stepping of serial-number texts. No command of the launcher reaches them.
// UI thread only.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

class CComboBox;
class CFont;
class CWnd;

// The screen font for the design size: face "宋体", weight 400, height
// 30 x max(1, screen width / 600), truncated. FALSE (nothing made) on an
// 800 x 600 screen or when the font cannot be made.
BOOL CreateScreenFont(CFont& font);
// The dialog made full-screen and its children with ids firstId .. lastId scaled
// by screen width / 800 and height / 600, each given `font` made with height -18
// (-30 on a screen wider than 800), a combo box the height x (items + 10). Nothing
// on an 800 x 600 screen. The caller keeps `font` while the controls live.
void AdaptDialogToScreen(CWnd* dialog, UINT firstId, UINT lastId, CFont& font);
// The second form: font height -20 (-25 on a screen wider than 800); the
// dialog's own size only with `resizeDialog`.
void AdaptDialogToScreenEx(CWnd* dialog, UINT firstId, UINT lastId, CFont& font, BOOL resizeDialog);

// Adds the names of all entries of `folder` except "." and ".."; returns how many.
int AddFolderEntries(const CString& folder, CComboBox* combo);
// Empties the box and adds the names of the sub-folders of `folder` ("*.*", a
// backslash added when missing); returns their number.
int AddSubFolders(const CString& folder, CComboBox* combo);

// Least squares over n pairs in single precision; returns the intercept. For
// n <= 0 both are 0; when all x are equal the slope is not a number.
float FitStraightLine(int n, const float* x, const float* y, float& slope, float& intercept);
// The text as 8-bit text of the default code page into `buffer` (terminated,
// cut to size - 1 bytes); returns its length.
int WideToAnsi(const CString& text, char* buffer, int size);
// FALSE, after a message box and with the focus on it, at the first child edit
// of the dialog (in child order) whose text is empty; TRUE when none is.
BOOL CheckEditsNotEmpty(CWnd* dialog);
// 1.25 x (2 000 000 x a / b + 5000) / c in single precision, truncated to an
// integer and clamped to [d, e]; a quotient that is no number (b or c of 0)
// gives d.
float ClampedQuotient(float a, float b, int c, int d, int e);
// The last character steps up (direction 0) or down (1) within 0-9, A-Z, a-z,
// wrapping; returns TRUE when it wrapped. Other characters stay.
BOOL StepLastChar(CString& text, int direction);
// As StepLastChar; when the last character wrapped, the one before it steps too
// (one carry only).
void StepSerial(CString& text, int direction);
