#include "flaw/data/FlawPara.h"

#include <cstring>

#include "flaw/data/FlawComponent.h"
#include "flaw/data/FlawDoc.h"
#include "framework/DataNames.h"
#include "framework/DateText.h"
#include "framework/ParamImage.h"
#include "framework/SettingLimits.h"
#include "records/RecordIo.h"
#include "records/SamplingSettings.h"

using namespace recordio;
using namespace paramimage;
using namespace settinglimits;

namespace
{

template <std::size_t N> void CopyField(char (&dst)[N], const char (&src)[N])
{
    std::memcpy(dst, src, N);
}

} // namespace

// The fields of the image in file order, shared by the reader and the writer.
template <class Io> void CFlawPara::TransferFields(Io& io)
{
    io.Word(m_nStorage, kStorage);
    io.Text(m_szDataFolder);
    io.Text(m_szProject);
    io.Text(m_szComponent);
    io.Word(m_nLines, kFlawLines);
    io.Word(m_nPointsPerLine, kFlawPointsPerLine);
    io.Float(m_fDistance, kFlawDistance);
    io.Text(m_szTestDate);
    io.Word(m_nTestItem, kFlawTestItem);
    io.Bytes(m_szSpare);
    io.Float(m_fInterval, kSamplingInterval);
    io.Word(m_nSampleLength, kSamplingLength);
    io.Word(m_nVoltage, kSamplingVoltage);
    io.Word(m_nComponentSetting, kFlawSettingWord);
    io.Word(m_nTriggerMode, kTriggerMode);
    io.Word(m_nTriggerOption, kTriggerOption);
    io.Word(m_nReg08, kRegister8);
    io.Float(m_fZeroTime, kZeroTime);
    io.Word(m_nOrder, kFlawOrder);
    io.Word(m_nChannel, kChannel);
    io.Float(m_fZeroTime1, kZeroTime);
    io.Float(m_fZeroTime2, kZeroTime);
    io.Bytes(m_byReserved1);
    io.Word(m_nUseReferenced, kFlawUseReferenced);
    // Every new point's record takes the referenced critical values, and its
    // flags follow from them.
    io.Float(m_fRefVc1, kFlawRefVelocity);
    io.Float(m_fRefVc2, kFlawRefVelocity2);
    io.Float(m_fRefAc1, kFlawRefAmplitude);
    io.Float(m_fRefAc2, kFlawRefAmplitude2);
    io.Float(m_fRefFc1, kFlawRefFrequency);
    io.Float(m_fRefFc2, kFlawRefFrequency2);
    io.Word(m_nModelClass, kModelClass);
    // Kept for the image; nothing reads it.
    io.Word(m_nSpareFlag, kFreeNumber);
    // The acquisition's measured offset of the samples, stored back as it
    // measured it: every value is one it can store.
    io.Word(m_nBaseline, kFreeNumber);
    io.Bytes(m_byReserved2);
}

template void CFlawPara::TransferFields(ImageWriter&);
template void CFlawPara::TransferFields(ImageReader&);
template void CFlawPara::TransferFields(FieldFollower&);
template void CFlawPara::TransferFields(RowKeeper&);
template void CFlawPara::TransferFields(RowLister&);

CFlawPara::CFlawPara(const CString& strDeviceType)
    : m_nStorage(0), m_szDataFolder{}, m_szProject{}, m_szComponent{}, m_nLines(10), m_nPointsPerLine(10),
      m_fDistance(200.0f), m_szTestDate{}, m_nTestItem(0), m_szSpare{}, m_fInterval(0.4f), m_nSampleLength(2048),
      m_nVoltage(500), m_nComponentSetting(55), m_nTriggerMode(0), m_nTriggerOption(0), m_nReg08(100),
      m_fZeroTime(10.0f), m_nOrder(ORDER_ROWS), m_nChannel(1), m_fZeroTime1(10.0f),
      m_fZeroTime2(10.0f), m_byReserved1{}, m_nUseReferenced(0), m_fRefVc1(4.2f), m_fRefVc2(4.1f), m_fRefAc1(101.0f),
      m_fRefAc2(95.0f), m_fRefFc1(48.0f), m_fRefFc2(47.0f), m_nModelClass(0), m_nSpareFlag(1),
      m_nBaseline(0), m_byReserved2{}
{
    SetAscii(m_szDataFolder, "Flaw");
    SetAscii(m_szProject, "SITE");
    SetAscii(m_szComponent, "GJ-1");
    SetText(m_szTestDate, sizeof m_szTestDate, u"2012年01月01日");
    ApplyModelTable(strDeviceType);
}

