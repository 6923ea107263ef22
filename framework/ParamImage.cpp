/*
 * Helpers the parameter blocks use when loading. They read a file's leading bytes into an image
 * buffer, reset name fields that fail the data-name check to a fallback, write NUL-padded ASCII
 * into fixed-width fields, and find the model class by exact device type text.
 */
#include "framework/ParamImage.h"

#include <cmath>

#include "framework/DataNames.h"
#include "platform/files/File.h"

namespace paramimage
{

namespace
{

struct ModelEntry {
    const char16_t* type;
    WORD modelClass;
};

// Compared in this order; the first match decides.
constexpr ModelEntry kModelTable[] = {
    {u"Z870", 4},   {u"Z870A", 4}, {u"D860", 3},   {u"D860A", 3}, {u"D830", 3}, {u"V830A", 3}, {u"D8200", 3},
    {u"D8200A", 3}, {u"V8100", 2}, {u"V8100A", 2}, {u"8200", 3},  {u"8300", 3}, {u"8600", 3},  {u"V8700", 4},
};

} // namespace

bool IsCriticalWithin(float value, float low, float high)
{
    // NaN fails every comparison but infinities do not, hence the isfinite test; the low end is
    // open, so (0, 0, 10) is false and (10, 0, 10) true.
    return std::isfinite(value) && low < value && value <= high;
}

BOOL ReadImageFile(LPCTSTR path, BYTE* image, std::size_t size, std::size_t& got)
{
    got = 0;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return FALSE;
    try {
        // A read may return fewer bytes than asked; zero means end of file, so a short file leaves
        // got below size and still returns TRUE.
        while (got < size) {
            UINT n = file.Read(image + got, static_cast<UINT>(size - got));
            if (n == 0) break;
            got += n;
        }
        file.Close();
    } catch (CException* e) {
        e->Delete();
        file.Abort();
        return FALSE;
    }
    return TRUE;
}

void KeepValidName(char* field, std::size_t width, const char* fallback)
{
    if (IsValidDataName(field, width)) return;
    SetAscii(field, width, fallback);
}

void SetAscii(char* field, std::size_t width, const char* text)
{
    std::memset(field, 0, width);
    std::size_t length = std::strlen(text);
    // Text as long as the field or longer fills it with no NUL: width 4 and "ABCDEF" store "ABCD".
    std::memcpy(field, text, length < width ? length : width);
}

BOOL LookupModelClass(const CString& deviceType, WORD& modelClass)
{
    for (const ModelEntry& entry : kModelTable) {
        // Exact CString comparison, so "Z870A" never matches the "Z870" entry.
        if (deviceType == entry.type) {
            modelClass = entry.modelClass;
            return TRUE;
        }
    }
    return FALSE;
}

} // namespace paramimage
