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

    // A strength file is always type 1 with one component and no backup: a
    // header read with another type would otherwise be written under the flaw
    // magic, and the program could not read its own file back.
    CSonicHeader& header = m_SonicFile.m_Header;
    header.m_nFileType = 1;
    header.m_nComponentCount = 1;
    header.m_nBackupFlag = 0;

    m_SonicFile.Write(ar);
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

void CProjectDoc::NewDocument(const CTestPara& para)
{
    m_SonicFile.m_Header.InitForNewFile(para);
    if (m_nCurComponent < 0) return;
    if (m_nCurComponent < m_SonicFile.m_arrComponents.GetSize())
        m_SonicFile.m_arrComponents[m_nCurComponent].ResetFromParams(para);
    m_StrengthData.m_Component.ResetFromParams(para);
    m_StrengthData.m_CurveRecord.ResetFromParams(para);
}
