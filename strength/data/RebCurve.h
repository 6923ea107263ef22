// CRebCurve: one regional curve file (*.cve) in memory: names, the rebound-method
// formula and its four tables (conversion, angle, surface, pumping).
//
// The strength program builds one on the stack for each calculation, loads it
// with LoadCurveFile and drops it afterwards; nothing caches a curve. A file that
// cannot be opened or is damaged leaves the caller with "curve file cannot be
// opened" (MSG_87) and the previous results: loading never ends the program.
// UI thread only.
#pragma once

#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Object.h"
#include "platform/base/Win32Types.h"
#include "strength/data/RebTable.h"

class CArchive;
class DUVFile;
class DUVMember;

class CRebCurve : public CObject {
    DECLARE_DYNCREATE(CRebCurve)
public:
    // Where the curve files are installed; the system only reads them.
    static const TCHAR kCurveFolder[];
    static constexpr int kHeaderSize = 110;

    CRebCurve();
    ~CRebCurve() override;

    // The file stream: two 20-byte GBK names, the spare integer, the formula
    // switch, a, b, c, the 50-byte note, then the four tables in order. Loading
    // throws CArchiveException for a short or damaged file.
    void Serialize(CArchive& ar);

    // Loads the curve file of that name from the curve folder (found whatever the
    // case of its name). FALSE when the name is not a plain file name, the file
    // does not open, or it is short or damaged; the curve is then unchanged.
    BOOL LoadCurveFile(const CString& strName);

    // The curve file of a regional rule; "China.cve" for a rule without its own.
    static CString CurveFileOfRule(int nRule);

    // Evaluation state of the rebound-method data file (not used by the strength
    // program, which leaves it empty).
    DUVFile* m_pDataFile;
    DUVMember* m_pMember;
    std::vector<float> m_arrCarbonation;
    int m_nMemberIndex;
    WORD m_nRetained;

    char m_szRuleName[20];
    char m_szRegionName[20];
    int m_nSpare;
    int m_bFormula;  // non-zero: the rebound conversion uses a R^b 10^(c d), else table 1
    float m_fA;
    float m_fB;
    float m_fC;
    CRebTable m_tblConversion;  // rows: rebound value; columns: carbonation depth
    CRebTable m_tblAngle;       // rows: mean rebound value; columns: test angle in degrees
    CRebTable m_tblSurface;     // rows: angle-corrected rebound value; columns: 1 top, 2 bottom
    CRebTable m_tblPumping;     // rows: converted strength; columns: carbonation depth
    char m_szNote[50];
};
