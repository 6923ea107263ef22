#include "records/SonicComponent.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "base/NumericHelpers.h"
#include "platform/files/Archive.h"
#include "platform/files/File.h"
#include "records/RecordFields.h"
#include "records/RecordIo.h"
#include "records/SonicLayout.h"

using namespace recordio;

namespace
{

// Reads all points of a component in one read of the file: each fixed part into
// a scratch block, each waveform straight into its array, then the fixed parts
// are taken out in order. Every sample byte moves once, as in a plain read of
// the file. The points come out as reading them one by one makes them, also
// when a fixed part is damaged: a point not reached keeps its samples.
// A point that comes without samples takes the next of `spare` of the same
// length instead of a new array (every byte of it is read over).
// false: the read came up short (the file shrank after its size was checked);
// the points are then as they were and the archive stands before the first.
bool ReadPointsInOneGo(CArray<CSonicPoint>& points, SHORT bufferLength, CArchive& ar, const CSonicLayout& layout,
                       std::vector<CArray<WORD>>& spare)
{
    const int count = static_cast<int>(points.GetSize());
    const UINT sampleBytes = 2u * static_cast<UINT>(bufferLength);
    std::unique_ptr<BYTE[]> fixed(new BYTE[static_cast<std::size_t>(count) * CSonicPoint::kRecordSize]);
    std::unique_ptr<CFile::Part[]> parts(new CFile::Part[2 * static_cast<std::size_t>(count)]);
    // Arrays the points held before, set aside until their points are read.
    std::vector<std::pair<int, CArray<WORD>>> held;
    std::size_t nextSpare = 0;
    for (int i = 0; i < count; ++i) {
        CSonicPoint& point = points[i];
        if (point.m_arrSamples.GetSize() != 0) held.emplace_back(i, std::exchange(point.m_arrSamples, CArray<WORD>()));
        while (nextSpare < spare.size() && spare[nextSpare].GetSize() != bufferLength)
            ++nextSpare;
        if (nextSpare < spare.size()) point.m_arrSamples = std::move(spare[nextSpare++]);
        // Not zeroed: every byte is read into it.
        point.m_arrSamples.SetSizeForOverwrite(bufferLength);
        parts[2 * i] = {fixed.get() + static_cast<std::size_t>(i) * CSonicPoint::kRecordSize,
                        static_cast<UINT>(CSonicPoint::kRecordSize)};
        parts[2 * i + 1] = {point.m_arrSamples.GetData(), sampleBytes};
    }
    auto giveBack = [&](int from) {
        for (int i = from; i < count; ++i)
            points[i].m_arrSamples = CArray<WORD>();
        for (auto& [i, samples] : held)
            if (i >= from) points[i].m_arrSamples = std::move(samples);
    };

    ULONGLONG got = 0;
    try {
        got = ar.ReadParts(parts.get(), 2 * count);
    } catch (...) {
        giveBack(0);
        throw;
    }
    if (got != static_cast<ULONGLONG>(count) * (CSonicPoint::kRecordSize + sampleBytes)) {
        giveBack(0);
        ar.Flush();
        if (CFile* file = ar.GetFile()) file->Seek(-static_cast<LONGLONG>(got), CFile::current);
        return false;
    }
    int i = 0;
    try {
        for (; i < count; ++i) {
            CSonicPoint& point = points[i];
            point.m_nSampleCount = bufferLength;
            point.ReadPlaced(fixed.get() + static_cast<std::size_t>(i) * CSonicPoint::kRecordSize, ar, layout);
        }
    } catch (...) {
        giveBack(i);
        throw;
    }
    return true;
}

// Writes the points as Write writes them one after the other, in one write of
// the file: each fixed part laid out in a scratch block, each waveform that
// holds the stored length taken from its array where it lies (a shorter or
// longer one cut or padded into a block of its own). Every sample byte moves
// once, as in a plain write of the file.
void WritePointsInOneGo(const CArray<CSonicPoint>& points, int count, int samples, CArchive& ar,
                        const CSonicLayout& layout)
{
    if (count <= 0) return;
    const UINT sampleBytes = 2u * static_cast<UINT>(samples);
    std::unique_ptr<BYTE[]> fixed(new BYTE[static_cast<std::size_t>(count) * CSonicPoint::kRecordSize]);
    std::unique_ptr<CFile::WritePart[]> parts(new CFile::WritePart[2 * static_cast<std::size_t>(count)]);
    std::vector<std::vector<BYTE>> made;
    for (int i = 0; i < count; ++i) {
        const CSonicPoint& point = points[i];
        BYTE* record = fixed.get() + static_cast<std::size_t>(i) * CSonicPoint::kRecordSize;
        point.WritePlaced(record, layout);
        parts[2 * i] = {record, static_cast<UINT>(CSonicPoint::kRecordSize)};
        if (std::endian::native == std::endian::little && point.m_arrSamples.GetSize() >= samples) {
            parts[2 * i + 1] = {point.m_arrSamples.GetData(), sampleBytes};
            continue;
        }
        std::vector<BYTE>& bytes = made.emplace_back(sampleBytes);
        const INT_PTR own = point.m_arrSamples.GetSize();
        for (int k = 0; k < samples; ++k) {
            const WORD sample = k < own ? point.m_arrSamples[k] : CSonicPoint::kBlankSample;
            bytes[2 * static_cast<std::size_t>(k)] = static_cast<BYTE>(sample);
            bytes[2 * static_cast<std::size_t>(k) + 1] = static_cast<BYTE>(sample >> 8);
        }
        parts[2 * i + 1] = {bytes.data(), sampleBytes};
    }
    ar.WriteParts(parts.get(), 2 * count);
}

} // namespace

