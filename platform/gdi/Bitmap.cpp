/*
 * Creates bitmap handles through the Win32-style calls and binds each with Attach, returning
 * Attach's result for the new handle.
 */
#include "platform/gdi/Bitmap.h"

#include "platform/gdi/DC.h"

IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)

BOOL CBitmap::LoadBitmap(UINT id)
{
    return Attach(::LoadBitmap(nullptr, MAKEINTRESOURCE(id)));
}

BOOL CBitmap::LoadBitmap(LPCTSTR name)
{
    return Attach(::LoadBitmap(nullptr, name));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    // A null dc passes a null HDC to ::CreateCompatibleBitmap.
    return Attach(::CreateCompatibleBitmap(dc ? dc->GetSafeHdc() : nullptr, width, height));
}
