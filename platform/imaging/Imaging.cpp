#include "platform/imaging/Imaging.h"

#include <QFile>
#include <QImage>
#include <atomic>
#include <string_view>

#include "platform/base/LastError.h"
#include "platform/files/CePath.h"
#include "platform/gdi/DeviceContext.h"

namespace {

// Per thread, as the original keeps its apartment state.
thread_local int t_initCount = 0;

class Image final : public IImage {
public:
    explicit Image(QImage picture) : m_picture(std::move(picture)) {}

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = nullptr;
        // The picture interface has no identifier of ours the system asks for.
        if (!(riid == IID_IUnknown)) return E_NOINTERFACE;
        *object = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    HRESULT Draw(HDC hdc, const RECT* dst, const RECT* src) override
    {
        if (!dst) return E_POINTER;
        if (src) return E_NOTIMPL;
        platform::gdi::DeviceContext* dc = platform::gdi::LookupDC(hdc);
        if (!dc) return E_INVALIDARG;
        dc->DrawScaled(m_picture, *dst);
        return S_OK;
    }

private:
    ~Image() = default;
    const QImage m_picture;
    std::atomic<ULONG> m_refs{1};
};

class ImagingFactory final : public IImagingFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!(riid == IID_IUnknown) && !(riid == IID_IImagingFactory)) return E_NOINTERFACE;
        *object = static_cast<IImagingFactory*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    HRESULT CreateImageFromFile(const WCHAR* filename, IImage** image) override
    {
        if (!image) return E_POINTER;
        *image = nullptr;
        if (!filename) return E_POINTER;
        platform::files::CeLocation where;
        if (!platform::files::ResolveCePath(std::u16string_view(filename), where))
            return HRESULT_FROM_WIN32(GetLastError());
        if (!where.exists || where.isDirectory) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        }
        QFile file(QString::fromStdString(where.host));
        if (!file.open(QIODevice::ReadOnly)) return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
        QImage picture;
        if (!picture.loadFromData(file.readAll()) || picture.isNull()) return E_FAIL;
        // Premultiplied once here, so every Draw blends without converting again.
        *image = new Image(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        return S_OK;
    }

private:
    ~ImagingFactory() = default;
    std::atomic<ULONG> m_refs{1};
};

}  // namespace

HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit)
{
    if (reserved || coInit != COINIT_MULTITHREADED) return E_INVALIDARG;
    return t_initCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    if (t_initCount > 0) --t_initCount;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsContext, REFIID riid, LPVOID* object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    if (t_initCount == 0) return CO_E_NOTINITIALIZED;
    if (!(clsid == CLSID_ImagingFactory) || !(clsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* factory = new ImagingFactory;
    const HRESULT hr = factory->QueryInterface(riid, object);
    factory->Release();
    return hr;
}
