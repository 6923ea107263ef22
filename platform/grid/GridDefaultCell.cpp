#include "platform/grid/GridDefaultCell.h"

IMPLEMENT_DYNCREATE(CGridDefaultCell, CGridCell)

namespace
{

// The device's system font: 宋体 with a 16-pixel cell.
LOGFONT SystemLogFont()
{
    LOGFONT lf{};
    if (::GetObject(::GetStockObject(SYSTEM_FONT), sizeof lf, &lf) == sizeof lf) return lf;
    lf = LOGFONT{};
    lf.lfHeight = 16;
    lf.lfWeight = 400;
    const char16_t face[] = u"宋体";
    std::copy(std::begin(face), std::end(face), lf.lfFaceName);
    return lf;
}

} // namespace

CGridDefaultCell::CGridDefaultCell()
{
    m_nFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    m_crFgClr = ::GetSysColor(COLOR_WINDOWTEXT);
    m_crBkClr = ::GetSysColor(COLOR_WINDOW);
    m_lfFont = SystemLogFont();
    m_Font.CreateFontIndirect(&m_lfFont);
    MeasureDefaults();
}

CGridDefaultCell::~CGridDefaultCell() = default;

void CGridDefaultCell::SetFont(const LOGFONT* plf)
{
    if (!plf) return;
    m_lfFont = *plf;
    m_Font.CreateFontIndirect(&m_lfFont);
    MeasureDefaults();
}

void CGridDefaultCell::MeasureDefaults()
{
    // New rows fit one line of the font; new columns ten average characters.
    // Before the GUI exists nothing can be measured: the font's own height stands in.
    int height = m_lfFont.lfHeight ? std::abs(m_lfFont.lfHeight) : 16;
    int average = height / 2;
    CDC dc;
    if (dc.CreateCompatibleDC(nullptr)) {
        CFont* old = dc.SelectObject(&m_Font);
        TEXTMETRIC tm{};
        if (dc.GetTextMetrics(&tm)) {
            height = tm.tmHeight;
            average = tm.tmAveCharWidth;
        }
        dc.SelectObject(old);
    }
    const int pad = 2 * static_cast<int>(m_nMargin) + 3;
    m_nHeight = height + pad;
    m_nWidth = 10 * average + pad;
}