CFlawPara& CFlawPara::operator=(const CFlawPara& o)
{
    if (this == &o) return *this;
    m_nStorage = o.m_nStorage;
    CopyField(m_szDataFolder, o.m_szDataFolder);
    CopyField(m_szProject, o.m_szProject);
    CopyField(m_szComponent, o.m_szComponent);
    m_nLines = o.m_nLines;
    m_nPointsPerLine = o.m_nPointsPerLine;
    m_fDistance = o.m_fDistance;
    CopyField(m_szTestDate, o.m_szTestDate);
    m_nTestItem = o.m_nTestItem;
    m_fInterval = o.m_fInterval;
    m_nSampleLength = o.m_nSampleLength;
    m_nVoltage = o.m_nVoltage;
    m_nComponentSetting = o.m_nComponentSetting;
    m_nTriggerMode = o.m_nTriggerMode;
    m_nTriggerOption = o.m_nTriggerOption;
    m_nReg08 = o.m_nReg08;
    m_fZeroTime = o.m_fZeroTime;
    m_nOrder = o.m_nOrder;
    m_nChannel = o.m_nChannel;
    m_fZeroTime1 = o.m_fZeroTime1;
    m_fZeroTime2 = o.m_fZeroTime2;
    m_nUseReferenced = o.m_nUseReferenced;
    m_fRefVc1 = o.m_fRefVc1;
    m_fRefVc2 = o.m_fRefVc2;
    m_fRefAc1 = o.m_fRefAc1;
    m_fRefAc2 = o.m_fRefAc2;
    m_fRefFc1 = o.m_fRefFc1;
    m_fRefFc2 = o.m_fRefFc2;
    return *this;
}

void CFlawPara::ReadImage(const BYTE* data, std::size_t size)
{
    ParamFile::ReadImage(data, size);
    // Start-up and every save decide the drive again from the storage card.
    m_nStorage = 0;
}

void CFlawPara::ClampNumbers()
{
    // Every number by its row in the field list.
    KeepRows();
}

void CFlawPara::ClampNames()
{
    KeepValidName(m_szProject, "SITE");
    // An empty component name is the factory setting: nothing is saved under it.
    if (m_szComponent[0] != 0) KeepValidName(m_szComponent, "GJ-1");
}

void CFlawPara::Reset()
{
    m_nStorage = 0;
    SetAscii(m_szDataFolder, "Flaw");
    SetAscii(m_szProject, "SITE");
    std::memset(m_szComponent, 0, sizeof m_szComponent);
    m_nLines = 10;
    m_nPointsPerLine = 10;
    m_fDistance = 200.0f;
    CString date;
    AdjustDateText(date, 0);
    SetText(m_szTestDate, sizeof m_szTestDate, date);
    m_nTestItem = 0;
    std::memset(m_szSpare, 0, sizeof m_szSpare);
    m_fInterval = 0.4f;
    m_nSampleLength = 1024;
    m_nVoltage = 500;
    m_nComponentSetting = 55;
    m_nTriggerMode = 0;
    m_nTriggerOption = 0;
    m_nReg08 = 100;
    m_nOrder = ORDER_ROWS;
    m_fZeroTime = 10.0f;
    m_nChannel = 1;
    m_fZeroTime1 = 10.0f;
    m_fZeroTime2 = 10.0f;
    std::memset(m_byReserved1, 0, sizeof m_byReserved1);
    m_nUseReferenced = 0;
    m_fRefVc1 = 4.2f;
    m_fRefVc2 = 4.1f;
    m_fRefAc1 = 101.0f;
    m_fRefAc2 = 95.0f;
    m_fRefFc1 = 48.0f;
    m_fRefFc2 = 47.0f;
    m_nSpareFlag = 1;
    std::memset(m_byReserved2, 0, sizeof m_byReserved2);
}

