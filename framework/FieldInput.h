// How the testing programs' settings screens take a value: fields are not
// typed into; a tap opens the picker over a choice table or the soft
// keyboard's modal pad, and the accepted text lands in the field. Also the
// screens' one-button message and the project box. UI thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "keyboard/ValueRange.h"
#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

class CComboBox;
class CDataExchange;
class CWnd;

// The fields of a settings screen the user typed into or picked in since the
// screen last showed its block's values in them. A field shows a number cut or
// rounded to its digits, so its text cannot tell a value the user gave (141
// typed over a 141.4 shown as "141") from one the screen only showed: a
// touched field is stored as it holds it, an untouched one keeps the block's
// own digits. The pad and the picker below note the field with the screen
// that holds it when the screen derives from this class; a screen notes a
// field itself when it writes a value the user's choice brought (the corner
// distance of new legs), and forgets one it shows a stored value in again.
class CTouchedFields
{
public:
    virtual ~CTouchedFields() = default;
    void NoteTouched(int id);
    void ForgetTouched(int id);
    void ForgetTouches() { m_touched.clear(); }
    bool Touched(int id) const;
    // A screen's WM_COMMAND: an edit whose text the user changed with keys
    // (a PC keyboard types into a focused field past the pad) counts as
    // touched, so that OK reads what was typed, or refuses it, instead of
    // keeping the block's value unseen. A text the program writes is no
    // change of the user's.
    void NoteTypedChange(WPARAM wParam, LPARAM lParam);

private:
    std::vector<int> m_touched;
};

// The float exchange of a number field whose screen tells whether it was
// touched: shown as the exchange shows it; read back only once touched, and
// then from its text, whatever the member held; an untouched field leaves the
// member its digits. A touched value outside `range` (the decimal range of
// the field's pad) is refused with the exchange's range message: a PC
// keyboard types into the field past the pad and its check.
void DDX_TouchedFloat(CDataExchange* pDX, int nIDC, float& value, bool touched, CValueRange range);

// A number field typed on the pad: language message of the pad's prompt, its
// input kind (keyboard/KeyboardParam.h), its limit and range. A screen keeps
// one table of its fields' pads, which both opens them and reads what keys
// typed into a field past its pad.
struct NumberPad {
    int id;
    int message;
    int kind;
    int limit;
    CValueRange range;
};
// The pad of field `id` in `pads`; nullptr for a field without one.
const NumberPad* PadOf(const std::vector<NumberPad>& pads, int id);

// The exchange of a number field read as its pad reads a number: whole
// numbers for the integer kinds (no point; a sign only for the signed kind)
// within the pad's integer range, decimals within its decimal range. Read back
// only once touched (a float field as DDX_TouchedFloat does); an untouched
// integer field is read as the exchange reads it. A text the pad would not
// take is refused with the exchange's message and the dialog keeps it.
void DDX_PadNumber(CDataExchange* pDX, const NumberPad& pad, float& value, bool touched);
void DDX_PadNumber(CDataExchange* pDX, const NumberPad& pad, short& value, bool touched);

// The modal pad over the UI state's keyboard rectangle for the focused field,
// with the prompt of language message `message`. TRUE when the pad accepted a
// text (it is then in the field, which counts as touched); a cancelled pad, or
// none bound, is FALSE.
BOOL TypeIntoField(CWnd* field, int message, int inputKind, int limit, CValueRange range);

// OK (1) and Cancel (2) of a settings screen side by side in the bottom tenth
// of the screen, a fifth of its width each.
void PlaceOkCancel(CWnd* dialog);
// The settings dialog's layout: its tab control (1001) over the screen above
// the bottom row, OK and Cancel, and Advanced (1024) at the right.
void LayoutSettingsDialog(CWnd* dialog);

// Language message `message` in the one-button message box (the program's
// built-in text when the language file on the device has none).
void ShowSettingsMessage(int message);
// TRUE when `name` can be stored as a project (or component) name in a field
// of `fieldBytes`; otherwise FALSE after the message that names why.
BOOL StorableNameOrWhy(const CString& name, std::size_t fieldBytes, bool project);

// The text a field shows; empty before it has its window.
CString FieldText(const CWnd& field);

// TRUE when `pMsg` is a stylus press aimed at control `id` of `dialog`.
BOOL IsTapOn(const MSG* pMsg, CWnd* dialog, int id);

// The project folders under `root` whose names can be stored in a field of
// `fieldBytes` into the box, and `project` selected: the folder of exactly that
// name (case ignored), appended when there is none. A folder that merely
// begins with the name is another project.
void FillProjectBox(const CString& root, CComboBox* box, const CString& project, std::size_t fieldBytes);

// TRUE when `folder` + `component` + `extension` names an existing file; with
// bShow an existing one also shows MSG_111. A name that cannot be a path
// component names no file.
BOOL ComponentFileExists(const CString& folder, const CString& component, LPCTSTR extension, BOOL bShow);

// New project: the pad types into the box's edit (MSG_101) until the name can
// be stored in `fieldBytes` and no folder of that name exists under `root`;
// each refused name gets the message of its reason (MSG_110: it exists).
// FALSE when the pad was cancelled: the box then shows its old text again.
BOOL AskNewProject(CComboBox* box, const CString& root, std::size_t fieldBytes);
// New component: the pad types into `field` (MSG_102; enabled only while
// typing) until the name can be stored in `fieldBytes` (else the message of
// its reason) and `exists` (which shows its own message) finds no file of it.
// The typed text is left in `name`. FALSE when the pad was cancelled: the
// field and `name` then hold the old name again.
BOOL AskNewComponent(CWnd* field, CString& name, std::size_t fieldBytes,
                     const std::function<BOOL(const CString&)>& exists);

// Picker placements: below the field right-aligned, below left-aligned, above
// right-aligned.
enum { kPickBelowRight = 1, kPickBelowLeft = 2, kPickAboveRight = 3 };

// The picker over `rows` rows of `table`, preset on the row equal to the
// field's text (row 0 when none is). TRUE when a row was chosen: the field then
// shows it, counts as touched, and the row is returned in `chosen`. The field takes the focus in
// every case. A button width of 0 keeps the picker's own.
BOOL PickFromTable(CWnd* field, const CString* table, int rows, int columns, int placement, int& chosen,
                   int buttonWidth = 0);
