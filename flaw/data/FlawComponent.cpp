#include "flaw/data/FlawComponent.h"

#include <cstring>

#include "flaw/data/FlawPara.h"
#include "framework/SettingLimits.h"
#include "platform/files/Archive.h"
#include "records/RecordFields.h"
#include "records/RecordIo.h"

using namespace recordio;

namespace
{

template <std::size_t N> void SetGbk(char (&field)[N], const char16_t* text)
{
    SetText(field, N, CString(text));
}

} // namespace

CFlawComponent::CFlawComponent()
    : m_nNumber(0), m_szName{}, m_nTestItem(TEST_ITEM_VOIDS), m_nPointCount(0), m_nBatchFlag(1), m_nOrder(ORDER_ROWS),
      m_nPointsPerLine(1), m_nGrade(20), m_szCastDate{}, m_szTestDate{}, m_szModel{}, m_szSerial{}, m_szCertificate{},
      m_szTester{}, m_szTesterCard{}, m_nUseReferenced(0), m_fCritical{}, m_fLambda1(0.0f),
      m_fLambda2(0.0f), m_fMean{}, m_fStdDev{}, m_nStartFlag(0), m_fStart{}, m_nSpecimenFlag(0), m_nRows(0),
      m_nColumns(0)
{
    SetGbk(m_szCastDate, u"2003年04月05日");
    SetGbk(m_szTestDate, u"2003年04月05日");
}

CFlawComponent::CFlawComponent(const CFlawComponent& other) : CFlawComponent()
{
    CopyStored(other);
}

CFlawComponent& CFlawComponent::operator=(const CFlawComponent& other)
{
    if (this != &other) CopyStored(other);
    return *this;
}

void CFlawComponent::CopyStored(const CFlawComponent& o)
{
    m_nNumber = o.m_nNumber;
    std::memcpy(m_szName, o.m_szName, sizeof m_szName);
    m_nTestItem = o.m_nTestItem;
    m_nPointCount = o.m_nPointCount;
    m_nBatchFlag = o.m_nBatchFlag;
    m_nOrder = o.m_nOrder;
    m_nPointsPerLine = o.m_nPointsPerLine;
    m_nGrade = o.m_nGrade;
    std::memcpy(m_szCastDate, o.m_szCastDate, sizeof m_szCastDate);
    std::memcpy(m_szTestDate, o.m_szTestDate, sizeof m_szTestDate);
    std::memcpy(m_szModel, o.m_szModel, sizeof m_szModel);
    std::memcpy(m_szSerial, o.m_szSerial, sizeof m_szSerial);
    std::memcpy(m_szCertificate, o.m_szCertificate, sizeof m_szCertificate);
    std::memcpy(m_szTester, o.m_szTester, sizeof m_szTester);
    std::memcpy(m_szTesterCard, o.m_szTesterCard, sizeof m_szTesterCard);
    m_nUseReferenced = o.m_nUseReferenced;
    std::memcpy(m_fCritical, o.m_fCritical, sizeof m_fCritical);
    m_fLambda1 = o.m_fLambda1;
    m_fLambda2 = o.m_fLambda2;
    std::memcpy(m_fMean, o.m_fMean, sizeof m_fMean);
    std::memcpy(m_fStdDev, o.m_fStdDev, sizeof m_fStdDev);
    m_nStartFlag = o.m_nStartFlag;
    std::memcpy(m_fStart, o.m_fStart, sizeof m_fStart);
    m_nSpecimenFlag = o.m_nSpecimenFlag;
    m_arrPoints.Copy(o.m_arrPoints);
    // The grid belongs to the points it was built from.
    m_nRows = 0;
    m_nColumns = 0;
    m_arrCells.RemoveAll();
}