CSonicComponent::CSonicComponent()
    : m_nSpare0(0), m_szName{}, m_nPointCount(0), m_nPointsPerArea(0), m_fDistance(0.0f), m_nSampleLength(512),
      m_nBufferLength(512), m_fInterval(0.32f), m_nVoltage(500), m_nSpare40(0), m_fZeroTime(0.0f), m_nAcqMode(0),
      m_nChannel(0), m_nSpare52(0), m_nThreshold(256), m_nSpare56(0), m_nAcqFlag(100), m_nExtraParam(55),
      m_fDistance2(0.0f), m_nSpare66(0), m_nAmplitudeMode(0)
{
    m_arrPoints.SetSize(1);
}

int CSonicComponent::StoredBufferLength() const
{
    if (m_nBufferLength == 0) return kDefaultBufferLength;
    if (m_nBufferLength < 0) return kDefaultBufferLength;
    return m_nBufferLength > kMaxBufferLength ? kMaxBufferLength : m_nBufferLength;
}

bool CSonicComponent::HoldsLengthsAsRead() const
{
    return m_readLengths.read && m_nSampleLength == m_readLengths.sample && m_nBufferLength == m_readLengths.buffer;
}

SHORT CSonicComponent::WrittenSampleLength() const
{
    return HoldsLengthsAsRead() ? m_readLengths.fileSample : m_nSampleLength;
}

SHORT CSonicComponent::WrittenBufferLength() const
{
    if (HoldsLengthsAsRead()) return m_readLengths.fileBuffer;
    return static_cast<SHORT>(m_nBufferLength == 0 ? 0 : StoredBufferLength());
}

template <class Io> void CSonicComponent::Fields(Io& io, const CSonicLayout& layout)
{
    using recordfields::Outside;
    using namespace settinglimits;
    const Outside grid = layout.bGridRowsRefuse ? Outside::Fetched : Outside::Shown;
    // Kept as the file holds it; nothing reads it.
    io.Num(m_nSpare0, kFreeNumber);
    io.Text(m_szName, sizeof m_szName);
    // A file must read back: the count of the points that follow, and a
    // buffer length within 1..4096 (or 0 for 512).
    io.Written(m_nPointCount, static_cast<SHORT>(m_nPointCount < 0 ? 0 : m_nPointCount), kRecordCount);
    io.Num(m_nPointsPerArea, layout.pointsPerAreaRow, grid);
    io.Num(m_fDistance, layout.distanceRow, grid);
    // What the points were measured with: the program refuses a component
    // holding another (HasOfferedSampling), judged as read: a length above
    // the buffer length counts as the buffer's.
    io.Written(m_nSampleLength, WrittenSampleLength(), kSamplingLength, Outside::Fetched);
    io.Written(m_nBufferLength, WrittenBufferLength(), kBufferLength);
    io.Num(m_fInterval, kSamplingInterval, Outside::Fetched);
    // What programs the board for the next points: the settings take it back
    // only within its row.
    io.Num(m_nVoltage, kSamplingVoltage, Outside::Shown);
    io.Num(m_nSpare40, kFreeNumber);
    io.Num(m_fZeroTime, kZeroTime, Outside::Fetched);
    io.Num(m_nAcqMode, kTriggerMode, Outside::Shown);
    io.Num(m_nChannel, kRecordChannel, Outside::Shown);
    // The flaw graph's frequency switch: every word has a meaning (0 off).
    io.Num(m_nSpare52, kFreeNumber);
    // The acquisition's onset threshold as it measured with it.
    io.Num(m_nThreshold, kFreeNumber);
    // The crack grid's extra column switch: every word has a meaning (0 off).
    io.Num(m_nSpare56, kFreeNumber);
    io.Num(m_nAcqFlag, kRegister8, Outside::Shown);
    io.Num(m_nExtraParam, layout.extraParamRow, Outside::Shown);
    if (layout.bSecondDistance) {
        io.Num(m_fDistance2, kStrengthDistance2, Outside::Shown);
        io.Num(m_nSpare66, kFreeNumber);
        io.Skip(34);
    } else {
        io.Skip(40);
    }
}

