#include "crack/data/CrackPara.h"

#include <cstdint>
#include <cstring>

#include "crack/data/CrackDoc.h"
#include "framework/DataNames.h"
#include "framework/DateText.h"
#include "framework/ParamImage.h"
#include "framework/SettingLimits.h"
#include "records/RecordIo.h"
#include "records/SamplingSettings.h"

using namespace paramimage;
using namespace recordio;
using namespace settinglimits;

namespace
{

// The 50 bytes behind the date hold 48 reserved bytes and then the two
// low-order bytes of the interval, which the interval itself repeats.
template <class Io> void IntervalLowBytes(float& interval, Io& io)
{
    std::uint32_t bits;
    std::memcpy(&bits, &interval, 4);
    WORD low = static_cast<WORD>(bits);
    // The interval's own row holds it.
    io.Word(low, settinglimits::kFreeNumber);
    if constexpr (Io::kReading) {
        bits = (bits & 0xFFFF0000u) | low;
        std::memcpy(&interval, &bits, 4);
    }
}

void SetNonCrossName(char (&field)[20], int language)
{
    CopyToGbkField(field, sizeof field, language == 0 ? u"不跨缝" : u"NonCross");
}

} // namespace

// Writes or reads the image fields in file order, so that both directions share
// one list of the layout.
template <class Io> void CCrackPara::TransferFields(Io& io)
{
    io.Word(m_nStorage, kStorage);
    io.Text(m_szFolder);
    io.Text(m_szProject);
    io.Text(m_szComponent);
    io.Text(m_szNonCrossName);
    io.Word(m_nPointCount, kCrackPointCount);
    io.Float(m_fStart, kCrackStart);
    io.Float(m_fStep, kCrackStep);
    io.Text(m_szDate);
    io.Reserved(48);
    IntervalLowBytes(m_fInterval, io);
    io.Float(m_fInterval, kSamplingInterval);
    io.Word(m_nSampleLength, kSamplingLength);
    io.Word(m_nVoltage, kSamplingVoltage);
    io.Word(m_nSettingWord, kCrackSettingWord);
    io.Word(m_nTriggerMode, kTriggerMode);
    // Kept for the image; nothing reads it.
    io.Word(m_nTriggerParam, kFreeNumber);
    io.Word(m_nReg08, kRegister8);
    io.Float(m_fZeroTime, kZeroTime);
    io.Word(m_nChannel, kChannel);
    io.Float(m_fZeroTimeCh1, kZeroTime);
    io.Float(m_fZeroTimeCh2, kZeroTime);
    io.Reserved(44);
    // The spare word and the last point's phase and marker: kept for the
    // image, nothing reads them.
    io.Word(m_nSpareWord2, kFreeNumber);
    io.Word(m_nLastPhaseFlag, kFreeNumber);
    io.Word(m_nLastMarker, kFreeNumber);
    // The last fit's results, which the next computation replaces.
    io.Float(m_fA, kFreeNumber);
    io.Float(m_fB, kFreeNumber);
    io.Float(m_fR, kFreeNumber);
    io.Word(m_nModelClass, kModelClass);
    io.Word(m_nSpareWord3, kFreeNumber);
    // The acquisition's measured offset of the samples, stored back as it
    // measured it: every value is one it can store.
    io.Word(m_nBaseline, kFreeNumber);
    io.Reserved(44);
}

template void CCrackPara::TransferFields(ImageWriter&);
template void CCrackPara::TransferFields(ImageReader&);
template void CCrackPara::TransferFields(FieldFollower&);
template void CCrackPara::TransferFields(RowKeeper&);
template void CCrackPara::TransferFields(RowLister&);

CCrackPara::CCrackPara(const CString& strDeviceType, int nLanguage)
    : m_nStorage(0), m_szFolder{}, m_szProject{}, m_szComponent{}, m_szNonCrossName{}, m_nPointCount2(3),
      m_nPointCount(3), m_fStart(100.0f), m_fStep(50.0f), m_szDate{}, m_fInterval(0.4f), m_nSampleLength(1024),
      m_nVoltage(500), m_nSettingWord(55), m_nTriggerMode(0), m_nTriggerParam(0), m_nReg08(100), m_fZeroTime(10.0f),
      m_nSpareWord1(0), m_nChannel(1), m_fZeroTimeCh1(10.0f), m_fZeroTimeCh2(10.0f), m_nSpareWord2(1),
      m_nLastPhaseFlag(0), m_nLastMarker(0), m_fA(0.0f), m_fB(0.0f), m_fR(0.0f), m_nModelClass(0), m_nSpareWord3(1),
      m_nBaseline(0)
{
    SetAscii(m_szFolder, "Crack");
    SetAscii(m_szProject, "SITE");
    SetAscii(m_szComponent, "GJ-1");
    SetNonCrossName(m_szNonCrossName, nLanguage);
    CopyToGbkField(m_szDate, sizeof m_szDate, u"2012年01月01日");
    ApplyModelTable(strDeviceType);
}