template <class Io> void CFlawComponent::Fields(Io& io)
{
    using recordfields::Outside;
    using namespace settinglimits;
    // The component's number and grade: printed as the file holds them; no
    // setting gives another and nothing evaluates them.
    io.Num(m_nNumber, kFreeNumber);
    io.Text(m_szName, sizeof m_szName);
    // Shown as the report prints it: 2 and above the steel tube.
    io.Num(m_nTestItem, kFlawTestItem, Outside::Shown);
    io.Written(m_nPointCount, static_cast<SHORT>(HeldPoints()), kRecordCount);
    // The analysis's switches: every word has a meaning (0 off).
    io.Num(m_nBatchFlag, kFreeNumber);
    io.Num(m_nOrder, kFlawOrder, Outside::Shown);
    // The grid's points per line; 0 leaves it to the sampling record's.
    io.Num(m_nPointsPerLine, kFlawRecordPerLine);
    io.Num(m_nGrade, kFreeNumber);
    io.Text(m_szCastDate, sizeof m_szCastDate);
    io.Text(m_szTestDate, sizeof m_szTestDate);
    io.Text(m_szModel, sizeof m_szModel);
    io.Text(m_szSerial, sizeof m_szSerial);
    io.Text(m_szCertificate, sizeof m_szCertificate);
    io.Text(m_szTester, sizeof m_szTester);
    io.Text(m_szTesterCard, sizeof m_szTesterCard);
    io.Skip(50);
    io.Num(m_nUseReferenced, kFlawUseReferenced, Outside::Shown);
    // Results of the last analysis, or the referenced values: only the
    // use-referenced word says which they are, so the rows of the referenced
    // ones are read where they are used (ShownCritical: one outside its row is
    // judged by and shown as its row's default).
    for (auto& pair : m_fCritical) {
        io.Num(pair[0], kFreeNumber);
        io.Num(pair[1], kFreeNumber);
    }
    io.Num(m_fLambda1, kFreeNumber);
    io.Num(m_fLambda2, kFreeNumber);
    for (int p = 0; p < PARAM_COUNT; ++p) {
        io.Num(m_fMean[p], kFreeNumber);
        io.Num(m_fStdDev[p], kFreeNumber);
    }
    io.Num(m_nStartFlag, kFreeNumber);
    for (float& value : m_fStart)
        io.Num(value, kFreeNumber);
    io.Num(m_nSpecimenFlag, kFreeNumber);
    io.Skip(48);
}

template void CFlawComponent::Fields(recordfields::Lister&);

void CFlawComponent::Read(CArchive& ar)
{
    recordfields::In in(ar);
    Fields(in);
    recordfields::RequireRows(ar, *this);

    // The count decides the allocation: it must describe bytes that are there.
    if (m_nPointCount < 0) ThrowDamaged(ar);
    if (static_cast<ULONGLONG>(m_nPointCount) * CFlawPoint::kRecordSize > BytesLeft(ar)) ThrowDamaged(ar);
    m_arrPoints.SetSize(m_nPointCount);
    for (int i = 0; i < m_nPointCount; ++i)
        m_arrPoints[i].Read(ar);
}

float CFlawComponent::ShownCritical(int nParam, int nWhich) const
{
    using namespace settinglimits;
    const float value = GetCritical(nParam, nWhich);
    if (ShownWithinRow(m_nUseReferenced, kFlawUseReferenced) != 1) return value;
    static constexpr Setting kRows[PARAM_COUNT][2] = {
        {kFlawRefVelocity, kFlawRefVelocity2},
        {kFlawRefAmplitude, kFlawRefAmplitude2},
        {kFlawRefFrequency, kFlawRefFrequency2},
    };
    return ShownWithinRow(value, kRows[Clamp(nParam)][nWhich == 2 ? 1 : 0]);
}

int CFlawComponent::HeldPoints() const
{
    int count = m_nPointCount < 0 ? 0 : m_nPointCount;
    return count < m_arrPoints.GetSize() ? count : static_cast<int>(m_arrPoints.GetSize());
}

void CFlawComponent::Write(CArchive& ar) const
{
    // The count written is the number of points that follow, so the file reads back.
    const int count = HeldPoints();
    recordfields::Out out(ar);
    const_cast<CFlawComponent&>(*this).Fields(out);
    for (int i = 0; i < count; ++i)
        m_arrPoints[i].Write(ar);
}

void CFlawComponent::ResetFromParams(const CFlawPara& para)
{
    m_nNumber = 0;
    CopyText(m_szName, sizeof m_szName, para.m_szComponent, sizeof para.m_szComponent);
    m_nTestItem = para.m_nTestItem;
    m_nPointCount = 0;
    m_nBatchFlag = 1;
    m_nOrder = para.m_nOrder;
    m_nPointsPerLine = para.m_nPointsPerLine;
    m_nGrade = 20;
    CopyText(m_szCastDate, sizeof m_szCastDate, para.m_szTestDate, sizeof para.m_szTestDate);
    CopyText(m_szTestDate, sizeof m_szTestDate, para.m_szTestDate, sizeof para.m_szTestDate);
    SetGbk(m_szModel, u"仪器型号");
    SetGbk(m_szSerial, u"仪器编号");
    SetGbk(m_szCertificate, u"仪器检定证号");
    SetGbk(m_szTester, u"测试人员");
    SetGbk(m_szTesterCard, u"上岗证号");
    m_nUseReferenced = para.m_nUseReferenced;
    m_fCritical[PARAM_VELOCITY][0] = para.m_fRefVc1;
    m_fCritical[PARAM_VELOCITY][1] = para.m_fRefVc2;
    m_fCritical[PARAM_AMPLITUDE][0] = para.m_fRefAc1;
    m_fCritical[PARAM_AMPLITUDE][1] = para.m_fRefAc2;
    m_fCritical[PARAM_FREQUENCY][0] = para.m_fRefFc1;
    m_fCritical[PARAM_FREQUENCY][1] = para.m_fRefFc2;
    m_fLambda1 = m_fLambda2 = 0.0f;
    for (int p = 0; p < PARAM_COUNT; ++p)
        m_fMean[p] = m_fStdDev[p] = m_fStart[p] = 0.0f;
    m_nStartFlag = 0;
    m_nSpecimenFlag = 0;
    m_arrPoints.RemoveAll();
    m_arrPoints.FreeExtra();
    m_arrCells.RemoveAll();
    m_nRows = m_nColumns = 0;
}

