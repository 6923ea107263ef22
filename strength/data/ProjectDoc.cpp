#include "strength/data/ProjectDoc.h"

#include "platform/files/Archive.h"
#include "strength/data/TestPara.h"

CProjectDoc::CProjectDoc() : m_SonicFile(g_StrengthLayout), m_nCurComponent(0) {}

void CProjectDoc::Save(CArchive& ar)
{
    // The file carries no slot count: it follows from the magic, which is
    // always the current one here.
    CStrengthComponent& component = m_StrengthData.m_Component;
    for (INT_PTR i = 0; i < component.m_arrAreas.GetSize(); ++i)
        if (component.m_arrAreas[i].GetSlotCount() < kMaxAreaSlots) component.m_arrAreas[i].ResizeSlots(kMaxAreaSlots);

    // A strength file is always type 1 with one component and no backup.
    m_SonicFile.WriteOneComponent(ar, 1);
    m_StrengthData.Write(ar);
}

BOOL CProjectDoc::Load(CArchive& ar, CReadState& state)
{
    m_SonicFile.Read(ar, state);
    if (state.m_nLoadError == kLoadErrorMagic || m_SonicFile.m_Header.m_nComponentCount != 1) return FALSE;
    int version = m_SonicFile.m_Header.IsCurrentStrengthMagic() ? kCurrentVersion : 0;
    m_StrengthData.Read(ar, version, state.m_nMaxAreaPoints);
    return TRUE;
}

namespace
{

// The shared component emptied for a new measurement with the block's
// settings; the block's own test method comes with ApplyToDocument.
void ResetComponentFromParams(CSonicComponent& component, const CTestPara& para)
{
    component.ResetSampling({para.m_szComponent, sizeof para.m_szComponent, para.m_nPointsPerArea, para.m_fInterval,
                             para.m_nVoltage, para.m_fZeroTime, para.m_nSampleLength, 0});
    component.m_fDistance = para.m_fDistance;
    component.m_fDistance2 = para.m_fDistance2;
}

} // namespace

void CProjectDoc::NewDocument(const CTestPara& para)
{
    // A new strength file, named and dated from the block.
    m_SonicFile.m_Header.InitForNewFile(g_StrengthLayout, para.m_szProject, sizeof para.m_szProject, para.m_szDate,
                                        sizeof para.m_szDate);
    if (m_nCurComponent < 0) return;
    if (m_nCurComponent < m_SonicFile.m_arrComponents.GetSize())
        ResetComponentFromParams(m_SonicFile.m_arrComponents[m_nCurComponent], para);
    m_StrengthData.m_Component.ResetFromParams(para);
    m_StrengthData.m_CurveRecord.ResetFromParams(para);
}