template void CSonicComponent::Fields(recordfields::In&, const CSonicLayout&);
template void CSonicComponent::Fields(recordfields::Out&, const CSonicLayout&);
template void CSonicComponent::Fields(recordfields::RowCheck&, const CSonicLayout&);
template void CSonicComponent::Fields(recordfields::Lister&, const CSonicLayout&);

void CSonicComponent::Read(CArchive& archive, const CSonicLayout& layout)
{
    // What the last reset kept is this read's to take; the rest goes with it,
    // however the read ends.
    struct FreeSpare {
        std::vector<CArray<WORD>>& arrays;
        ~FreeSpare() { arrays.clear(); }
    } freeSpare{m_spare.arrays};
    m_readLengths = {};
    RecordReader ar(archive);
    recordfields::In in(archive);
    Fields(in, layout);
    recordfields::RequireRows(archive, *this, layout);
    // The component holds the lengths as the points are stored; the file's
    // own words go back into it while nothing gave the component others.
    m_readLengths = {true, m_nSampleLength, m_nBufferLength, 0, 0};
    if (m_nBufferLength == 0) m_nBufferLength = kDefaultBufferLength;
    if (m_nBufferLength < m_nSampleLength) m_nSampleLength = m_nBufferLength;
    m_readLengths.sample = m_nSampleLength;
    m_readLengths.buffer = m_nBufferLength;

    // The counts decide the allocation: they must describe bytes that are there.
    if (m_nPointCount < 0 || m_nBufferLength < 1 || m_nBufferLength > kMaxBufferLength) ThrowDamaged(ar);
    ULONGLONG pointBytes = CSonicPoint::kRecordSize + 2ull * static_cast<ULONGLONG>(m_nBufferLength);
    if (static_cast<ULONGLONG>(m_nPointCount) * pointBytes > BytesLeft(ar)) ThrowDamaged(ar);

    m_arrPoints.SetSize(m_nPointCount);
    if (ReadPointsInOneGo(m_arrPoints, m_nBufferLength, archive, layout, m_spare.arrays)) return;
    for (int i = 0; i < m_nPointCount; ++i) {
        CSonicPoint& point = m_arrPoints[i];
        point.m_nSampleCount = m_nBufferLength;
        point.Read(ar, layout);
    }
}

void CSonicComponent::Write(CArchive& ar, const CSonicLayout& layout) const
{
    SHORT pointCount = m_nPointCount < 0 ? 0 : m_nPointCount;
    recordfields::Out out(ar);
    const_cast<CSonicComponent&>(*this).Fields(out, layout);
    int samples = StoredBufferLength();
    if (m_arrPoints.GetSize() >= pointCount) {
        WritePointsInOneGo(m_arrPoints, pointCount, samples, ar, layout);
        return;
    }
    // Fewer points than counted: written one by one up to the missing one, whose
    // look-up fails as it always did.
    for (int i = 0; i < pointCount; ++i)
        m_arrPoints[i].Write(ar, layout, samples);
}

