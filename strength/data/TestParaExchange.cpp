// CTestPara::ApplyToDocument and FetchFromDocument: the settings the block and
// the document share, copied into the document after the settings dialog and
// taken back after a data file was opened.
#include <cmath>
#include <cstring>

#include "framework/DataNames.h"
#include "framework/ParamImage.h"
#include "framework/SettingLimits.h"
#include "records/RecordIo.h"
#include "records/SamplingSettings.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/TestPara.h"

using namespace recordio;
using namespace paramimage;
using namespace settinglimits;

namespace
{

constexpr WORD kCornerMethod = 2;

// Arrival minus zero time: both finite as read, but a crafted pair can overflow,
// and a sound time that is not finite could not be saved and read back.
float SoundTime(float arrival, float zeroTime)
{
    const float t = arrival - zeroTime;
    return std::isfinite(t) ? t : 0.0f;
}

} // namespace

int CTestPara::ApplyToDocument(CProjectDoc* pDoc, const CTestPara* pShown) const
{
    if (!pDoc || pDoc->m_nCurComponent < 0) return 0;
    CSonicComponent& component = pDoc->m_SonicFile.m_arrComponents[pDoc->m_nCurComponent];
    CSonicHeader& header = pDoc->m_SonicFile.m_Header;
    CCurveRecord& curve = pDoc->m_StrengthData.m_CurveRecord;
    CStrengthComponent& strength = pDoc->m_StrengthData.m_Component;
    // A field the settings left as they showed it leaves the document's value,
    // also one the block would not take from the file it came from.
    const auto changed = [&](auto CTestPara::*field) { return ChangedSince(*this, pShown, field); };

    if (changed(&CTestPara::m_szProject))
        CopyText(header.m_szProjectName, sizeof header.m_szProjectName, m_szProject, sizeof m_szProject);
    if (changed(&CTestPara::m_szComponent)) {
        CopyText(component.m_szName, sizeof component.m_szName, m_szComponent, sizeof m_szComponent);
        CopyText(strength.m_szName, sizeof strength.m_szName, m_szComponent, sizeof m_szComponent);
    }
    if (changed(&CTestPara::m_nPointsPerArea)) component.m_nPointsPerArea = static_cast<SHORT>(m_nPointsPerArea);

    // The points were measured at the component's distances: only a changed
    // one moves them. An unchanged OK leaves every one as it was, also those
    // typed for one area alone.
    const bool distanceChanged = changed(&CTestPara::m_fDistance) && component.m_fDistance != m_fDistance;
    if (distanceChanged) component.m_fDistance = m_fDistance;
    const bool distance2Changed = changed(&CTestPara::m_fDistance2) && component.m_fDistance2 != m_fDistance2;
    if (distance2Changed) component.m_fDistance2 = m_fDistance2;
    // The readings were taken with the component's zero time: only a changed
    // one moves their sound times. An unchanged OK leaves them to the last
    // bit, also one picked by hand, whose sound time is the cursor's.
    const bool zeroTimeChanged = changed(&CTestPara::m_fZeroTime) && component.m_fZeroTime != m_fZeroTime;

    if (changed(&CTestPara::m_szDate))
        CopyText(strength.m_szDate2, sizeof strength.m_szDate2, m_szDate, sizeof m_szDate);

    // A word that names no method stays while the method it was read as does.
    const bool oddWord = !Holds(kStrengthMethod, component.m_nExtraParam) && m_nMethodOfOddWord == m_nTestMethod;
    const SamplingValues sampling{m_fInterval, m_nSampleLength, m_nVoltage,
                                  oddWord ? static_cast<WORD>(component.m_nExtraParam) : m_nTestMethod, m_fZeroTime};
    if (pShown) {
        const SamplingValues shown{pShown->m_fInterval, pShown->m_nSampleLength, pShown->m_nVoltage,
                                   pShown->m_nTestMethod, pShown->m_fZeroTime};
        ApplySampling(component, sampling, &shown);
    } else {
        ApplySampling(component, sampling);
    }

    if (changed(&CTestPara::m_bVelocityCorr)) strength.m_bVelocityCorr = m_bVelocityCorr;
    if (changed(&CTestPara::m_fL1)) strength.m_nL1 = FloatToShort(m_fL1);
    if (changed(&CTestPara::m_fL2)) strength.m_nL2 = FloatToShort(m_fL2);

    // A reading's sound time follows the zero time; a point or an area slot
    // without a reading (no arrival: blank, padded or never measured) keeps
    // its own, which the arithmetic would turn from 0.0 into minus the zero
    // time. Every slot the area holds counts: with more than five points per
    // area, leaving the later ones on the old zero time would mix two zero
    // times in one velocity.
    for (int i = 0; i < component.m_nPointCount; ++i) {
        CSonicPoint& point = component.m_arrPoints[i];
        if (distanceChanged) point.m_fDistance = m_fDistance;
        if (distance2Changed) point.m_fDistance2 = m_fDistance2;
        if (zeroTimeChanged && point.m_fArrivalTime != 0.0f)
            point.m_fSoundTime = SoundTime(point.m_fArrivalTime, m_fZeroTime);
    }
    for (int i = 0; i < strength.m_nAreaCount; ++i) {
        CTestArea& area = strength.m_arrAreas[i];
        if (distanceChanged) area.m_fDistance = m_fDistance;
        if (distance2Changed) area.m_fDistance2 = m_fDistance2;
        for (int k = 0; k < area.GetSlotCount(); ++k)
            if (zeroTimeChanged && area.m_pArrivalTimes[k] != 0.0f)
                area.m_pSoundTimes[k] = SoundTime(area.m_pArrivalTimes[k], m_fZeroTime);
    }

    // Rule, curve file, type and coefficients are one curve. A record whose
    // own is no curve of the settings' was shown as the default curve: a
    // change of any part of it gives the record the block's curve whole, so
    // that what the page shows is what the calculation takes.
    const bool curveChanged = changed(&CTestPara::m_nRule) || changed(&CTestPara::m_szCurveFile) ||
                              changed(&CTestPara::m_nAggregate) || changed(&CTestPara::m_fCoefA) ||
                              changed(&CTestPara::m_fCoefB) || changed(&CTestPara::m_fCoefC) ||
                              changed(&CTestPara::m_fCoefD);
    const bool wholeCurve = curveChanged && !curve.HoldsOwnCurve();
    const auto curveTakes = [&](auto CTestPara::*field) { return wholeCurve || changed(field); };
    if (curveTakes(&CTestPara::m_nRule)) curve.m_nRule = static_cast<SHORT>(m_nRule);
    if (curveTakes(&CTestPara::m_szCurveFile))
        CopyText(curve.m_szCurveFile, sizeof curve.m_szCurveFile, m_szCurveFile, sizeof m_szCurveFile);
    if (curveTakes(&CTestPara::m_nAggregate)) curve.m_nAggregate = m_nAggregate;
    if (curveTakes(&CTestPara::m_fCoefA)) curve.m_fCoefA = m_fCoefA;
    if (curveTakes(&CTestPara::m_fCoefB)) curve.m_fCoefB = m_fCoefB;
    if (curveTakes(&CTestPara::m_fCoefC)) curve.m_fCoefC = m_fCoefC;
    if (curveTakes(&CTestPara::m_fCoefD)) curve.m_fCoefD = m_fCoefD;
    if (changed(&CTestPara::m_fVelocityFactor)) strength.m_fVelocityFactor = m_fVelocityFactor;

    SHORT angle;
    if (changed(&CTestPara::m_nAngleIndex) && CStrengthComponent::AngleOfIndex(m_nAngleIndex, angle))
        strength.m_nAngle = strength.m_nAngle2 = angle;
    // Both surface words take a surface the user changed. An unchanged one
    // leaves them: a component carries the surface it was measured on in
    // both from its start, but one saved before that holds 0 in the second.
    if (changed(&CTestPara::m_nSurface) && strength.m_nSurface != static_cast<SHORT>(m_nSurface)) {
        strength.m_nSurface = static_cast<SHORT>(m_nSurface);
        strength.m_nSurface2 = static_cast<SHORT>(m_nSurface);
    }
    if (changed(&CTestPara::m_nGradeIndex)) strength.m_nGrade = static_cast<WORD>(m_nGradeIndex * 5 + 10);
    if (changed(&CTestPara::m_nOutlierFlag)) curve.m_nOutlierLevel = m_nOutlierFlag;
    if (changed(&CTestPara::m_fConfidence)) curve.m_fConfidence = m_fConfidence;
    return 1;
}

