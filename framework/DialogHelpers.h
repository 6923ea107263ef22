// The dialogs' shared helpers: fitting a dialog and its controls to a
// rectangle or to the screen, the colours of controls, and filling a combo box
// with the subfolders of a folder.
//
// The walks over a dialog's children go from the first child through each next
// sibling, which is the order the template created them in. UI thread only.
#pragma once

#include "platform/base/CString.h"
#include "platform/gdi/Gdi.h"
#include "platform/ui/Wnd.h"

class CComboBox;
class CDC;
class CFont;

// Moves every child to its place scaled from the dialog's window rectangle to
// `target`, then the dialog itself. Static texts, edits and buttons get the
// height (font height x 4) / 3, combo boxes the screen height less 88 (their
// opened list); each child gets the font.
void ScaleDialogControls(CWnd* dialog, CFont* font, const CRect& target);
// Scales every child by screen width / 640 and screen height / 480 and gives it
// the font.
void ScaleControlsToScreen(CWnd* dialog, CFont* font);

// Control colours: the text colour for every kind, the background colour for
// message boxes, edits, list boxes and statics, yellow behind button texts;
// returns the dialog brush. The second brush is not used.
HBRUSH CommonCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor, COLORREF textColor, HBRUSH dialogBrush, HBRUSH secondBrush,
                      COLORREF backColor);
// As CommonCtlColor, but buttons keep their background and get the button brush.
HBRUSH CtlColorWithButtonBrush(CDC* dc, CWnd* wnd, UINT ctlColor, HBRUSH dialogBrush, HBRUSH buttonBrush,
                               COLORREF textColor, COLORREF backColor);

// DrawText of one line into `rect` with the DC's font; a text wider than the
// rectangle is drawn with the same face made smaller until it fits (not below
// 8 pixels), so that a value is read whole where a fixed layout leaves too
// little room for the font rather than cut off at the edge.
int DrawFittedText(CDC* dc, const CString& text, CRect rect, UINT format);
// The same for a control's caption: where it is wider than the control less
// `margin` on each side, the control takes its font made smaller into `fitted`
// (which must live as long as the control).
void FitCaptionFont(CWnd* control, CFont& fitted, int margin);

void SetDlgItemTexts(CWnd* dialog, const CString* texts, const UINT* ids, int count);

// Empties the combo box and inserts the names of the subfolders of `folder`
// (ending in "\"), in listing order; files and "." / ".." are left out.
void FillSubfolderList(const CString& folder, CComboBox* combo);

// The error report of MSG_132 (mode 0) or MSG_133 (mode 1) of `langFile`, with
// the operation's name and the error code, in a message box; other modes show
// nothing.
void ShowErrorMessage(int errorCode, LPCTSTR operation, int mode, LPCTSTR langFile);

// Where an input dialog and its in-place soft keyboard go on a W x H screen: up
// to 800 pixels wide the dialog covers `screen` and the keyboard its lower part
// from W / 4 down; on a wider screen the dialog keeps its place and the keyboard follows
// its window rectangle, moved to the middle. Returns the keyboard rectangle.
CRect PlaceInputDialog(CWnd& dialog, int W, int H, const CRect& screen);