SHORT CFlawComponent::CountValidPoints() const
{
    SHORT valid = 0;
    for (int i = 0; i < HeldPoints(); ++i)
        if (m_arrPoints[i].IsMeasured()) ++valid;
    return valid;
}

void CFlawComponent::BuildGridIndex()
{
    // An order no row has is built as the settings show it: rows.
    const WORD order = settinglimits::ShownWithinRow(m_nOrder, settinglimits::kFlawOrder);
    int n = HeldPoints();
    int k = m_nPointsPerLine;
    m_arrCells.RemoveAll();
    m_nRows = m_nColumns = 0;
    if (k < 1) return;
    if (order == ORDER_ROWS || order == ORDER_SERPENTINE_ROWS) {
        m_nColumns = k;
        m_nRows = n / k;
    } else {
        m_nRows = k;
        m_nColumns = n / k;
    }
    if (m_nRows == 0 || m_nColumns == 0) {
        m_nRows = m_nColumns = 0;
        return;
    }
    const int rows = m_nRows;
    const int cols = m_nColumns;
    m_arrCells.SetSize(rows * cols);
    int previous = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            int index;
            switch (order) {
            case ORDER_ROWS:
                index = r * cols + c;
                break;
            case ORDER_SERPENTINE_ROWS:
                index = (r % 2) ? (r + 1) * cols - c - 1 : r * cols + c;
                break;
            case ORDER_COLUMNS:
                index = c * rows + r;
                break;
            case ORDER_SERPENTINE_COLUMNS:
                index = (c % 2) ? (c + 1) * rows - r - 1 : c * rows + r;
                break;
            default:
                index = previous;
                break;
            }
            m_arrCells[r * cols + c] = index;
            previous = index;
        }
    }
}

int CFlawComponent::GetCellPoint(int nRow, int nColumn) const
{
    if (nRow < 0 || nColumn < 0 || nRow >= m_nRows || nColumn >= m_nColumns) return -1;
    INT_PTR cell = static_cast<INT_PTR>(nRow) * m_nColumns + nColumn;
    if (cell >= m_arrCells.GetSize()) return -1;
    return m_arrCells[cell];
}

int CFlawComponent::FindPointByName(const char* szName) const
{
    for (int i = 0; i < HeldPoints(); ++i)
        if (SameText(m_arrPoints[i].m_szNumber, sizeof m_arrPoints[i].m_szNumber, szName, std::strlen(szName)))
            return i;
    return 0;
}

namespace
{

float PointValue(const CFlawPoint& p, int nWhich, bool& known)
{
    known = true;
    switch (nWhich) {
    case 0:
        return p.m_fSoundTime;
    case 1:
        return p.m_fAmplitude;
    case 2:
        return p.m_fFrequency;
    case 3:
        return p.m_fVelocity;
    default:
        known = false;
        return 0.0f;
    }
}

} // namespace

float CFlawComponent::GetMaxValue(int nWhich) const
{
    float best = 0.0f;
    for (int i = 0; i < HeldPoints(); ++i) {
        bool known;
        float v = PointValue(m_arrPoints[i], nWhich, known);
        if (known && v > best) best = v;
    }
    return best;
}

float CFlawComponent::GetMinValue(int nWhich) const
{
    float best = 1000000.0f;
    for (int i = 0; i < HeldPoints(); ++i) {
        bool known;
        float v = PointValue(m_arrPoints[i], nWhich, known);
        if (known && v < best) best = v;
    }
    return best;
}

int CFlawComponent::CountFlaggedPoints(int nMode) const
{
    int count = 0;
    for (int i = 0; i < HeldPoints(); ++i) {
        // The words as the grid and the map read them.
        const CFlawPoint& p = m_arrPoints[i];
        int flagged = 0;
        for (int param = 0; param < PARAM_COUNT; ++param)
            flagged += p.GetFlag(param) != FLAG_NORMAL;
        const bool marked = p.IsWorkMarked();
        switch (nMode) {
        case 0:
            if (marked || flagged != 0) ++count;
            break;
        case 1:
        case 2:
        case 3:
            if (!marked && flagged == nMode) ++count;
            break;
        case 4:
            if (marked) ++count;
            break;
        default:
            return 0;
        }
    }
    return count;
}

void CFlawComponent::RenumberPoints()
{
    if (m_nPointsPerLine < 1) m_nPointsPerLine = 1;
    const int k = m_nPointsPerLine;
    for (int i = 0; i < HeldPoints(); ++i)
        m_arrPoints[i].SetNumber(i / k + 1, i % k + 1);
}
