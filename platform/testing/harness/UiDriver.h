// Drives the window system the way a person does: keypad keys, taps on controls,
// typed text, and reads what the screen shows. Input always goes through the
// real path: Qt events to the device screen, then the queue, pre-translation,
// hit-testing and focus.
//
// Threading: every call may be made on the UI thread (the test body, between
// dialogs; waits then run the message loop) or on a driver thread while the UI
// thread runs a dialog (UiSession::Run); calls from the driver run their work on
// the UI thread and wait for it. Waits never sleep as synchronisation: they look
// again after every message the UI thread dispatches, and time out with a dump
// of the windows and a screenshot in the image folder.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Geometry.h"
#include "platform/ui/UiTypes.h"

namespace platform::testing
{

struct WindowInfo {
    HWND hwnd;
    CString className;
    UINT id;
    UINT templateId;
    CString text;
    CRect rect; // screen
    bool visible;
    bool enabled;
    HWND parent;
    bool password; // an ES_PASSWORD edit: the screen shows its text masked
};

// The window that shows at a screen point among `root` and its descendants,
// as the screen is composed (children above their parent, clipped to its client
// area and to window regions, earlier siblings above later ones); a disabled
// window counts, since it shows as any other. Call on the UI thread.
HWND ShownAt(HWND root, POINT screen);
// The template a dialog was made from (0 for none). Call on the UI thread.
UINT TemplateOf(HWND hwnd);

class UiDriver
{
public:
    // Where timeouts leave their dumps ("" for none).
    void SetDumpFolder(std::string folder) { m_dumpFolder = std::move(folder); }

    // ---- Input ----
    void KeyDown(int vk);
    void KeyUp(int vk);
    // One down and one up; with `holdMs`, the key is held that long on the
    // virtual clock (moved on at once), so the programs' repeat timers run.
    void PressKey(int vk, int holdMs = 0);
    // Typed on the PC keyboard: letters, digits, space, '.', '-' by their
    // keys; every other character by a key that types it, as Qt names such a
    // key (its character's code, the character its text).
    void TypeText(const CString& text);
    // Typed on a PC keyboard's numeric keypad: each character by the keypad's
    // key that types it ('0'-'9', '.', '-', '+', '*', '/', and ',' where the
    // keypad's decimal key gives a comma).
    void TypeOnKeypad(const CString& text);
    // A tap at the centre of control `id` of the topmost visible dialog made from
    // template `idd` (id 0: the dialog itself); false when there is none.
    bool Tap(UINT idd, UINT id);
    void TapAt(int x, int y);
    void StylusDown(int x, int y);
    void StylusMove(int x, int y);
    void StylusUp(int x, int y);
    // Press at (x1, y1), `steps` moves along the line, each handled before the
    // next (moves coalesce in the queue), release at (x2, y2). Screen pixels.
    void Drag(int x1, int y1, int x2, int y2, int steps = 4);
    // Press at the first point, a move to each further one with `stepMs` on
    // the virtual clock before it, release at the last.
    void Drag(const std::vector<POINT>& points, int stepMs);
    // A tap at the centre of cell (row, col) of grid `id` in dialog `idd`; false
    // when there is no such grid or the cell is not in view.
    bool TapGridCell(UINT idd, UINT id, int row, int col);

    // ---- Observation ----
    // The topmost visible dialog made from template `idd`.
    HWND FindDialog(UINT idd);
    HWND FindControl(UINT idd, UINT id);
    HWND WaitForDialog(UINT idd, int timeoutMs);
    // The topmost visible dialog or top-level window whose caption or run-time
    // class name ("CInputDlg") is `name`.
    HWND FindDialog(const CString& name);
    HWND WaitForDialog(const CString& name, int timeoutMs);
    // A visible message box showing `textPart`: the layer's boxes, and the
    // system's own box dialogs by template (110, the programs' prompt box,
    // unless set otherwise).
    HWND WaitForMessageBox(const CString& textPart, int timeoutMs);
    // Taps button `id` (IDOK, IDYES, IDNO, ...) of the topmost visible message box.
    bool Answer(int id);
    void SetMessageBoxTemplates(std::vector<UINT> templates) { m_boxTemplates = std::move(templates); }
    bool WaitUntil(const std::function<bool()>& predicate, int timeoutMs, const char* what = "condition");
    CString Text(UINT idd, UINT id);
    // The text of a grid cell ("" when there is no such grid or cell).
    CString GridText(UINT idd, UINT id, int row, int col);
    // The grid's row count, fixed rows included (0 when there is no such grid).
    int GridRowCount(UINT idd, UINT id);
    bool IsVisible(UINT idd, UINT id);
    bool IsEnabled(UINT idd, UINT id);
    bool IsChecked(UINT idd, UINT id);
    std::vector<CString> ComboItems(UINT idd, UINT id);
    CString ComboText(UINT idd, UINT id);
    CRect WindowRect(UINT idd, UINT id);
    HWND FocusedControl();
    std::vector<WindowInfo> ListWindows();
    // The device screen as a PNG; callable while the UI thread is blocked. A
    // plain name (no '/') goes to "<dump folder>/screenshots/<name>.png".
    bool Screenshot(const std::string& pathOrName);

    // Runs `fn` on the UI thread (directly when already there).
    void OnUi(const std::function<void()>& fn);
    // Runs `fn` on the UI thread as soon as it looks at its queue, without
    // waiting for it: a script opens a modal dialog this way and then drives it.
    void Later(std::function<void()> fn);

    // The window list under `heading` into the file `listName` of the dump
    // folder and the screen into `screenName` (a timed-out wait writes
    // "windows.txt" and "timeout.png"); also on stderr when `toStderr`.
    void DumpWindows(const std::string& heading, const std::string& listName, const std::string& screenName,
                     bool toStderr);

private:
    bool IsMessageBox(HWND h) const;
    std::string m_dumpFolder;
    std::vector<UINT> m_boxTemplates{110};
};

} // namespace platform::testing