int CTestPara::FetchFromDocument(CProjectDoc* pDoc, const CString& strFileTitle)
{
    if (!pDoc || pDoc->m_nCurComponent < 0) return 0;
    const CSonicComponent& component = pDoc->m_SonicFile.m_arrComponents[pDoc->m_nCurComponent];
    CCurveRecord& curve = pDoc->m_StrengthData.m_CurveRecord;
    CStrengthComponent& strength = pDoc->m_StrengthData.m_Component;

    // Everything is checked before anything is taken: a refused file leaves the
    // block as it was. What the points were measured with must lie within the
    // settings' limits, or the file is not one of the program's.
    int perArea = component.m_nPointsPerArea;
    if (!Holds(kStrengthPointsPerArea, perArea)) return kFetchRefused;
    int points = component.m_nPointCount;
    int areas = points > 0 ? (points - 1) / perArea + 1 : 1;
    if (!Holds(kStrengthAreas, areas)) return kFetchRefused;
    if (points > 0 && strength.m_nAreaCount < areas) return kFetchRefused;
    if (!Holds(kStrengthDistance, component.m_fDistance)) return kFetchRefused;
    // The points' waveforms and times were taken with these: a file holding
    // values the program never samples with is not one of its files.
    if (!HasOfferedSampling(component)) return kFetchRefused;

    // The next save writes to the component name: a name that is no single path
    // component gives way to the title of the file it came from.
    char name[sizeof m_szComponent];
    if (IsValidDataName(strength.m_szName, sizeof strength.m_szName)) {
        CopyText(name, sizeof name, strength.m_szName, sizeof strength.m_szName);
    } else {
        // A title the field cannot hold whole would be cut into the name of
        // another component, which the next save would replace.
        if (!IsValidDataName(strFileTitle)) return kFetchRefused;
        SetText(name, sizeof name, strFileTitle);
        if (GetText(name, sizeof name) != strFileTitle) return kFetchRefused;
    }

    std::memcpy(m_szComponent, name, sizeof m_szComponent);
    m_nAreaCount = static_cast<WORD>(areas);
    m_nPointsPerArea = static_cast<WORD>(perArea);
    m_fDistance = component.m_fDistance;
    // Values that only steer what is measured next, and go into the parameter
    // file: one outside the settings' limits leaves the block's.
    TakeWithinRow(m_fDistance2, component.m_fDistance2, kStrengthDistance2);

    CopyText(m_szDate, sizeof m_szDate, strength.m_szDate2, sizeof strength.m_szDate2);
    m_fInterval = component.m_fInterval;
    m_nSampleLength = static_cast<WORD>(component.m_nSampleLength);
    // The voltage programs the board and persists in the parameter file: one
    // the settings do not offer leaves the block's.
    TakeIfUsable(m_nVoltage, component.m_nVoltage, IsOfferedVoltage(component.m_nVoltage));
    m_fZeroTime = component.m_fZeroTime;

    m_bVelocityCorr = strength.m_bVelocityCorr;
    // A factor no row has is shown, and evaluated, as 1.
    m_fVelocityFactor = ShownWithinRow(strength.m_fVelocityFactor, kStrengthVelocityFactor);
    TakeWithinRow(m_fL1, strength.m_nL1, kStrengthLeg);
    TakeWithinRow(m_fL2, strength.m_nL2, kStrengthLeg);
    // The method the points were measured with. A word no method has (55 in
    // a component from before the method was stamped, or damage) reads as the
    // corner method when the legs give the distance, else leaves the block's.
    const WORD word = component.m_nExtraParam;
    if (Holds(kStrengthMethod, word)) {
        m_nTestMethod = word;
        m_nMethodOfOddWord = -1;
    } else {
        if (LegsGiveDistance(static_cast<float>(strength.m_nL1), static_cast<float>(strength.m_nL2),
                             component.m_fDistance) &&
            Holds(kStrengthLeg, strength.m_nL1) && Holds(kStrengthLeg, strength.m_nL2))
            m_nTestMethod = kCornerMethod;
        // The block's own method may be one no row names (set behind the
        // clamp): the clamp below would change it.
        KeepWithinRow(m_nTestMethod, kStrengthMethod);
        m_nMethodOfOddWord = m_nTestMethod;
    }

    // The curve the component is computed with: its record's own, or the
    // default curve whole when one of rule, type, curve file and coefficients
    // is no curve of the settings' (the record keeps its bytes). The block
    // takes that curve, so that the settings show what the calculation takes;
    // it is also the one the next component takes, and goes into the
    // parameter file.
    const CCurveRecord::Curve shown = curve.ShownCurve();
    m_nRule = static_cast<WORD>(shown.nRule);
    CopyText(m_szCurveFile, sizeof m_szCurveFile, shown.szCurveFile, sizeof shown.szCurveFile);
    m_nAggregate = shown.nAggregate;
    m_fCoefA = shown.fCoefA;
    m_fCoefB = shown.fCoefB;
    m_fCoefC = shown.fCoefC;
    m_fCoefD = shown.fCoefD;
    // Neither is evaluated: the settings take them back only within their
    // rows, and leave the block's otherwise.
    TakeWithinRow(m_nOutlierFlag, curve.m_nOutlierLevel, kStrengthOutlierLevel);
    TakeWithinRow(m_fConfidence, curve.m_fConfidence, kStrengthConfidence);

    // The angle and grade the component is evaluated with: a value no row has
    // is shown, and evaluated, as the component's default (0 degrees, C20);
    // the component keeps its value.
    int angleIndex = CStrengthComponent::IndexOfAngle(ShownWithinRow(strength.m_nAngle, kStrengthAngle));
    if (angleIndex >= 0) m_nAngleIndex = static_cast<WORD>(angleIndex);
    // The surface the component is evaluated on: a code no row has is shown
    // and evaluated as side (the component keeps its code).
    m_nSurface = static_cast<WORD>(ShownWithinRow(strength.m_nSurface, kStrengthSurface));
    int gradeIndex = (static_cast<int>(ShownWithinRow(strength.m_nGrade, kStrengthGrade)) - 10) / 5;
    if (gradeIndex >= 0 && gradeIndex <= 18) m_nGradeIndex = static_cast<WORD>(gradeIndex);

    // Indexes from a file index tables just like those of the parameter file:
    // the load clamp holds the block to them. (The counts, distances, method,
    // rule, type and surface above already lie within it.) The document keeps
    // what the file holds: the component is computed and saved with its own.
    ClampNumbers();
    return 1;
}