CCrackPara& CCrackPara::operator=(const CCrackPara& other)
{
    if (this == &other) return *this;
    WORD pointCount2 = m_nPointCount2;
    WORD spare1 = m_nSpareWord1;
    // Every field is a plain value; the two kept ones are put back.
    std::memcpy(m_szFolder, other.m_szFolder, sizeof m_szFolder);
    std::memcpy(m_szProject, other.m_szProject, sizeof m_szProject);
    std::memcpy(m_szComponent, other.m_szComponent, sizeof m_szComponent);
    std::memcpy(m_szNonCrossName, other.m_szNonCrossName, sizeof m_szNonCrossName);
    std::memcpy(m_szDate, other.m_szDate, sizeof m_szDate);
    m_nStorage = other.m_nStorage;
    m_nPointCount = other.m_nPointCount;
    m_fStart = other.m_fStart;
    m_fStep = other.m_fStep;
    m_fInterval = other.m_fInterval;
    m_nSampleLength = other.m_nSampleLength;
    m_nVoltage = other.m_nVoltage;
    m_nSettingWord = other.m_nSettingWord;
    m_nTriggerMode = other.m_nTriggerMode;
    m_nTriggerParam = other.m_nTriggerParam;
    m_nReg08 = other.m_nReg08;
    m_fZeroTime = other.m_fZeroTime;
    m_nChannel = other.m_nChannel;
    m_fZeroTimeCh1 = other.m_fZeroTimeCh1;
    m_fZeroTimeCh2 = other.m_fZeroTimeCh2;
    m_nSpareWord2 = other.m_nSpareWord2;
    m_nLastPhaseFlag = other.m_nLastPhaseFlag;
    m_nLastMarker = other.m_nLastMarker;
    m_fA = other.m_fA;
    m_fB = other.m_fB;
    m_fR = other.m_fR;
    m_nModelClass = other.m_nModelClass;
    m_nSpareWord3 = other.m_nSpareWord3;
    m_nBaseline = other.m_nBaseline;
    m_nPointCount2 = pointCount2;
    m_nSpareWord1 = spare1;
    return *this;
}

void CCrackPara::ClampNumbers()
{
    // Every number by its row in the field list.
    KeepRows();
}

void CCrackPara::ClampNames()
{
    KeepValidName(m_szProject, "SITE");
    KeepValidName(m_szComponent, "GJ-1");
}

void CCrackPara::Reset(WORD nStorage, int nLanguage)
{
    m_nStorage = nStorage;
    std::memset(m_szFolder, 0, sizeof m_szFolder);
    SetAscii(m_szProject, "SITE");
    std::memset(m_szComponent, 0, sizeof m_szComponent);
    SetNonCrossName(m_szNonCrossName, nLanguage);
    m_nPointCount2 = 5;
    m_nPointCount = 5;
    m_fStart = 100.0f;
    m_fStep = 50.0f;
    CString today;
    AdjustDateText(today, 0);
    CopyToGbkField(m_szDate, sizeof m_szDate, today);
    m_fInterval = 0.4f;
    m_nSampleLength = 1024;
    m_nVoltage = 500;
    m_nSettingWord = 55;
    m_nReg08 = 100;
    m_fZeroTime = 10.0f;
    m_nSpareWord1 = 0;
    m_nChannel = 1;
    m_fZeroTimeCh1 = 10.0f;
    m_fZeroTimeCh2 = 10.0f;
    m_nSpareWord2 = 1;
    m_nLastPhaseFlag = 0;
    m_nLastMarker = 0;
    m_fA = m_fB = m_fR = 0.0f;
    m_nSpareWord3 = 1;
}

int CCrackPara::ParamsDiffer(const CCrackPara& o) const
{
    bool texts = !SameText(m_szFolder, sizeof m_szFolder, o.m_szFolder, sizeof o.m_szFolder) ||
                 !SameText(m_szProject, sizeof m_szProject, o.m_szProject, sizeof o.m_szProject) ||
                 !SameText(m_szNonCrossName, sizeof m_szNonCrossName, o.m_szNonCrossName, sizeof o.m_szNonCrossName) ||
                 !SameText(m_szDate, sizeof m_szDate, o.m_szDate, sizeof o.m_szDate);
    bool numbers = m_nPointCount2 != o.m_nPointCount2 || m_nPointCount != o.m_nPointCount ||
                   m_fInterval != o.m_fInterval || m_nSampleLength != o.m_nSampleLength || m_nVoltage != o.m_nVoltage ||
                   m_nSettingWord != o.m_nSettingWord || m_nTriggerMode != o.m_nTriggerMode ||
                   m_nTriggerParam != o.m_nTriggerParam || m_nReg08 != o.m_nReg08 || m_nSpareWord1 != o.m_nSpareWord1 ||
                   m_fZeroTime != o.m_fZeroTime;
    return texts || numbers ? 1 : 0;
}