BOOL CFlawPara::Differs(const CFlawPara& o) const
{
    bool same = SameText(m_szDataFolder, sizeof m_szDataFolder, o.m_szDataFolder, sizeof o.m_szDataFolder) &&
                SameText(m_szProject, sizeof m_szProject, o.m_szProject, sizeof o.m_szProject) &&
                SameText(m_szComponent, sizeof m_szComponent, o.m_szComponent, sizeof o.m_szComponent) &&
                SameText(m_szTestDate, sizeof m_szTestDate, o.m_szTestDate, sizeof o.m_szTestDate) &&
                m_nLines == o.m_nLines && m_nPointsPerLine == o.m_nPointsPerLine && m_fDistance == o.m_fDistance &&
                m_nTestItem == o.m_nTestItem && m_fInterval == o.m_fInterval && m_nSampleLength == o.m_nSampleLength &&
                m_nVoltage == o.m_nVoltage && m_nComponentSetting == o.m_nComponentSetting &&
                m_nTriggerMode == o.m_nTriggerMode && m_nTriggerOption == o.m_nTriggerOption &&
                m_nReg08 == o.m_nReg08 && m_nOrder == o.m_nOrder && m_fZeroTime == o.m_fZeroTime &&
                m_nUseReferenced == o.m_nUseReferenced && m_fRefVc1 == o.m_fRefVc1 && m_fRefVc2 == o.m_fRefVc2 &&
                m_fRefAc1 == o.m_fRefAc1 && m_fRefAc2 == o.m_fRefAc2 && m_fRefFc1 == o.m_fRefFc1 &&
                m_fRefFc2 == o.m_fRefFc2;
    return same ? FALSE : TRUE;
}

