// What the strength program hands the area input dialog: the document's
// current component (an index the document does not hold counts as none), its
// measured points against what all areas of the block hold, and the component's
// regional rule.
#pragma once

#include <algorithm>

#include "framework/InputDlg.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/TestPara.h"

inline CInputDlg::Context StrengthInputContext(const CProjectDoc& doc, const CTestPara& para)
{
    CInputDlg::Context context;
    const int current = doc.m_nCurComponent;
    const auto& components = doc.m_SonicFile.m_arrComponents;
    if (current < 0 || current >= components.GetSize()) return context;
    context.bComponent = TRUE;
    context.nPointCount = components[current].m_nPointCount;
    // A parameter block with no points per area counts one, as the load clamp
    // guarantees for stored blocks.
    context.nAreaPoints = para.m_nAreaCount * std::max<int>(1, para.m_nPointsPerArea);
    context.nRule = doc.m_StrengthData.m_CurveRecord.ShownCurve().nRule;
    return context;
}
