#include "platform/grid/GridCell.h"

#include "platform/grid/GridDefaultCell.h"

IMPLEMENT_DYNCREATE(CGridCell, CGridCellBase)

CGridCell::CGridCell() = default;
CGridCell::~CGridCell() = default;

void CGridCell::SetFont(const LOGFONT* plf)
{
    m_pFont.reset();
    if (plf)
        m_plfFont = std::make_unique<LOGFONT>(*plf);
    else
        m_plfFont.reset();
}

const LOGFONT* CGridCell::GetFont() const
{
    if (m_plfFont) return m_plfFont.get();
    const CGridDefaultCell* def = GetDefaultCell();
    return def ? def->GetFont() : nullptr;
}

CFont* CGridCell::GetFontObject() const
{
    if (m_plfFont) {
        if (!m_pFont) {
            m_pFont = std::make_unique<CFont>();
            m_pFont->CreateFontIndirect(m_plfFont.get());
        }
        return m_pFont.get();
    }
    CGridDefaultCell* def = GetDefaultCell();
    return def ? def->GetFontObject() : nullptr;
}

UINT CGridCell::GetMargin() const
{
    const CGridDefaultCell* def = GetDefaultCell();
    return def ? def->GetMargin() : 0;
}