BOOL CCrackPara::ApplyToDocument(CCrackDoc* pDoc, const CCrackPara* pShown) const
{
    if (!pDoc || !pDoc->HasCurrentRecord()) return FALSE;
    CSonicComponent& sampling = pDoc->CurrentSampling();
    CCrackRecord& record = pDoc->CurrentRecord();
    // A field the settings left as they showed it leaves the document's value,
    // also one the block would not take from the file it came from.
    const auto changed = [&](auto CCrackPara::*field) { return ChangedSince(*this, pShown, field); };

    if (changed(&CCrackPara::m_szComponent)) {
        // The record's name field is narrower than the block's: cut on a character.
        CString component = ReadGbkField(m_szComponent, sizeof m_szComponent);
        CopyToGbkField(sampling.m_szName, sizeof sampling.m_szName, component);
        CopyToGbkField(record.m_szComponent, sizeof record.m_szComponent, component);
    }

    // Every point's distance is the start and step's: only another start or
    // step moves them. The sampling record's distance is the step.
    const bool giveStep = changed(&CCrackPara::m_fStep);
    const bool giveStart = changed(&CCrackPara::m_fStart);
    const bool moved = (giveStep && record.m_fStep != m_fStep) || (giveStart && record.m_fStart != m_fStart);
    if (giveStep) {
        record.m_fStep = m_fStep;
        sampling.m_fDistance = m_fStep;
    }
    if (giveStart) record.m_fStart = m_fStart;
    if (changed(&CCrackPara::m_szDate))
        CopyText(record.m_szTestDate, sizeof record.m_szTestDate, m_szDate, sizeof m_szDate);

    const SamplingValues values{m_fInterval, m_nSampleLength, m_nVoltage, m_nSettingWord, m_fZeroTime};
    if (pShown) {
        const SamplingValues shown{pShown->m_fInterval, pShown->m_nSampleLength, pShown->m_nVoltage,
                                   pShown->m_nSettingWord, pShown->m_fZeroTime};
        ApplySampling(sampling, values, &shown);
    } else {
        ApplySampling(sampling, values);
    }
    if (changed(&CCrackPara::m_nTriggerMode)) sampling.m_nAcqMode = m_nTriggerMode;
    if (changed(&CCrackPara::m_nReg08)) sampling.m_nAcqFlag = m_nReg08;

    if (moved) {
        for (int i = 0; i < sampling.m_nPointCount && i < sampling.m_arrPoints.GetSize(); ++i) {
            float distance = m_fStart + static_cast<float>(i) * m_fStep;
            sampling.m_arrPoints[i].m_fDistance = distance;
            if (i < record.m_arrPoints.GetSize()) record.m_arrPoints[i].m_fDistance = distance;
        }
    }

    CCrackResultHeader& header = pDoc->m_resultSet.m_header;
    if (changed(&CCrackPara::m_fA)) header.m_fA = m_fA;
    if (changed(&CCrackPara::m_fB)) header.m_fB = m_fB;
    if (changed(&CCrackPara::m_fR)) header.m_fR = m_fR;
    return TRUE;
}

int CCrackPara::FetchFromDocument(CCrackDoc* pDoc, const CString& strFileTitle)
{
    if (!pDoc || !pDoc->HasCurrentRecord()) return 0;
    const CSonicComponent& sampling = pDoc->CurrentSampling();
    const CCrackRecord& record = pDoc->CurrentRecord();

    // Everything is checked before anything is taken: a refused record leaves
    // the block as it was.
    // The points' waveforms and times were taken with these: a file holding
    // values the program never samples with is not one of its files. Every
    // point's distance is the start and step's.
    if (!HasOfferedSampling(sampling)) return kFetchRefused;
    if (!Holds(kCrackStart, record.m_fStart) || !Holds(kCrackStep, record.m_fStep)) return kFetchRefused;

    // The next save writes to the component name: a name that is no single path
    // component gives way to the title of the file it came from.

    char name[sizeof m_szComponent] = {};
    if (IsValidDataName(sampling.m_szName, sizeof sampling.m_szName)) {
        CopyText(name, sizeof name, sampling.m_szName, sizeof sampling.m_szName);
    } else {
        if (!IsValidDataName(strFileTitle)) return kFetchRefused;
        CopyToGbkField(name, sizeof name, strFileTitle);
        if (!IsValidDataName(name, sizeof name)) return kFetchRefused;
    }

    std::memcpy(m_szComponent, name, sizeof m_szComponent);
    m_nPointCount = static_cast<WORD>(record.m_nPointCount);
    m_fStart = record.m_fStart;
    m_fStep = record.m_fStep;
    CopyText(m_szDate, sizeof m_szDate, record.m_szTestDate, sizeof record.m_szTestDate);
    m_fInterval = sampling.m_fInterval;
    m_nSampleLength = static_cast<WORD>(sampling.m_nSampleLength);
    TakeBoardSettings(sampling, m_nVoltage, m_nTriggerMode, m_nReg08);
    TakeWithinRow(m_nSettingWord, sampling.m_nExtraParam, kCrackSettingWord);
    m_fZeroTime = sampling.m_fZeroTime;
    const CCrackResultHeader& header = pDoc->m_resultSet.m_header;
    m_fA = header.m_fA;
    m_fB = header.m_fB;
    m_fR = header.m_fR;
    // Values from a file size buffers and index tables just like those of the
    // parameter file.
    ClampNumbers();
    return 1;
}
