// How the testing programs' settings screens take a value: fields are not
// typed into; a tap opens the soft keyboard's modal pad and the accepted text
// lands in the field. Also the screens' one-button message and the project
// box. UI thread only.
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
