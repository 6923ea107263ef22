/*
 * Creates fonts through the GDI calls and attaches each new handle to the CFont. Point sizes in
 * tenths become pixel heights at a fixed 96 pixels per inch.
 */
#include "platform/gdi/Font.h"

#include <cstdlib>

IMPLEMENT_DYNAMIC(CFont, CGdiObject)

namespace
{

// MulDiv: a * b / c rounded half away from zero, in 64 bits.
int MulDivRound(int a, int b, int c)
{
    // The product is formed in 64 bits so a * b cannot overflow int.
    const long long p = static_cast<long long>(a) * b;
    // Adding half of |c| before dividing rounds the magnitude: 100 tenths gives 9600 + 360 = 9960,
    // and 9960 / 720 = 13.
    const long long q =
        (std::llabs(p) + std::llabs(static_cast<long long>(c)) / 2) / std::llabs(static_cast<long long>(c));
    return static_cast<int>((p < 0) != (c < 0) ? -q : q);
}

constexpr int kLogPixelsY = 96;

} // namespace

BOOL CFont::CreateFontIndirect(const LOGFONT* logFont)
{
    return Attach(::CreateFontIndirect(logFont));
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                       BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                       BYTE pitchAndFamily, LPCTSTR face)
{
    return Attach(::CreateFont(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                               outPrecision, clipPrecision, quality, pitchAndFamily, face));
}

BOOL CFont::CreatePointFont(int pointSize, LPCTSTR face, CDC* dc)
{
    LOGFONT lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfHeight = pointSize;
    // Copies at most LF_FACESIZE - 1 units into the zeroed LOGFONT, so the name stays terminated;
    // a null face leaves it empty.
    for (int i = 0; face && i < LF_FACESIZE - 1 && face[i]; ++i)
        lf.lfFaceName[i] = face[i];
    return CreatePointFontIndirect(&lf, dc);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* logFont, CDC*)
{
    if (!logFont) return FALSE;
    LOGFONT lf = *logFont;
    // The height is always made negative, asking for character height rather than cell height; a
    // negative pointSize gives the same result as its absolute value.
    lf.lfHeight = -std::abs(MulDivRound(kLogPixelsY, lf.lfHeight, 720));
    return CreateFontIndirect(&lf);
}
