// CRebCurve: the curve file reader and writer.
#include "strength/data/RebCurve.h"

#include <cstring>

#include "framework/DataNames.h"
#include "platform/files/Archive.h"
#include "platform/files/File.h"
#include "platform/files/StdioFile.h"
#include "records/RecordIo.h"

IMPLEMENT_DYNCREATE(CRebCurve, CObject)

const TCHAR CRebCurve::kCurveFolder[] = u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\cve";

namespace
{

// Throws the end-of-file error when fewer than width bytes arrive, so a short file stops the load
// at the first incomplete field instead of going on with a partly filled text.
void ReadExact(CArchive& ar, void* field, UINT width)
{
    if (ar.Read(field, width) != width) AfxThrowArchiveException(CArchiveException::endOfFile);
}

} // namespace

CRebCurve::CRebCurve()
    : m_pDataFile(nullptr), m_pMember(nullptr), m_nMemberIndex(0), m_nRetained(0), m_nSpare(0), m_bFormula(0),
      m_fA(0.0f), m_fB(0.0f), m_fC(0.0f)
{
    // The defaults are the national rule and region, converted into the fixed GBK fields; the note
    // is zeroed so that a curve written before any load carries defined bytes.
    CopyToGbkField(m_szRuleName, sizeof m_szRuleName, CString(u"全国规程"));
    CopyToGbkField(m_szRegionName, sizeof m_szRegionName, CString(u"全国"));
    std::memset(m_szNote, 0, sizeof m_szNote);
}

CRebCurve::~CRebCurve() = default;

void CRebCurve::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.Write(m_szRuleName, sizeof m_szRuleName);
        ar.Write(m_szRegionName, sizeof m_szRegionName);
        // This order (spare, formula switch, a, b, c) must stay the same as the order read back
        // into the scratch curve below.
        ar << m_nSpare << m_bFormula << m_fA << m_fB << m_fC;
        ar.Write(m_szNote, sizeof m_szNote);
        m_tblConversion.Serialize(ar);
        m_tblAngle.Serialize(ar);
        m_tblSurface.Serialize(ar);
        m_tblPumping.Serialize(ar);
        return;
    }

    // Everything is read into a scratch curve first, so that a damaged file leaves
    // this one as it was.
    CRebCurve scratch;
    ReadExact(ar, scratch.m_szRuleName, sizeof scratch.m_szRuleName);
    ReadExact(ar, scratch.m_szRegionName, sizeof scratch.m_szRegionName);
    recordio::RecordReader(ar) >> scratch.m_nSpare >> scratch.m_bFormula >> scratch.m_fA >> scratch.m_fB >>
        scratch.m_fC;
    ReadExact(ar, scratch.m_szNote, sizeof scratch.m_szNote);
    scratch.m_tblConversion.Serialize(ar);
    scratch.m_tblAngle.Serialize(ar);
    scratch.m_tblSurface.Serialize(ar);
    scratch.m_tblPumping.Serialize(ar);

    // Only reached once every field and table has been read, so nothing is committed from a
    // damaged file; the tables are swapped, so the old ones leave with the scratch curve when it
    // goes out of scope.
    std::memcpy(m_szRuleName, scratch.m_szRuleName, sizeof m_szRuleName);
    std::memcpy(m_szRegionName, scratch.m_szRegionName, sizeof m_szRegionName);
    m_nSpare = scratch.m_nSpare;
    m_bFormula = scratch.m_bFormula;
    m_fA = scratch.m_fA;
    m_fB = scratch.m_fB;
    m_fC = scratch.m_fC;
    std::memcpy(m_szNote, scratch.m_szNote, sizeof m_szNote);
    std::swap(m_tblConversion, scratch.m_tblConversion);
    std::swap(m_tblAngle, scratch.m_tblAngle);
    std::swap(m_tblSurface, scratch.m_tblSurface);
    std::swap(m_tblPumping, scratch.m_tblPumping);
}

void CRebCurve::Dump(CStdioFile& file) const
{
    // Each name is taken within its field width, since a full 20-byte name has no terminating NUL.
    file.WriteString(recordio::GetText(m_szRuleName, sizeof m_szRuleName) + _T("  ") +
                     recordio::GetText(m_szRegionName, sizeof m_szRegionName) + _T("\n"));
    m_tblConversion.Dump(file);
    m_tblAngle.Dump(file);
    m_tblSurface.Dump(file);
    m_tblPumping.Dump(file);
}

BOOL CRebCurve::LoadCurveFile(const CString& strName)
{
    // The name comes from the parameter file or a data file: it must name a file
    // in the curve folder and nothing else.
    CString path;
    // A refused name fails here, before any file is opened.
    if (!JoinDataPath(CString(kCurveFolder), strName, path)) return FALSE;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return FALSE;
    try {
        // Serialize throws on a short or damaged stream; each handler below deletes the exception
        // object and returns FALSE, leaving this curve as it was.
        CArchive ar(&file, CArchive::load, 4096);
        Serialize(ar);
        ar.Close();
        file.Close();
    } catch (CArchiveException* e) {
        e->Delete();
        return FALSE;
    } catch (CFileException* e) {
        e->Delete();
        return FALSE;
    } catch (CMemoryException* e) {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

CString CRebCurve::CurveFileOfRule(int nRule)
{
    // Indexed by rule number; several rules share China.cve.
    static const char16_t* const kFiles[] = {
        u"China2020.cve", u"Beijing.cve",     u"Shanghai.cve",        u"China.cve",       u"SiChuan.cve",
        u"JIANGSU.cve",   u"China.cve",       u"Shandong.cve",        u"Shuiyun2015.cve", u"YunNan.cve",
        u"China.cve",     u"JT3450_2019.cve", u"DBJ52_T043-2019.cve",
    };
    // The bound comes from the array size, so a new entry widens the accepted range. For example,
    // 1 gives Beijing.cve, while -1 or 13 (past the 13 entries) gives China.cve.
    if (nRule < 0 || nRule >= static_cast<int>(sizeof kFiles / sizeof kFiles[0])) return CString(u"China.cve");
    return CString(kFiles[nRule]);
}
