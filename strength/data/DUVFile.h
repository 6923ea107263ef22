// DUVFile: the data file of the rebound method: the project record and its
// members with their test areas. It loads the three format generations and
// always stores the newest; it writes text tables and a labelled report.
//
// Loading checks every count of the stream against the bytes left and refuses a
// short or inconsistent stream as damaged (CArchiveException, thrown out of
// Serialize) before anything is allocated for it; unrecognised tags load as the
// oldest format and invalid dates are replaced by today's. One thread at a time.
#pragma once

#include <vector>

#include "platform/base/Object.h"
#include "strength/data/DUVRecords.h"

class CArchive;
class CStdioFile;

class DUVFile : public CObject
{
    DECLARE_SERIAL(DUVFile)
public:
    // The nine switches of Report: project parts 1, 2, 3; member parts 0, 1, 2;
    // the readings line and the results line of each area; the separator.
    struct ReportSwitches {
        SHORT nSwitch[9];
    };

    DUVFile();
    ~DUVFile() override;

    void Serialize(CArchive& ar);
    // numeric: the total area count, then every member's data lines; otherwise
    // the project report followed by every member's report.
    void ExportText(CStdioFile& file, BOOL numeric) const;
    void Report(CStdioFile& file, const ReportSwitches& switches) const;

    int GetMemberCount() const { return m_Project.m_nMemberCount; }
    void Clear();
    void FreeMembers();
    int CountCoredAreas() const;
    void BuildValidList();
    float MaxFinalStrength() const;
    float MinMemberMinimum() const;
    int CountMembersAboveGrade() const;

    DUVProject m_Project;
    std::vector<DUVMember> m_arrMembers;
    int m_nReserved;
    int m_nSelected;
    std::vector<int> m_arrValid;
};
