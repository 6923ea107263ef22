/*
 * Loads and stores the rebound-method data file. The project record is read first, and its result
 * (0, 1 or 2) is stamped on every member and area. The member and area counts that it and each
 * member header give decide what is read next, and each count is checked against the bytes left
 * before anything is allocated. Storing writes the project and then the members through their own
 * writers. The same member list feeds the text export, the switch-driven report and the summary
 * queries. m_arrValid changes only through BuildValidList and Clear.
 */
#include "strength/data/DUVFile.h"

#include <algorithm>

#include "platform/files/Archive.h"
#include "platform/files/StdioFile.h"
#include "records/RecordIo.h"

IMPLEMENT_SERIAL(DUVFile, CObject, 1)

DUVFile::DUVFile() : m_nReserved(0), m_nSelected(-1) {}

DUVFile::~DUVFile() = default;

void DUVFile::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        m_Project.Write(ar);
        const DUVMember empty;
        // Exactly m_nMemberCount members are written whatever the vector holds: a shorter vector
        // is padded with default members, extra entries are left out, and a negative count writes
        // none.
        for (int i = 0; i < std::max<int>(m_Project.m_nMemberCount, 0); ++i)
            (static_cast<std::size_t>(i) < m_arrMembers.size() ? m_arrMembers[i] : empty).Write(ar);
        return;
    }
    const SHORT version = static_cast<SHORT>(m_Project.Read(ar));
    // Counts decide the allocations: each must describe bytes that are there.
    const int members = m_Project.m_nMemberCount;
    // The product is taken in 64 bits so a large count cannot overflow. For example, a count of
    // 1000 needs 1000 times kMemberHeaderSize bytes still in the stream, or the stream is refused
    // before assign allocates.
    if (members < 0 || static_cast<ULONGLONG>(members) * duv::kMemberHeaderSize > recordio::BytesLeft(ar))
        recordio::ThrowDamaged(ar);
    m_arrMembers.assign(static_cast<std::size_t>(members), DUVMember());
    for (DUVMember& member : m_arrMembers) {
        member.m_nVersion = version;
        if (recordio::BytesLeft(ar) < static_cast<ULONGLONG>(duv::kMemberHeaderSize)) recordio::ThrowDamaged(ar);
        member.Read(ar);
        const int areas = member.m_nAreaCount;
        if (areas < 0 || static_cast<ULONGLONG>(areas) * duv::kAreaSize > recordio::BytesLeft(ar))
            recordio::ThrowDamaged(ar);
        member.m_arrAreas.assign(static_cast<std::size_t>(areas), DUVArea());
        for (DUVArea& area : member.m_arrAreas) {
            area.m_nVersion = version;
            area.Read(ar);
            // Files of version 0 give no core strength for an area, so whatever those bytes held
            // is cleared after each area is read.
            if (version == 0) area.m_fCoreStrength = 0.0f;
        }
    }
}

void DUVFile::ExportText(CStdioFile& file, BOOL numeric) const
{
    if (numeric) {
        CString count;
        count.Format(u"%d\n", m_Project.m_nAreaCount);
        file.WriteString(count);
        for (std::size_t i = 0; i < m_arrMembers.size(); ++i)
            m_arrMembers[i].WriteDataLines(file, static_cast<int>(i));
        return;
    }
    m_Project.Report(file, 0);
    for (const DUVMember& member : m_arrMembers)
        member.Report(file);
}

void DUVFile::Report(CStdioFile& file, const ReportSwitches& switches) const
{
    const SHORT* sw = switches.nSwitch;
    for (int part = 1; part <= 3; ++part)
        if (sw[part - 1]) m_Project.Report(file, part);
    const CString separator = duv::Separator(sw[8]);
    for (const DUVMember& member : m_arrMembers) {
        if (!member.m_bValid) continue;
        CString name;
        name.Format(u"\n构件名称: %s\n", recordio::GetText(member.m_szName, sizeof member.m_szName).GetString());
        file.WriteString(name);
        for (int part = 0; part <= 2; ++part)
            if (sw[3 + part]) member.ReportPart(file, part);
        // Switches 6 and 7 choose the area lines: both give part 0 (readings and results), only 6
        // gives the readings, only 7 gives the results. With neither set, each area still gets its
        // empty line.
        const int part = sw[6] && sw[7] ? 0 : sw[6] ? 1 : sw[7] ? 2 : -1;
        for (const DUVArea& area : member.m_arrAreas) {
            if (part >= 0) area.WriteText(file, separator, part);
            file.WriteString(u"\n");
        }
    }
}

void DUVFile::Clear()
{
    for (DUVMember& member : m_arrMembers)
        member.ClearAreas();
    m_arrMembers.clear();
    // Unlike FreeMembers, Clear also zeroes the project counts, so a later store writes no
    // members. After FreeMembers the counts remain, and Serialize pads with default members up to
    // them.
    m_Project.m_nMemberCount = m_Project.m_nAreaCount = 0;
    m_Project.m_nValidMembers = m_Project.m_nValidAreas = 0;
    m_arrValid.clear();
}

void DUVFile::FreeMembers()
{
    for (DUVMember& member : m_arrMembers)
        member.FreeAreas();
    m_arrMembers.clear();
}

int DUVFile::CountCoredAreas() const
{
    int count = 0;
    for (const DUVMember& member : m_arrMembers)
        count += member.CountCoredAreas();
    return count;
}

void DUVFile::BuildValidList()
{
    m_arrValid.clear();
    for (std::size_t i = 0; i < m_arrMembers.size(); ++i)
        if (m_arrMembers[i].m_bValid) m_arrValid.push_back(static_cast<int>(i));
}

float DUVFile::MaxFinalStrength() const
{
    float largest = 0.0f;
    for (const DUVMember& member : m_arrMembers)
        if (member.m_bValid) largest = std::max(largest, member.MaxFinalStrength());
    return largest;
}

float DUVFile::MinMemberMinimum() const
{
    // 1000 is returned when no member is valid.
    float smallest = 1000.0f;
    for (const DUVMember& member : m_arrMembers)
        if (member.m_bValid) smallest = std::min(smallest, member.m_fMinStrength);
    return smallest;
}

int DUVFile::CountMembersAboveGrade() const
{
    return static_cast<int>(std::count_if(m_arrMembers.begin(), m_arrMembers.end(), [](const DUVMember& m) {
        // The comparison is strict, so an estimate of 30.0 against grade 30 is not counted.
        return m.m_bValid && m.m_fEstStrength > m.m_nGrade;
    }));
}
