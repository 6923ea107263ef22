/*
 * Reads and writes a data file as a header followed by its components. The layout fixed at
 * construction decides how many components a read takes and whether backup copies follow on write.
 * Components are read only once the header's magic is taken. The array only grows, so walks over
 * it take the smaller of the header's count and the array size.
 */
#include "records/SonicFile.h"

#include "platform/files/Archive.h"
#include "records/RecordIo.h"

CSonicFile::CSonicFile(const CSonicLayout& layout) : m_Header(layout), m_pLayout(&layout)
{
    m_arrComponents.SetSize(1);
}

void CSonicFile::Read(CArchive& ar, CReadState& state)
{
    const CSonicLayout& layout = *m_pLayout;
    m_Header.Read(ar, layout, state);
    if (state.m_nLoadError == kLoadErrorMagic) return;

    int count = m_Header.m_nComponentCount;
    if (!layout.bReadEveryComponent) {
        // A layout reading one component leaves the components untouched for any other count.
        if (count != 1) return;
    } else {
        // Checked before growing the array: a count of 3 needs 306 bytes left, else the
        // damaged-file error is thrown.
        if (static_cast<ULONGLONG>(count) * CSonicComponent::kRecordSize > recordio::BytesLeft(ar))
            recordio::ThrowDamaged(ar);
        if (m_arrComponents.GetSize() < count) m_arrComponents.SetSize(count);
    }
    for (int i = 0; i < count; ++i) {
        CSonicComponent& component = m_arrComponents[i];
        component.Read(ar, layout);
        component.m_nAmplitudeMode = static_cast<SHORT>(m_Header.m_nAmplitudeMode);
    }
}

void CSonicFile::Write(CArchive& ar)
{
    const CSonicLayout& layout = *m_pLayout;
    m_Header.Write(ar, layout);
    int count = m_Header.m_nComponentCount;
    for (int i = 0; i < count; ++i)
        m_arrComponents[i].Write(ar, layout);
    if (layout.bBackupComponents && (m_Header.m_nFileType == 0 || m_Header.m_nFileType == 6) &&
        m_Header.m_nBackupFlag != 0)
        for (int i = 0; i < count; ++i)
            m_arrBackup[i].Write(ar, layout);
}

void CSonicFile::WriteOneComponent(CArchive& ar, WORD nFileType)
{
    m_Header.m_nFileType = nFileType;
    m_Header.m_nComponentCount = 1;
    m_Header.m_nBackupFlag = 0;
    Write(ar);
}

void CSonicFile::BackupComponent(int nIndex)
{
    m_arrBackup.Add(m_arrComponents[nIndex]);
}

int CSonicFile::HeldComponents() const
{
    const int count = m_Header.m_nComponentCount;
    if (count <= 0) return 0;
    // A header counting 5 over an array of 1 gives 1.
    return count < m_arrComponents.GetSize() ? count : static_cast<int>(m_arrComponents.GetSize());
}

void CSonicFile::RebuildBackup()
{
    m_arrBackup.RemoveAll();
    for (int i = 0; i < HeldComponents(); ++i)
        BackupComponent(i);
}

void CSonicFile::ClearManualPicks()
{
    for (int i = 0; i < HeldComponents(); ++i)
        m_arrComponents[i].ClearManualPicks();
}
