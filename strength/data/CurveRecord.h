// CCurveRecord: which regional rule and curve a component is evaluated with, and
// the results of the core correction. 170 bytes on disk. Held by value in
// CStrengthData; UI thread only.
#pragma once

#include "platform/base/Win32Types.h"

class CArchive;
class CTestPara;

class CCurveRecord
{
public:
    static constexpr int kRecordSize = 170;
    // The first version of the strength part that carries the core and
    // outlier settings.
    static constexpr int kCoreSettingsVersion = 2;
    static constexpr char kDefaultCurveFile[] = "china.cve";

    CCurveRecord();

    // A version below 2 (an old-magic file) does not carry the core and
    // outlier settings: they take fixed values whatever the file holds.
    void Read(CArchive& ar, int nVersion);
    void Write(CArchive& ar) const;
    // The record's fields in file order, each number with its row
    // (records/RecordFields.h): read, written and held to its rows by one list.
    // A version below 2 passes over the core and outlier settings.
    template <class Io> void Fields(Io& io, int nVersion = kCoreSettingsVersion);
    void ResetFromParams(const CTestPara& para);

    // Rule, type, curve file and coefficients are one curve.
    struct Curve {
        SHORT nRule;
        WORD nAggregate;
        char szCurveFile[20];
        float fCoefA;
        float fCoefB;
        float fCoefC;
        float fCoefD;
    };
    // The curve a new parameter block carries (rule 0, type 0, "china.cve" and
    // the rows' default coefficients).
    static Curve DefaultCurve();
    // TRUE when the rule, type and coefficients each lie within their rows and
    // the curve file is a plain file name.
    BOOL HoldsOwnCurve() const;
    // The curve the component is shown and evaluated with: its own when it
    // holds its rows, else the default curve whole. The record keeps its bytes
    // either way, so that an OK that changes nothing leaves the file.
    Curve ShownCurve() const;

    WORD m_nComponentCount;
    WORD m_nSpare2;
    // Aggregate; under rule 11 the cement type, under rule 12 the sand type.
    WORD m_nAggregate;
    WORD m_nSpare6;
    SHORT m_nRule; // regional rule 0..12
    char m_szCurveFile[20];
    float m_fCoefA;
    float m_fCoefB;
    float m_fCoefC;
    float m_fCoefD;
    SHORT m_nCoreCount;  // below 1: no core correction
    float m_fCoreFactor; // result
    WORD m_nCoreBasis;   // result
    float m_fCoreAmount; // MPa, result
    float m_fConfidence;
    float m_fSpare62;
    WORD m_nOutlierLevel;
    WORD m_nSpare68;
    WORD m_nCalcState; // 0 at the start of every calculation
    float m_fRejectMean;
    float m_fRejectStdDev;
    float m_fSpare112;
    float m_fSpare116;
    float m_fSpare120;
    WORD m_nSpare124;
};
