/*
 * Keeps a sampling file and a crack result set whose records pair by index. NewDocument builds one
 * pair holding the NonCross record. Load reads both halves and throws when their counts or
 * per-record point counts disagree. GrowRecords adds uncounted slots to both arrays, and
 * CommitCurrentRecord then counts the current index in both headers.
 */
#include "crack/data/CrackDoc.h"

#include "crack/data/CrackPara.h"
#include "framework/DataNames.h"
#include "platform/files/Archive.h"
#include "records/RecordIo.h"
#include "records/SonicLayout.h"

CCrackDoc::CCrackDoc() : m_sonicFile(g_CrackLayout), m_nCurrentCrack(0) {}

void ResetSamplingForCrack(CSonicComponent& component, const CCrackPara& para)
{
    component.ResetSampling({para.m_szComponent, sizeof para.m_szComponent, para.m_nPointCount, para.m_fInterval,
                             para.m_nVoltage, para.m_fZeroTime, para.m_nSampleLength, para.m_nChannel});
    // The block's name is wider than the record's: cut on a character.
    CopyToGbkField(component.m_szName, sizeof component.m_szName,
                   ReadGbkField(para.m_szComponent, sizeof para.m_szComponent));
}

void CCrackDoc::NewDocument(const CCrackPara& para, int nLanguage)
{
    m_nCurrentCrack = 0;
    m_sonicFile.m_Header.InitForNewFile(g_CrackLayout, para.m_szProject, sizeof para.m_szProject, para.m_szDate,
                                        sizeof para.m_szDate);
    // Both arrays are sized to 1 so that index 0 exists in each before it is filled.
    m_sonicFile.m_arrComponents.SetSize(1);
    m_resultSet.m_arrRecords.SetSize(1);
    ResetSamplingForCrack(m_sonicFile.m_arrComponents[0], para);
    m_resultSet.m_header.Reset();
    m_resultSet.m_arrRecords[0].InitNonCrossRecord(para.m_szComponent, sizeof para.m_szComponent, para.m_fStart,
                                                   para.m_fStep, nLanguage);
}

void CCrackDoc::Save(CArchive& ar)
{
    m_sonicFile.Write(ar);
    m_resultSet.Write(ar);
}

BOOL CCrackDoc::Load(CArchive& ar, CReadState& state)
{
    m_sonicFile.Read(ar, state);
    // After a refused magic the result half is not read.
    if (state.m_nLoadError == kLoadErrorMagic) return FALSE;
    // Every later index into the two halves relies on them agreeing.
    int count = m_sonicFile.m_Header.m_nComponentCount;
    // A count below 1 would leave no NonCross record, so it is treated as damage.
    if (count < 1) recordio::ThrowDamaged(ar);
    m_resultSet.Read(ar);
    if (m_resultSet.m_header.m_nCount != count) recordio::ThrowDamaged(ar);
    for (int i = 0; i < count; ++i) {
        SHORT points = m_sonicFile.m_arrComponents[i].m_nPointCount;
        // A negative count, or a count different from the result record's, means the halves do not
        // describe the same points.
        if (points < 0 || points != m_resultSet.m_arrRecords[i].m_nPointCount) recordio::ThrowDamaged(ar);
    }
    return TRUE;
}

BOOL CCrackDoc::HasCurrentRecord() const
{
    // Both arrays are checked because they can differ in size.
    return m_nCurrentCrack >= 0 && m_nCurrentCrack < m_sonicFile.m_arrComponents.GetSize() &&
                   m_nCurrentCrack < m_resultSet.m_arrRecords.GetSize()
               ? TRUE
               : FALSE;
}

void CCrackDoc::GrowRecords(int count)
{
    if (m_sonicFile.m_arrComponents.GetSize() < count) m_sonicFile.m_arrComponents.SetSize(count);
    if (m_resultSet.m_arrRecords.GetSize() < count) m_resultSet.m_arrRecords.SetSize(count);
}

void CCrackDoc::CommitCurrentRecord()
{
    int count = m_resultSet.m_header.m_nCount;
    // The count is never lowered. For example, a count of 3 stays 3 when record 1 is committed and
    // becomes 4 for record 3.
    if (count < m_nCurrentCrack + 1) count = m_nCurrentCrack + 1;
    m_resultSet.m_header.m_nCount = static_cast<SHORT>(count);
    m_sonicFile.m_Header.m_nComponentCount = static_cast<WORD>(count);
}