int CFlawPara::ApplyToDocument(CFlawDoc* pDoc, const CFlawPara* pShown) const
{
    if (!pDoc || pDoc->m_nCurComponent < 0) return 0;
    CSonicComponent* sonic = pDoc->CurrentSonic();
    CFlawComponent* flaw = pDoc->CurrentFlaw();
    if (!sonic || !flaw) return 0;
    CSonicHeader& header = pDoc->m_SonicFile.m_Header;
    // A field the settings left as they showed it leaves the document's value,
    // also one the block would not take from the file it came from.
    const auto changed = [&](auto CFlawPara::*field) { return ChangedSince(*this, pShown, field); };

    if (changed(&CFlawPara::m_szProject))
        CopyText(header.m_szProjectName, sizeof header.m_szProjectName, m_szProject, sizeof m_szProject);

    if (changed(&CFlawPara::m_szComponent)) {
        CopyText(sonic->m_szName, sizeof sonic->m_szName, m_szComponent, sizeof m_szComponent);
        CopyText(flaw->m_szName, sizeof flaw->m_szName, m_szComponent, sizeof m_szComponent);
    }
    if (changed(&CFlawPara::m_nPointsPerLine)) {
        sonic->m_nPointsPerArea = static_cast<SHORT>(m_nPointsPerLine);
        flaw->m_nPointsPerLine = m_nPointsPerLine;
    }
    // The points were measured at the component's distance and with its zero
    // time: only a changed one moves their distances and sound times. An
    // unchanged OK leaves every reading as it was, also one picked by hand
    // (its sound time is the cursor's, not arrival minus zero time to the
    // last bit) or one whose distance was typed for that point alone.
    const bool distanceChanged = changed(&CFlawPara::m_fDistance) && sonic->m_fDistance != m_fDistance;
    const bool zeroTimeChanged = changed(&CFlawPara::m_fZeroTime) && sonic->m_fZeroTime != m_fZeroTime;
    if (distanceChanged) sonic->m_fDistance = m_fDistance;
    const SamplingValues sampling{m_fInterval, m_nSampleLength, m_nVoltage, m_nComponentSetting, m_fZeroTime};
    if (pShown) {
        const SamplingValues shown{pShown->m_fInterval, pShown->m_nSampleLength, pShown->m_nVoltage,
                                   pShown->m_nComponentSetting, pShown->m_fZeroTime};
        ApplySampling(*sonic, sampling, &shown);
    } else {
        ApplySampling(*sonic, sampling);
    }
    if (changed(&CFlawPara::m_nTriggerMode)) sonic->m_nAcqMode = m_nTriggerMode;
    if (changed(&CFlawPara::m_nReg08)) sonic->m_nAcqFlag = m_nReg08;

    if (changed(&CFlawPara::m_szTestDate))
        CopyText(flaw->m_szTestDate, sizeof flaw->m_szTestDate, m_szTestDate, sizeof m_szTestDate);
    if (changed(&CFlawPara::m_nTestItem)) flaw->m_nTestItem = m_nTestItem;
    if (changed(&CFlawPara::m_nOrder)) flaw->m_nOrder = m_nOrder;

    // A point not measured (counted blank, padded to complete its line, or
    // one its record calls so) takes neither distance nor sound time.
    const INT_PTR twins = sonic->m_arrPoints.GetSize();
    pDoc->NoteUnreadPoints();
    auto hasReading = [&](int i) { return i < flaw->HeldPoints() && flaw->m_arrPoints[i].IsMeasured(); };
    int sonicPoints = sonic->m_nPointCount < 0 ? 0 : sonic->m_nPointCount;
    for (int i = 0; i < sonicPoints && i < twins; ++i) {
        if (!hasReading(i)) continue;
        CSonicPoint& point = sonic->m_arrPoints[i];
        if (distanceChanged) point.m_fDistance = m_fDistance;
        if (zeroTimeChanged) point.m_fSoundTime = point.m_fArrivalTime - m_fZeroTime;
    }
    for (int i = 0; i < flaw->HeldPoints(); ++i) {
        if (!hasReading(i)) continue;
        CFlawPoint& point = flaw->m_arrPoints[i];
        if (distanceChanged) point.m_fDistance = m_fDistance;
        if (zeroTimeChanged) point.m_fSoundTime = point.m_fArrivalTime - m_fZeroTime;
    }

    // Switched to the referenced values, the component takes them all as the
    // settings show them: its own are the last analysis's results.
    const bool referencedNow =
        changed(&CFlawPara::m_nUseReferenced) && flaw->m_nUseReferenced != m_nUseReferenced && m_nUseReferenced == 1;
    if (changed(&CFlawPara::m_nUseReferenced)) flaw->m_nUseReferenced = m_nUseReferenced;
    const struct {
        float CFlawPara::*field;
        int param;
        int which;
    } critical[] = {
        {&CFlawPara::m_fRefVc1, PARAM_VELOCITY, 1},  {&CFlawPara::m_fRefVc2, PARAM_VELOCITY, 2},
        {&CFlawPara::m_fRefAc1, PARAM_AMPLITUDE, 1}, {&CFlawPara::m_fRefAc2, PARAM_AMPLITUDE, 2},
        {&CFlawPara::m_fRefFc1, PARAM_FREQUENCY, 1}, {&CFlawPara::m_fRefFc2, PARAM_FREQUENCY, 2},
    };
    for (const auto& c : critical)
        if (referencedNow || changed(c.field)) flaw->Critical(c.param, c.which) = this->*c.field;
    return 1;
}

