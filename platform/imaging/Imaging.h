// The imaging component: decodes picture files from the device image and draws
// them, scaled and alpha-blended, onto a DC. Only what the launcher's buttons use:
// the factory class, CreateImageFromFile and IImage::Draw.
//
// Lifecycle: a thread calls CoInitializeEx before CoCreateInstance (without it the
// call fails with CO_E_NOTINITIALIZED, as on the device) and CoUninitialize once per
// successful CoInitializeEx. Objects are reference counted; the last Release frees
// them. An image is immutable once decoded, so it may be drawn from any thread that
// owns the target DC.
#pragma once

#include <cstdint>

#include "platform/base/Win32Types.h"

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
using CLSID = GUID;
using IID = GUID;
using REFCLSID = const CLSID&;
using REFIID = const IID&;

inline bool operator==(const GUID& a, const GUID& b)
{
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3;
}

#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

#define S_OK static_cast<HRESULT>(0)
#define S_FALSE static_cast<HRESULT>(1)
#define E_NOTIMPL static_cast<HRESULT>(0x80004001u)
#define E_NOINTERFACE static_cast<HRESULT>(0x80004002u)
#define E_POINTER static_cast<HRESULT>(0x80004003u)
#define E_FAIL static_cast<HRESULT>(0x80004005u)
#define E_INVALIDARG static_cast<HRESULT>(0x80070057u)
#define REGDB_E_CLASSNOTREG static_cast<HRESULT>(0x80040154u)
#define CLASS_E_NOAGGREGATION static_cast<HRESULT>(0x80040110u)
#define CO_E_NOTINITIALIZED static_cast<HRESULT>(0x800401F0u)
#define HRESULT_FROM_WIN32(x)                                                                                          \
    (static_cast<HRESULT>(x) <= 0 ? static_cast<HRESULT>(x)                                                            \
                                  : static_cast<HRESULT>((static_cast<DWORD>(x) & 0xFFFFu) | 0x80070000u))

#define CLSCTX_INPROC_SERVER 0x1u
#define COINIT_MULTITHREADED 0x0u

// {327ABDA8-072B-11D3-9D7B-0000F81EF32E}
inline constexpr CLSID CLSID_ImagingFactory{
    0x327ABDA8, 0x072B, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
// {327ABDA7-072B-11D3-9D7B-0000F81EF32E}
inline constexpr IID IID_IImagingFactory{0x327ABDA7, 0x072B, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IImage : IUnknown {
    // Draws the whole picture scaled smoothly to `dst` (logical coordinates of the
    // DC) and blended over what the DC holds by the picture's alpha. A part of the
    // picture (`src` not NULL) is not supported here: E_NOTIMPL.
    virtual HRESULT Draw(HDC hdc, const RECT* dst, const RECT* src = nullptr) = 0;

protected:
    ~IImage() = default;
};

struct IImagingFactory : IUnknown {
    // Decodes a picture file named by a CE path. A missing file fails with the
    // file error as HRESULT; a file that is no picture fails with E_FAIL.
    virtual HRESULT CreateImageFromFile(const WCHAR* filename, IImage** image) = 0;

protected:
    ~IImagingFactory() = default;
};

HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
void CoUninitialize();
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsContext, REFIID riid, LPVOID* object);
