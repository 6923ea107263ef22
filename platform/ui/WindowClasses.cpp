#include "platform/ui/WindowClasses.h"

#include <list>
#include <mutex>

#include "platform/base/LastError.h"
#include "platform/gdi/Gdi.h"
#include "platform/ui/ControlSupport.h"
#include "platform/ui/UiGdiBridge.h"
#include "platform/ui/WindowApi.h"

namespace platform::ui
{
namespace
{

struct Registry {
    std::mutex lock;
    std::list<WindowClass> classes; // stable addresses
};

Registry& Classes()
{
    static Registry* r = new Registry;
    return *r;
}

bool SameName(const std::u16string& a, const char16_t* b)
{
    std::size_t n = std::char_traits<char16_t>::length(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char16_t>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char16_t>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

const WindowClass* Add(const char16_t* name, UINT style, WNDPROC proc, HBRUSH background)
{
    auto& r = Classes();
    std::lock_guard<std::mutex> guard(r.lock);
    for (const auto& c : r.classes)
        if (SameName(c.name, name)) return nullptr;
    r.classes.push_back(WindowClass{name, style, proc, background});
    return &r.classes.back();
}

} // namespace

const WindowClass* FindClass(const char16_t* name)
{
    if (!name) return nullptr;
    auto& r = Classes();
    std::lock_guard<std::mutex> guard(r.lock);
    for (const auto& c : r.classes)
        if (SameName(c.name, name)) return &c;
    return nullptr;
}

void RegisterBuiltinClasses()
{
    static bool done = [] {
        HBRUSH face = SysColorBrush(COLOR_BTNFACE);
        Add(u"Button", CS_DBLCLKS | CS_PARENTDC, &ButtonProc, nullptr);
        Add(u"Edit", CS_DBLCLKS, &EditProc, nullptr);
        Add(u"static", CS_DBLCLKS | CS_PARENTDC, &StaticProc, nullptr);
        Add(u"ComboBox", CS_DBLCLKS | CS_PARENTDC, &ComboBoxProc, nullptr);
        Add(u"ComboLBox", 0, &ComboListProc, nullptr);
        Add(u"ListBox", CS_DBLCLKS | CS_PARENTDC, &ListBoxProc, nullptr);
        Add(u"msctls_progress32", 0, &ProgressProc, nullptr);
        Add(u"msctls_trackbar32", 0, &TrackbarProc, nullptr);
        Add(u"SysTabControl32", CS_DBLCLKS, &TabProc, face);
        Add(u"#32770", CS_DBLCLKS, &DialogProc, nullptr);
        Add(u"AfxWnd", CS_DBLCLKS, nullptr, nullptr);
        return true;
    }();
    (void)done;
}

// ---- The dialog class ---------------------------------------------------------------------------

LRESULT DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = WindowManager::Get().Find(hwnd);
    switch (message) {
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        HBRUSH brush =
            reinterpret_cast<HBRUSH>(SendMessage(hwnd, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hwnd)));
        if (!brush) brush = DefaultControlColors(dc, WM_CTLCOLORDLG);
        RECT r{};
        GetClientRect(hwnd, &r);
        FillRect(dc, &r, brush);
        return TRUE;
    }
    case DM_GETDEFID: {
        if (w && w->defId) return MAKELRESULT(static_cast<WORD>(w->defId), DC_HASDEFID);
        // The first default push button of the dialog, as the template made it.
        for (HWND c : w ? w->children : std::vector<HWND>{}) {
            Window* child = WindowManager::Get().Find(c);
            if (child && (SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
                return MAKELRESULT(static_cast<WORD>(child->id), DC_HASDEFID);
        }
        return 0;
    }
    case DM_SETDEFID: {
        if (!w) return FALSE;
        HWND oldButton = w->defId ? GetDlgItem(hwnd, static_cast<int>(w->defId)) : nullptr;
        w->defId = static_cast<UINT>(wParam);
        if (oldButton) SendMessage(oldButton, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        if (HWND b = GetDlgItem(hwnd, static_cast<int>(wParam))) SendMessage(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        return TRUE;
    }
    case WM_CLOSE:
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                    reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDCANCEL)));
        return 0;
    case WM_NEXTDLGCTL: {
        HWND next = nullptr;
        if (LOWORD(lParam))
            next = reinterpret_cast<HWND>(wParam);
        else
            next = GetNextDlgTabItem(hwnd, GetFocus(), wParam ? TRUE : FALSE);
        if (next) {
            SetFocus(next);
            if (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(next, EM_SETSEL, 0, -1);
        }
        return 0;
    }
    case WM_INITDIALOG:
        return TRUE;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace platform::ui

using platform::ui::Window;
using platform::ui::WindowManager;

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = WindowManager::Get().Find(hwnd);
    if (!w) return 0;
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_SETTEXT:
        w->text = lParam ? std::u16string(reinterpret_cast<LPCTSTR>(lParam)) : std::u16string();
        w->frameDirty = true;
        WindowManager::Get().Invalidate(w, nullptr, true);
        return TRUE;
    case WM_GETTEXT: {
        auto* buf = reinterpret_cast<LPTSTR>(lParam);
        int max = static_cast<int>(wParam);
        if (!buf || max <= 0) return 0;
        int n = std::min(static_cast<int>(w->text.size()), max - 1);
        std::copy(w->text.begin(), w->text.begin() + n, buf);
        buf[n] = 0;
        return n;
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_SETFONT:
        w->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam)) WindowManager::Get().Invalidate(w, nullptr, true);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(w->font);
    case WM_ERASEBKGND: {
        if (!w->cls->background) return 0;
        RECT r{};
        GetClientRect(hwnd, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, w->cls->background);
        return TRUE;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<LRESULT>(platform::ui::DefaultControlColors(reinterpret_cast<HDC>(wParam), message));
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_GETDLGCODE:
        return 0;
    case WM_CONTEXTMENU: {
        // Unhandled: the parent may want it.
        HWND parent = (w->style & WS_CHILD) ? w->parent : nullptr;
        if (parent) return SendMessage(parent, WM_CONTEXTMENU, wParam, lParam);
        return 0;
    }
    default:
        return 0;
    }
}

BOOL RegisterClass(const WNDCLASS* wc)
{
    if (!wc || !wc->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    platform::ui::RegisterBuiltinClasses();
    if (!platform::ui::Add(wc->lpszClassName, wc->style, wc->lpfnWndProc, wc->hbrBackground)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return FALSE;
    }
    return TRUE;
}

BOOL AfxRegisterClass(WNDCLASS* lpWndClass)
{
    if (platform::ui::FindClass(lpWndClass->lpszClassName)) return TRUE;
    return RegisterClass(lpWndClass);
}

LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    platform::ui::RegisterBuiltinClasses();
    char buf[96];
    std::snprintf(buf, sizeof buf, "Afx:%x:%p:%p:%p", nClassStyle, static_cast<void*>(hCursor),
                  static_cast<void*>(hbrBackground), static_cast<void*>(hIcon));
    std::u16string name;
    for (const char* p = buf; *p; ++p)
        name += static_cast<char16_t>(*p);
    if (const platform::ui::WindowClass* c = platform::ui::FindClass(name.c_str())) return c->name.c_str();
    const platform::ui::WindowClass* c = platform::ui::Add(name.c_str(), nClassStyle, nullptr, hbrBackground);
    return c ? c->name.c_str() : platform::ui::FindClass(name.c_str())->name.c_str();
}