int CFlawPara::FetchFromDocument(CFlawDoc* pDoc, const CString& strFileTitle)
{
    if (!pDoc || pDoc->m_nCurComponent < 0) return 0;
    const CSonicComponent* sonic = pDoc->CurrentSonic();
    const CFlawComponent* flaw = pDoc->CurrentFlaw();
    if (!sonic || !flaw) return 0;

    // Everything is checked before anything is taken: a refused file leaves the
    // block as it was.
    int perLine = sonic->m_nPointsPerArea;
    if (!Holds(kFlawPointsPerLine, perLine)) return kFetchRefused;
    // An empty component still has its first line (with one point per line the
    // truncated division would give none, and every later division by the
    // line count would fail). A grid the settings cannot hold is no file of ours.
    int points = sonic->m_nPointCount < 0 ? 0 : sonic->m_nPointCount;
    int lines = points < 1 ? 1 : (points - 1) / perLine + 1;
    if (!Holds(kFlawLines, lines)) return kFetchRefused;
    // Every point was measured at this distance.
    if (!Holds(kFlawDistance, sonic->m_fDistance)) return kFetchRefused;
    // The points' waveforms and times were taken with these: a file holding
    // values the program never samples with is not one of its files.
    if (!HasOfferedSampling(*sonic)) return kFetchRefused;

    // The next save writes to the component name: a name that is no single path
    // component gives way to the title of the file it came from.
    char name[sizeof m_szComponent];
    if (IsValidDataName(flaw->m_szName, sizeof flaw->m_szName)) {
        CopyText(name, sizeof name, flaw->m_szName, sizeof flaw->m_szName);
    } else {
        if (!IsStorableName(strFileTitle, sizeof name)) return kFetchRefused;
        CopyToGbkField(name, sizeof name, strFileTitle);
    }

    std::memcpy(m_szComponent, name, sizeof m_szComponent);
    m_nLines = static_cast<WORD>(lines);
    m_nPointsPerLine = static_cast<WORD>(perLine);
    m_fDistance = sonic->m_fDistance;
    m_fInterval = sonic->m_fInterval;
    m_nSampleLength = static_cast<WORD>(sonic->m_nSampleLength);
    TakeBoardSettings(*sonic, m_nVoltage, m_nTriggerMode, m_nReg08);
    TakeWithinRow(m_nComponentSetting, sonic->m_nExtraParam, kFlawSettingWord);
    m_fZeroTime = sonic->m_fZeroTime;
    CopyText(m_szTestDate, sizeof m_szTestDate, flaw->m_szTestDate, sizeof flaw->m_szTestDate);
    // The item, order and use-referenced word the component is evaluated
    // with: a word no row has is shown, and evaluated, as the component's
    // default (the component keeps its word); an item above the steel tube
    // as the report prints it, the steel tube.
    m_nTestItem = flaw->m_nTestItem > TEST_ITEM_STEEL_TUBE ? WORD{TEST_ITEM_STEEL_TUBE} : flaw->m_nTestItem;
    m_nOrder = ShownWithinRow(flaw->m_nOrder, kFlawOrder);
    m_nUseReferenced = ShownWithinRow(flaw->m_nUseReferenced, kFlawUseReferenced);
    const struct {
        float* field;
        int param;
        int which;
        float low;
        float high;
    } critical[] = {
        {&m_fRefVc1, PARAM_VELOCITY, 1, kMinRefVelocity, kMaxRefVelocity},
        {&m_fRefVc2, PARAM_VELOCITY, 2, kMinRefVelocity, kMaxRefVelocity},
        {&m_fRefAc1, PARAM_AMPLITUDE, 1, kMinRefAmplitude, kMaxRefAmplitude},
        {&m_fRefAc2, PARAM_AMPLITUDE, 2, kMinRefAmplitude, kMaxRefAmplitude},
        {&m_fRefFc1, PARAM_FREQUENCY, 1, kMinRefFrequency, kMaxRefFrequency},
        {&m_fRefFc2, PARAM_FREQUENCY, 2, kMinRefFrequency, kMaxRefFrequency},
    };
    // Referenced values are taken as the analysis judges by them, one outside
    // its row as its row's default (the component keeps its own); computed
    // ones are results the next analysis replaces, taken where the settings
    // would take them.
    for (const auto& c : critical) {
        const float value = flaw->GetCritical(c.param, c.which);
        if (m_nUseReferenced == 1)
            *c.field = flaw->ShownCritical(c.param, c.which);
        else
            TakeIfUsable(*c.field, value, IsCriticalWithin(value, c.low, c.high));
    }
    // Values from a file program the board and go into the parameter file
    // just like those of the parameter file: every one within its row.
    ClampNumbers();
    return 1;
}
