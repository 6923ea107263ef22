// How the testing programs' settings screens take a value: fields are not
// typed into; a tap opens the picker over a choice table or the soft
// keyboard's modal pad, and the accepted text lands in the field. Also the
// screens' one-button message and the project box. UI thread only.
#pragma once

#include <cstddef>

#include "keyboard/ValueRange.h"
#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

class CComboBox;
class CWnd;

// The modal pad over the UI state's keyboard rectangle for the focused field,
// with the prompt of language message `message`. TRUE when the pad accepted a
// text (it is then in the field); a cancelled pad, or none bound, is FALSE.
BOOL TypeIntoField(CWnd* field, int message, int inputKind, int limit, CValueRange range);

// Language message `message` in the one-button message box.
void ShowSettingsMessage(int message);

// TRUE when `pMsg` is a stylus press aimed at control `id` of `dialog`.
BOOL IsTapOn(const MSG* pMsg, CWnd* dialog, int id);

// The project folders under `root` whose names can be stored in a field of
// `fieldBytes` into the box, and `project` selected: the folder of exactly that
// name (case ignored), appended when there is none. A folder that merely
// begins with the name is another project.
void FillProjectBox(const CString& root, CComboBox* box, const CString& project, std::size_t fieldBytes);

// Picker placements: below the field right-aligned, below left-aligned, above
// right-aligned.
enum { kPickBelowRight = 1, kPickBelowLeft = 2, kPickAboveRight = 3 };

// The picker over `rows` rows of `table`, preset on the row equal to the
// field's text (row 0 when none is). TRUE when a row was chosen: the field then
// shows it and the row is returned in `chosen`. The field takes the focus in
// every case. A button width of 0 keeps the picker's own.
BOOL PickFromTable(CWnd* field, const CString* table, int rows, int columns, int placement, int& chosen,
                   int buttonWidth = 0);
