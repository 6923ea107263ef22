// CStrengthComponent: the strength record of a component (names, dates,
// instrument and tester texts, test conditions, the component's results) with
// its test areas. 454 bytes on disk followed by m_nAreaCount test areas.
//
// The reader checks the area count against the bytes left before it allocates:
// a damaged count throws CArchiveException (badIndex). Held by value in
// CStrengthData; copies are deep. UI thread only.
#pragma once

#include "platform/base/CArray.h"
#include "platform/base/Win32Types.h"
#include "strength/data/TestArea.h"

class CArchive;
class CTestPara;

class CStrengthComponent
{
public:
    static constexpr int kRecordSize = 454;
    static constexpr int kInstrumentTexts = 5;

    CStrengthComponent();

    // Reads the record and its areas, each with nSlots point slots.
    void Read(CArchive& ar, int nVersion, int nSlots);
    void Write(CArchive& ar) const;
    // The record's fields in file order, each number with its row
    // (records/RecordFields.h): read, written and held to its rows by one list.
    template <class Io> void Fields(Io& io);
    void ResetFromParams(const CTestPara& para);

    // Queries over the component's own areas: the first m_nAreaCount records.
    INT_PTR HeldAreaCount() const;
    float GetMaxAreaStrength() const;
    float GetMinAreaStrength() const;
    int CountCoredAreas() const;
    int CountCarbonatedAreas() const;
    float GetCarbonationRange() const;
    int CountRmAreas() const;

    // Angle in degrees of an angle index 0..8 (90 ... -90); FALSE for another index.
    static BOOL AngleOfIndex(int nIndex, SHORT& nAngle);
    // Index 0..8 of an angle; -1 when the angle is not in the list.
    static int IndexOfAngle(int nAngle);

    WORD m_nSpare0;
    WORD m_nSpare2;
    char m_szName[20];
    WORD m_nGrade; // MPa, 20 for C20
    char m_szDate[16];
    char m_szDate2[16];
    WORD m_nStepMode;
    // Instrument model, number, calibration certificate, tester, tester's certificate.
    char m_szInstrument[kInstrumentTexts][20];
    WORD m_nDistanceColumn;
    char m_szInstrument2[kInstrumentTexts][20];
    WORD m_bVelocityCorr;
    float m_fVelocityFactor;
    SHORT m_nAreaCount;
    SHORT m_nAngle;   // degrees
    SHORT m_nSurface; // 0 side, 1 top, 2 bottom
    SHORT m_nAngle2;
    SHORT m_nSurface2;
    SHORT m_nSpare328[3];
    SHORT m_nL1;              // mm
    SHORT m_nL2;              // mm
    float m_fMeanCarbonation; // mm in steps of 0.5, result
    float m_fMeanStrength;    // MPa, result
    float m_fStdDev;          // result
    float m_fMinStrength;     // result
    float m_fEstStrength;     // result
    WORD m_nSpare404;
    float m_fEstByStat; // rule 11, result
    float m_fEstByMin;  // rule 11, result

    CArray<CTestArea> m_arrAreas;
    // Not stored; the calculation sets them before it uses them.
    SHORT m_nCarbonatedAreas;
    float m_fCarbonationRange;
};
