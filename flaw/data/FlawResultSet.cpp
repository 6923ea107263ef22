/*
 * The result half of a .QFW file. Read takes the count, then the single component only when the
 * count is 1, then the batch flag and reserved block when the version is not 0. Write emits the
 * number of components held, each component, then the trailing fields. HeldComponents clamps the
 * count to the array, so every loop over components stays inside it.
 */
#include "flaw/data/FlawResultSet.h"

#include "platform/files/Archive.h"
#include "records/RecordFields.h"
#include "records/RecordIo.h"

using namespace recordio;

CFlawResultSet::CFlawResultSet() : m_nComponentCount(1), m_nBatchFlag(0)
{
    // A new set already holds the one component that is the only count Read accepts.
    m_arrComponents.SetSize(1);
}

int CFlawResultSet::HeldComponents() const
{
    int count = m_nComponentCount < 0 ? 0 : m_nComponentCount;
    // For example, a count of 3 with one component held gives 1, and a count of -2 gives 0.
    return count < m_arrComponents.GetSize() ? count : static_cast<int>(m_arrComponents.GetSize());
}

template <class Io> void CFlawResultSet::Fields(Io& io, SHORT written)
{
    // The flaw components that follow: a file is taken only with one.
    io.Written(m_nComponentCount, written, settinglimits::kRecordCount);
}

template <class Io> void CFlawResultSet::FieldsBehind(Io& io)
{
    // The set's batch switch: the analysis clears it before it runs.
    io.Num(m_nBatchFlag, settinglimits::kFreeNumber);
    io.Skip(100);
}

template void CFlawResultSet::Fields(recordfields::Lister&, SHORT);
template void CFlawResultSet::FieldsBehind(recordfields::Lister&);

void CFlawResultSet::Read(CArchive& ar, int nVersion)
{
    recordfields::In in(ar);
    Fields(in, 0);
    recordfields::RequireRows(ar, *this, SHORT{0});
    // Any other count stops reading here: the array is not resized and the trailing fields stay
    // unread.
    if (m_nComponentCount != 1) return;
    m_arrComponents.SetSize(1);
    m_arrComponents[0].Read(ar);
    if (nVersion != 0) FieldsBehind(in);
}

void CFlawResultSet::Write(CArchive& ar) const
{
    CFlawResultSet& self = const_cast<CFlawResultSet&>(*this);
    // The count written is the number of components held, not the stored word, so the file's count
    // matches the records that follow it.
    const SHORT count = static_cast<SHORT>(HeldComponents());
    recordfields::Out out(ar);
    self.Fields(out, count);
    for (int i = 0; i < count; ++i)
        m_arrComponents[i].Write(ar);
    self.FieldsBehind(out);
}

DWORD CFlawResultSet::CountBatchValidPoints() const
{
    DWORD total = 0;
    // Only components whose own batch flag is set add their valid points.
    for (int i = 0; i < HeldComponents(); ++i)
        if (m_arrComponents[i].m_nBatchFlag != 0) total += static_cast<DWORD>(m_arrComponents[i].CountValidPoints());
    return total;
}

int CFlawResultSet::CountBatchComponents() const
{
    int count = 0;
    for (int i = 0; i < HeldComponents(); ++i)
        if (m_arrComponents[i].m_nBatchFlag != 0) ++count;
    return count;
}
