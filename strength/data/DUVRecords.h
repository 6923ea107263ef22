// The records of the rebound-method data file (DUVFile): the project, its
// members (components) and their test areas of sixteen rebound readings.
//
// Stored little-endian with fixed-width, NUL-padded GBK texts: the project in
// 1436 bytes ("S22008V2.0"; 1116 in the two older formats), each member as a
// 374-byte header followed by its areas of 80 bytes. Texts are read within their
// widths and printed bounded by them, never up to a NUL that may be missing.
#pragma once

#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

class CArchive;
class CStdioFile;

namespace duv
{

inline constexpr char kTagNewest[] = "S22008V2.0";
inline constexpr char kTagMiddle[] = "S22005V2.0";
inline constexpr char kTagOldest[] = "HT2003V1.0";
inline constexpr char16_t kDefaultDate[] = u"2003年01月01日";
inline constexpr int kProjectSizeNewest = 1436;
inline constexpr int kProjectSizeOlder = 1116;
inline constexpr int kMemberHeaderSize = 374;
inline constexpr int kAreaSize = 80;
inline constexpr int kReadings = 16;
inline constexpr WORD kNotDropped = 0xFFFF;

// The separator of the text output: 0 comma, 1 blank, else tab.
CString Separator(int choice);

} // namespace duv

class DUVProject
{
public:
    DUVProject();
    virtual ~DUVProject() = default;

    // Reads the record up to its 16 reserved bytes at 1100 (the part every format
    // has), then the five trailing texts of the newest format; repairs the dates
    // and applies the defaults of the oldest. Returns the format generation (0
    // oldest, 1 middle, 2 newest). A stream too short for the record throws the
    // archive's damaged-file error.
    int Read(CArchive& ar);
    // Always in the newest format.
    void Write(CArchive& ar) const;
    // part 0 all, 1 project, 2 correction, 3 batch.
    void Report(CStdioFile& file, int part) const;

    char m_szMagic[20];
    SHORT m_nMemberCount;
    SHORT m_nAreaCount;
    SHORT m_nValidMembers;
    SHORT m_nValidAreas;
    // Project name, address, design, construction, owner, supervising,
    // commissioning and testing unit.
    char m_szTexts[8][100];
    char m_szCertificate[20];
    char m_szCommissionDate[16];
    char m_szCalculationDate[16];
    SHORT m_nStructure;
    SHORT m_nCorrection;
    char m_szReportNumber[20];
    char m_szCommissionNumber[20];
    char m_szInspectionNumber[20];
    SHORT m_nSpare[2];
    char m_szRegionName[20];
    float m_fCurve[3];
    float m_fCoreFactor;
    SHORT m_nSpare30;
    char m_szRuleName[20];
    SHORT m_nCoreBasis;
    float m_fCoreAmount;
    float m_fBatchConfidence;
    float m_fBatchK;
    SHORT m_nOutlierLevel;
    SHORT m_bUseAmount;
    int m_bBatch;
    float m_fBatchEstimate;
    float m_fBatchMean;
    float m_fBatchStdDev;
    float m_fBatchMinMean;
    char m_szText30[30];
    float m_fBatchMin;
    char m_szTail50[50];
    char m_szTail100[100];
    char m_szTail20[3][20];
    char m_szTail10[10];
    char m_szTailNote[100];
};

class DUVArea
{
public:
    DUVArea();
    virtual ~DUVArea() = default;

    void Read(CArchive& ar);
    void Write(CArchive& ar) const;
    // part 0 both lines' values, 1 readings and depth, 2 results.
    void WriteText(CStdioFile& file, const CString& separator, int part) const;
    void WriteDataLine(CStdioFile& file, int memberIndex, int areaNumber, SHORT surface, SHORT angle, int pumped) const;

    // Marks the indexes of the three lowest and three highest readings.
    void MarkDroppedReadings();
    // 0 kept, 1 dropped as low, 2 dropped as high.
    int DroppedKind(int reading) const;

    SHORT m_nReading[duv::kReadings];
    float m_fCarbonation; // mm, -1 not measured
    float m_fRm;
    float m_fAngleCorr;
    float m_fSurfaceCorr;
    float m_fConvStrength;
    float m_fPumpingCorr;
    float m_fStrength;
    float m_fFinalStrength;
    float m_fCoreStrength;
    SHORT m_nVersion;
    int m_nWork[duv::kReadings];
    WORD m_nDropped[6];
};

class DUVMember
{
public:
    DUVMember();
    virtual ~DUVMember() = default;

    // Reads the header; the caller checks the area count and reads the areas.
    void Read(CArchive& ar);
    // The header and m_nAreaCount areas (an area missing from the array goes out
    // empty, so the file always holds what its count says).
    void Write(CArchive& ar) const;
    void Report(CStdioFile& file) const;
    // 0 validity, grade and dates; 1 areas, angle, surface, concrete; 2 results.
    void ReportPart(CStdioFile& file, int part) const;
    void WriteDataLines(CStdioFile& file, int memberIndex) const;

    int AddAreas(int n);
    void AppendArea();
    void RemoveLastArea();
    void ClearAreas();
    void FreeAreas();
    int CountCoredAreas() const;
    int CountCarbonatedAreas() const;
    float MaxFinalStrength() const;
    float CarbonationRange() const;

    int m_nCurrentArea;
    SHORT m_nVersion;
    SHORT m_nNumber;
    char m_szName[50];
    SHORT m_nGrade;
    char m_szCastDate[16];
    char m_szTestDate[16];
    // Hammer model, hammer number, hammer certificate, tester, tester's licence.
    char m_szHammer[5][20];
    char m_szText1[50];
    SHORT m_nAreaCount;
    SHORT m_nAngle;
    SHORT m_nSurface;
    int m_bPumped;
    SHORT m_nSpare[2];
    int m_bValid;
    char m_szText2[50];
    float m_fMeanCarbonation;
    float m_fMeanStrength;
    float m_fStdDev;
    float m_fMinStrength;
    float m_fEstStrength;
    char m_szText3[50];
    std::vector<DUVArea> m_arrAreas;
};
