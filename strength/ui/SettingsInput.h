// The strength program's settings screens also pick values from its choice
// tables; the pad, the message and the tap test are the framework's
// (FieldInput.h). UI thread only.
#pragma once

#include "framework/FieldInput.h"
#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

class CWnd;

// Picker placements: below the field right-aligned, below left-aligned, above
// right-aligned.
enum { kPickBelowRight = 1, kPickBelowLeft = 2, kPickAboveRight = 3 };

// The picker over `rows` rows of `table`, preset on the row equal to the
// field's text (row 0 when none is). TRUE when a row was chosen: the field then
// shows it and the row is returned in `chosen`. The field takes the focus in
// every case. A button width of 0 keeps the picker's own.
BOOL PickFromTable(CWnd* field, const CString* table, int rows, int columns, int placement, int& chosen,
                   int buttonWidth = 0);
