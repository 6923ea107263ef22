#include "flaw/data/FlawResultSet.h"

#include "platform/files/Archive.h"
#include "records/RecordIo.h"

using namespace recordio;

CFlawResultSet::CFlawResultSet() : m_nComponentCount(1), m_nBatchFlag(0)
{
    m_arrComponents.SetSize(1);
}

int CFlawResultSet::HeldComponents() const
{
    int count = m_nComponentCount < 0 ? 0 : m_nComponentCount;
    return count < m_arrComponents.GetSize() ? count : static_cast<int>(m_arrComponents.GetSize());
}

void CFlawResultSet::Read(CArchive& ar, int nVersion)
{
    ar >> m_nComponentCount;
    if (m_nComponentCount != 1) return;
    m_arrComponents.SetSize(1);
    m_arrComponents[0].Read(ar);
    if (nVersion != 0) {
        ar >> m_nBatchFlag;
        SkipBytes(ar, 100);
    }
}

void CFlawResultSet::Write(CArchive& ar) const
{
    SHORT count = static_cast<SHORT>(HeldComponents());
    ar << count;
    for (int i = 0; i < count; ++i) m_arrComponents[i].Write(ar);
    ar << m_nBatchFlag;
    WriteZeros(ar, 100);
}

DWORD CFlawResultSet::CountBatchValidPoints() const
{
    DWORD total = 0;
    for (int i = 0; i < HeldComponents(); ++i)
        if (m_arrComponents[i].m_nBatchFlag != 0)
            total += static_cast<DWORD>(m_arrComponents[i].CountValidPoints());
    return total;
}

int CFlawResultSet::CountBatchComponents() const
{
    int count = 0;
    for (int i = 0; i < HeldComponents(); ++i)
        if (m_arrComponents[i].m_nBatchFlag != 0) ++count;
    return count;
}