void CSonicComponent::ResetSampling(const ResetValues& values)
{
    // A file is opened into a component just reset: its points' arrays are
    // most often those the file's points need, and taking them again spares
    // the allocator a free and an allocation for each.
    m_spare.arrays.clear();
    std::size_t kept = 0;
    for (INT_PTR i = 0; i < m_arrPoints.GetSize(); ++i) {
        CArray<WORD>& samples = m_arrPoints[i].m_arrSamples;
        const std::size_t bytes = sizeof(WORD) * static_cast<std::size_t>(samples.GetSize());
        if (bytes == 0 || kept + bytes > kSpareSampleBytes) continue;
        try {
            m_spare.arrays.push_back(std::move(samples));
        } catch (const std::bad_alloc&) {
            break; // then freed with their points, as without a spare
        }
        kept += bytes;
    }
    m_arrPoints.RemoveAll();
    m_arrPoints.FreeExtra();

    m_nSpare0 = 0;
    CopyText(m_szName, sizeof m_szName, values.name, values.nameWidth);
    m_nPointsPerArea = static_cast<SHORT>(values.pointsPerArea);
    m_fInterval = values.interval;
    m_nVoltage = values.voltage;
    m_fZeroTime = values.zeroTime;
    m_nSampleLength = static_cast<SHORT>(values.sampleLength);
    m_nBufferLength = static_cast<SHORT>(values.sampleLength);
    m_readLengths = {};
    m_nPointCount = 0;
    m_nSpare40 = 0;
    m_nAcqMode = 0;
    m_nChannel = values.channel;
    m_nAcqFlag = 100;
    m_nThreshold = 256;
    m_nSpare52 = 0;
    m_nSpare56 = 0;
    m_nExtraParam = 55;
    m_nAmplitudeMode = 1;
}

INT_PTR CSonicComponent::CountedPoints() const
{
    const INT_PTR counted = m_nPointCount > 0 ? m_nPointCount : 0;
    return counted < m_arrPoints.GetSize() ? counted : m_arrPoints.GetSize();
}

SHORT CSonicComponent::GetMinDelay() const
{
    SHORT least = 1000;
    for (INT_PTR i = 0; i < CountedPoints(); ++i)
        if (m_arrPoints[i].m_nDelay < least) least = m_arrPoints[i].m_nDelay;
    return least;
}

WORD CSonicComponent::GetMinGain() const
{
    WORD least = 1000;
    for (INT_PTR i = 0; i < CountedPoints(); ++i)
        if (m_arrPoints[i].m_nGain < least) least = m_arrPoints[i].m_nGain;
    return least;
}

SHORT CSonicComponent::GetGainForLoudest() const
{
    float loudest = 0.0f;
    for (INT_PTR i = 0; i < CountedPoints(); ++i)
        if (m_arrPoints[i].m_fAmplitude > loudest) loudest = m_arrPoints[i].m_fAmplitude;
    // Above about 157 dB the code is below 0; a code beyond 16 bits is held at its end.
    const int code = GainCodeForDecibels(loudest, 256.0f, m_nAmplitudeMode);
    return static_cast<SHORT>(std::clamp(code, -32768, 32767));
}

void CSonicComponent::RenumberPoints()
{
    if (m_nPointsPerArea < 1) m_nPointsPerArea = 1;
    for (INT_PTR n = 0; n < CountedPoints(); ++n)
        m_arrPoints[n].SetName(static_cast<int>(n / m_nPointsPerArea + 1), static_cast<int>(n % m_nPointsPerArea + 1));
}

void CSonicComponent::NumberPointsInLine(float fStart, float fStep)
{
    for (INT_PTR n = 0; n < CountedPoints(); ++n) {
        m_arrPoints[n].SetName(static_cast<int>(n + 1), 1);
        m_arrPoints[n].m_fDistance = fStart + static_cast<float>(n) * fStep;
    }
}

void CSonicComponent::NumberPointsInPairs(float fStart, float fStep, int nAscending)
{
    for (INT_PTR n = 0; n < CountedPoints(); ++n) {
        m_arrPoints[n].SetName(static_cast<int>(n / 2 + 1), static_cast<int>(n % 2 + 1));
        float offset = static_cast<float>(n / 2) * fStep;
        m_arrPoints[n].m_fDistance = nAscending ? fStart + offset : fStart - offset;
    }
}

float CSonicComponent::GetPointSpacing(int nLast) const
{
    const INT_PTR count = CountedPoints();
    if (count < 2) return 0.0f;
    if (nLast == 1) return std::fabs(m_arrPoints[count - 1].m_fDistance - m_arrPoints[count - 2].m_fDistance);
    return std::fabs(m_arrPoints[1].m_fDistance - m_arrPoints[0].m_fDistance);
}

void CSonicComponent::ClearManualPicks()
{
    for (INT_PTR i = 0; i < CountedPoints(); ++i) {
        CSonicPoint& point = m_arrPoints[i];
        if (point.m_bManualPick != 1) continue;
        point.m_bManualPick = 0;
        point.m_nOnset = point.m_nPickIndex;
        point.m_nPeak = static_cast<SHORT>(point.m_nPickAmplitude);
    }
}
