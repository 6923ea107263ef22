// CFlawComponent: the analysed record of one component of the flaw program:
// identification and instrument texts, measuring order and points per line, the
// critical values, coefficients and statistics of the abnormal-value analysis,
// its CFlawPoint records and the derived measuring grid.
//
// On disk 338 bytes followed by the points. The reader checks the point count
// against the bytes left before it allocates: a damaged count throws the
// archive's badIndex error. Copies copy every stored field and point but not
// the grid, which BuildGridIndex rebuilds before every use. UI thread only.
#pragma once

#include <string>

#include "flaw/data/FlawPoint.h"
#include "platform/base/CArray.h"
#include "platform/base/Win32Types.h"

class CArchive;
class CFlawPara;

// Measuring orders: how the points of a component follow each other on the grid.
enum : WORD {
    ORDER_ROWS = 0,
    ORDER_SERPENTINE_ROWS = 1, // every odd row (from 0) in reverse
    ORDER_COLUMNS = 2,
    ORDER_SERPENTINE_COLUMNS = 3, // every odd column (from 0) in reverse
};

// Test items (2 and above print as the steel-tube item).
enum : WORD {
    TEST_ITEM_VOIDS = 0,
    TEST_ITEM_JOINT_SURFACE = 1,
    TEST_ITEM_STEEL_TUBE = 2,
};

class CFlawComponent
{
public:
    static constexpr int kRecordSize = 338;

    CFlawComponent();
    virtual ~CFlawComponent() = default;
    CFlawComponent(const CFlawComponent& other);
    CFlawComponent& operator=(const CFlawComponent& other);

    void Read(CArchive& ar);
    // The image, then the first point-count points (never more than held).
    void Write(CArchive& ar) const;
    // The record's fields in file order, each number with its row
    // (records/RecordFields.h): read, written and held to its rows by one list.
    template <class Io> void Fields(Io& io);

    // A new component from the block: no points, no grid.
    void ResetFromParams(const CFlawPara& para);

    // Points (up to the point count and the points held) whose valid word is
    // above 0 and that hold a reading (CFlawPoint::IsMeasured).
    SHORT CountValidPoints() const;
    // The derived grid of the measuring order: rows, columns and the point index
    // of every cell, row by row. Points per line 0 gives an empty grid.
    void BuildGridIndex();
    // The point index of cell (row, column), or -1 outside the grid.
    int GetCellPoint(int nRow, int nColumn) const;

    // These queries and the renumbering walk the held points only.
    int FindPointByName(const char* szName) const;
    // which: 0 sound time, 1 amplitude, 2 frequency, 3 velocity.
    float GetMaxValue(int nWhich) const;
    float GetMinValue(int nWhich) const;
    int CountFlaggedPoints(int nMode) const;
    void RenumberPoints();

    // The component block and its point table of the text report, as GBK.
    void WriteReport(std::string& out) const;

    // Critical value 1 or 2 (nWhich 1 or 2) of a parameter (PARAM_*), as the
    // record holds it.
    float& Critical(int nParam, int nWhich) { return m_fCritical[Clamp(nParam)][nWhich == 2 ? 1 : 0]; }
    float GetCritical(int nParam, int nWhich) const { return m_fCritical[Clamp(nParam)][nWhich == 2 ? 1 : 0]; }
    // The critical value the points are judged by and the screens show: a
    // referenced one outside its row (an earlier build took 1e30 from its
    // parameter file; a damaged card) as its row's default, what the settings
    // show for it. The record keeps its own, so the file keeps it.
    float ShownCritical(int nParam, int nWhich) const;

    // The number of points the record holds and counts: the smaller of the two.
    int HeldPoints() const;

    WORD m_nNumber;
    char m_szName[20];
    WORD m_nTestItem;
    SHORT m_nPointCount;
    WORD m_nBatchFlag;
    WORD m_nOrder;
    WORD m_nPointsPerLine;
    WORD m_nGrade;
    char m_szCastDate[16];
    char m_szTestDate[16];
    char m_szModel[20];
    char m_szSerial[20];
    char m_szCertificate[20];
    char m_szTester[20];
    char m_szTesterCard[20];
    WORD m_nUseReferenced;
    float m_fCritical[PARAM_COUNT][2]; // velocity 1, 2; amplitude 1, 2; frequency 1, 2
    float m_fLambda1;
    float m_fLambda2;
    float m_fMean[PARAM_COUNT];
    float m_fStdDev[PARAM_COUNT];
    WORD m_nStartFlag;
    float m_fStart[PARAM_COUNT];
    WORD m_nSpecimenFlag;

    CArray<CFlawPoint> m_arrPoints;

    // Derived measuring grid, not stored.
    int m_nRows;
    int m_nColumns;
    CArray<int> m_arrCells;

private:
    static int Clamp(int nParam) { return nParam < 0 ? 0 : (nParam > 2 ? 2 : nParam); }
    void CopyStored(const CFlawComponent& other);
};
