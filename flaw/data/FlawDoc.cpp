#include "flaw/data/FlawDoc.h"

#include "base/SettingRows.h"
#include "flaw/data/FlawPara.h"
#include "platform/files/Archive.h"
#include "records/RecordIo.h"

CFlawDoc::CFlawDoc() : m_SonicFile(g_FlawLayout), m_nCurComponent(0) {}

CSonicComponent* CFlawDoc::CurrentSonic()
{
    if (m_nCurComponent < 0 || m_nCurComponent >= m_SonicFile.m_arrComponents.GetSize()) return nullptr;
    return &m_SonicFile.m_arrComponents[m_nCurComponent];
}

CFlawComponent* CFlawDoc::CurrentFlaw()
{
    if (m_nCurComponent < 0 || m_nCurComponent >= m_ResultSet.m_arrComponents.GetSize()) return nullptr;
    return &m_ResultSet.m_arrComponents[m_nCurComponent];
}

const CSonicComponent* CFlawDoc::CurrentSonic() const
{
    return const_cast<CFlawDoc*>(this)->CurrentSonic();
}

const CFlawComponent* CFlawDoc::CurrentFlaw() const
{
    return const_cast<CFlawDoc*>(this)->CurrentFlaw();
}

void CFlawDoc::NewDocument(const CFlawPara& para)
{
    m_SonicFile.m_Header.InitForNewFile(g_FlawLayout, para.m_szProject, sizeof para.m_szProject, para.m_szTestDate,
                                        sizeof para.m_szTestDate);
    if (m_nCurComponent < 0) return;
    if (CSonicComponent* sonic = CurrentSonic()) {
        sonic->ResetSampling({para.m_szComponent, sizeof para.m_szComponent, para.m_nPointsPerLine, para.m_fInterval,
                              para.m_nVoltage, para.m_fZeroTime, para.m_nSampleLength, 0});
        sonic->m_fDistance = para.m_fDistance;
    }
    if (CFlawComponent* flaw = CurrentFlaw()) flaw->ResetFromParams(para);
}

void CFlawDoc::Save(CArchive& ar)
{
    // A flaw file holds exactly its one component and no backup.
    m_SonicFile.WriteOneComponent(ar, 3);
    m_ResultSet.Write(ar);
}

BOOL CFlawDoc::Load(CArchive& ar, CReadState& state)
{
    m_SonicFile.Read(ar, state);
    if (state.m_nLoadError == kLoadErrorMagic) return FALSE;
    CSonicHeader& header = m_SonicFile.m_Header;
    // An accepted flaw file is written back as one: with any other type the
    // writer would choose a magic this reader refuses.
    header.m_nFileType = 3;
    // Files of this program carry the flaw magic, so their result half has
    // version 0 (no batch flag read).
    int version = 0;
    if (recordio::SameText(header.m_szMagic, sizeof header.m_szMagic, kCrackMagic, sizeof kCrackMagic))
        version = 2;
    else if (recordio::SameText(header.m_szMagic, sizeof header.m_szMagic, "QVXSONICV2.00", 14))
        version = 1;
    m_ResultSet.Read(ar, version);

    if (header.m_nComponentCount != 1 || m_ResultSet.m_nComponentCount != 1) return FALSE;
    CSonicComponent* sonic = CurrentSonic();
    CFlawComponent* flaw = CurrentFlaw();
    if (!sonic || !flaw) return FALSE;
    // The two halves describe the same points, and a grid needs a line length.
    if (sonic->m_nPointCount != flaw->m_nPointCount) recordio::ThrowDamaged(ar);
    if (sonic->m_nPointsPerArea == 0 && flaw->m_nPointsPerLine == 0) recordio::ThrowDamaged(ar);
    if (sonic->m_nPointsPerArea == 0) sonic->m_nPointsPerArea = static_cast<SHORT>(flaw->m_nPointsPerLine);
    // The line length taken from the sampling record is written into the flaw
    // record at the next save: one that record cannot hold is no file of ours
    // (it would save to a file that does not open again).
    if (flaw->m_nPointsPerLine == 0) {
        if (!settinglimits::Holds(settinglimits::kFlawRecordPerLine, sonic->m_nPointsPerArea))
            recordio::ThrowDamaged(ar);
        flaw->m_nPointsPerLine = static_cast<WORD>(sonic->m_nPointsPerArea);
    }
    NoteUnreadPoints();
    return TRUE;
}

void CFlawDoc::GrowPointLists(int nTotal, int nPointsPerLine)
{
    CSonicComponent* sonic = CurrentSonic();
    CFlawComponent* flaw = CurrentFlaw();
    if (!sonic || !flaw || nTotal < 0) return;
    int k = nPointsPerLine < 1 ? 1 : nPointsPerLine;
    int samples = sonic->StoredBufferLength();

    INT_PTR first = sonic->m_arrPoints.GetSize();
    if (first < nTotal) {
        sonic->m_arrPoints.SetSize(nTotal);
        for (INT_PTR i = first; i < nTotal; ++i) {
            CSonicPoint& point = sonic->m_arrPoints[i];
            point.Reset(samples);
            point.SetName(static_cast<int>(i / k + 1), static_cast<int>(i % k + 1));
        }
    }
    first = flaw->m_arrPoints.GetSize();
    if (first < nTotal) {
        flaw->m_arrPoints.SetSize(nTotal);
        for (INT_PTR i = first; i < nTotal; ++i) {
            CFlawPoint& point = flaw->m_arrPoints[i];
            point.SetNumber(static_cast<int>(i / k + 1), static_cast<int>(i % k + 1));
            // Not measured, as its sampling twin says: a point counted blank or
            // padded to complete its line is stored so in both records.
            point.m_nValid = 0;
        }
    }
    NoteUnreadPoints();
}

void CFlawDoc::NoteUnreadPoints()
{
    CSonicComponent* sonic = CurrentSonic();
    CFlawComponent* flaw = CurrentFlaw();
    if (!sonic || !flaw) return;
    const INT_PTR twins = sonic->m_arrPoints.GetSize();
    for (INT_PTR i = 0; i < flaw->m_arrPoints.GetSize(); ++i)
        flaw->m_arrPoints[i].m_bNoReading = i >= twins || sonic->m_arrPoints[i].m_nValid <= 0;
}

BOOL CFlawDoc::PadToWholeLines(int nPointsPerLine)
{
    CSonicComponent* sonic = CurrentSonic();
    CFlawComponent* flaw = CurrentFlaw();
    if (!sonic || !flaw) return FALSE;
    int k = nPointsPerLine < 1 ? 1 : nPointsPerLine;
    int n = sonic->m_nPointCount < 0 ? 0 : sonic->m_nPointCount;
    // (n - 1) / k truncates toward zero, so an empty component is padded to one line.
    int whole = ((n - 1) / k + 1) * k;
    if (whole <= n || whole > 0x7FFF) return FALSE;
    GrowPointLists(whole, k);
    sonic->m_nPointCount = static_cast<SHORT>(whole);
    flaw->m_nPointCount = static_cast<SHORT>(whole);
    return TRUE;
}
