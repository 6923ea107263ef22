// Window classes: the built-in ones of the device ("Button", "Edit", "static",
// "ComboBox", "ListBox", "SysTabControl32", "msctls_progress32",
// "msctls_trackbar32", the dialog class "#32770") and the program's own
// (RegisterClass, AfxRegisterWndClass). Names are looked up case-insensitively;
// GetClassName answers the registered spelling.
#pragma once

#include "platform/ui/UiTypes.h"

// A class name registered once per process for these styles and objects: a
// class without a background brush does not erase (its paint is opaque).
LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                            HICON hIcon = nullptr);
BOOL AfxRegisterClass(WNDCLASS* lpWndClass);

namespace platform::ui
{
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboListProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TrackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TabProc(HWND, UINT, WPARAM, LPARAM);
LRESULT DialogProc(HWND, UINT, WPARAM, LPARAM);
} // namespace platform::ui
