#include "records/SonicPoint.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "platform/files/Archive.h"
#include "records/RecordFields.h"
#include "records/RecordIo.h"
#include "records/SonicLayout.h"

using namespace recordio;

CSonicPoint::CSonicPoint()
    : m_szName{}, m_fSoundTime(0.0f), m_fArrivalTime(0.0f), m_fAmplitude(0.0f), m_fFrequency(0.0f), m_fDistance(200.0f),
      m_nValid(1), m_szNote{}, m_fDistance2(450.0f), m_bManualPick(0), m_nGain(1), m_nOnset(0), m_nPeak(0),
      m_nPickIndex(0), m_nPickAmplitude(0), m_nBaseline(0), m_nDelay(0), m_nSampleCount(0), m_nSpare(0)
{
    std::strcpy(m_szName, "001-01");
}

namespace
{

// The fixed part of a point as the archive gives it: a text or reserved block
// cut by the end of the file is taken as far as it goes, the next number is
// the end-of-file error.
class StreamFields
{
public:
    explicit StreamFields(CArchive& ar) : m_ar(ar) {}
    template <class T> StreamFields& operator>>(T& v)
    {
        m_ar >> v;
        return *this;
    }
    template <class T> void Num(T& v, settinglimits::Setting, recordfields::Outside = {}) { *this >> v; }
    void Text(char* field, std::size_t width) { ReadText(m_ar, field, width); }
    void Skip(std::size_t count) { SkipBytes(m_ar, count); }

private:
    RecordReader m_ar;
};

// The same from a whole record already in memory, with the same rules for what
// a field holds; `ar` names the file in an error.
class MemoryFields
{
public:
    MemoryFields(const BYTE* record, CArchive& ar) : m_p(record), m_ar(ar) {}
    template <class T> MemoryFields& operator>>(T& v)
    {
        static_assert(sizeof v == 2 || sizeof v == 4);
        using Bits = std::conditional_t<sizeof v == 4, std::uint32_t, std::uint16_t>;
        Bits bits = 0;
        for (std::size_t i = 0; i < sizeof v; ++i)
            bits = static_cast<Bits>(bits | Bits{m_p[i]} << (8 * i));
        std::memcpy(&v, &bits, sizeof v);
        m_p += sizeof v;
        if constexpr (std::is_same_v<T, float>) RequireFinite(m_ar, v);
        return *this;
    }
    template <class T> void Num(T& v, settinglimits::Setting, recordfields::Outside = {}) { *this >> v; }
    void Text(char* field, std::size_t width)
    {
        CopyText(field, width, reinterpret_cast<const char*>(m_p), width);
        m_p += width;
    }
    void Skip(std::size_t count) { m_p += count; }

private:
    const BYTE* m_p;
    CArchive& m_ar;
};

// The fixed part of a point written through the archive.
class StreamOut
{
public:
    explicit StreamOut(CArchive& ar) : m_ar(ar) {}
    template <class T> StreamOut& operator<<(T v)
    {
        m_ar << v;
        return *this;
    }
    template <class T> void Num(T& v, settinglimits::Setting, recordfields::Outside = {}) { *this << v; }
    void Text(const char* field, std::size_t width) { WriteText(m_ar, field, width); }
    void Skip(std::size_t count) { WriteZeros(m_ar, count); }

private:
    CArchive& m_ar;
};

// The same into memory: each value little-endian, texts NUL-padded.
class MemoryOut
{
public:
    explicit MemoryOut(BYTE* record) : m_p(record) {}
    template <class T> MemoryOut& operator<<(T v)
    {
        static_assert(sizeof v == 2 || sizeof v == 4);
        using Bits = std::conditional_t<sizeof v == 4, std::uint32_t, std::uint16_t>;
        Bits bits = 0;
        std::memcpy(&bits, &v, sizeof v);
        for (std::size_t i = 0; i < sizeof v; ++i)
            m_p[i] = static_cast<BYTE>(bits >> (8 * i));
        m_p += sizeof v;
        return *this;
    }
    template <class T> void Num(T& v, settinglimits::Setting, recordfields::Outside = {}) { *this << v; }
    void Text(const char* field, std::size_t width)
    {
        std::size_t length = 0;
        while (length < width && field[length])
            ++length;
        std::memcpy(m_p, field, length);
        std::memset(m_p + length, 0, width - length);
        m_p += width;
    }
    void Skip(std::size_t count)
    {
        std::memset(m_p, 0, count);
        m_p += count;
    }

private:
    BYTE* m_p;
};

} // namespace

template <class Io> void CSonicPoint::Fields(Io& io, const CSonicLayout& layout)
{
    using recordfields::Outside;
    using namespace settinglimits;
    io.Text(m_szName, sizeof m_szName);
    // What was measured: the times, the amplitude and frequency read from the
    // waveform, the spacing the point was measured at.
    io.Num(m_fSoundTime, kFreeNumber);
    io.Num(m_fArrivalTime, kFreeNumber);
    io.Num(m_fAmplitude, kFreeNumber);
    io.Num(m_fFrequency, kFreeNumber);
    io.Num(m_fDistance, kFreeNumber);
    io.Num(m_nValid, kRecordFlag, Outside::Kept);
    io.Text(m_szNote, sizeof m_szNote);
    if (layout.bSecondDistance) {
        io.Num(m_fDistance2, kFreeNumber);
        io.Skip(36);
    } else {
        io.Skip(40);
    }
    io.Num(m_bManualPick, kRecordFlag, Outside::Kept);
    // The acquisition's readings of the waveform: gain code, onset, peak, the
    // pick and its amplitude, baseline and delay, as it measured them.
    io.Num(m_nGain, kFreeNumber);
    io.Num(m_nOnset, kFreeNumber);
    io.Num(m_nPeak, kFreeNumber);
    io.Num(m_nPickIndex, kFreeNumber);
    io.Num(m_nPickAmplitude, kFreeNumber);
    io.Num(m_nBaseline, kFreeNumber);
    io.Num(m_nDelay, kFreeNumber);
    io.Skip(10);
}

template void CSonicPoint::Fields(recordfields::RowCheck&, const CSonicLayout&);
template void CSonicPoint::Fields(recordfields::Lister&, const CSonicLayout&);

void CSonicPoint::WritePlaced(BYTE* fixedPart, const CSonicLayout& layout) const
{
    MemoryOut out(fixedPart);
    const_cast<CSonicPoint&>(*this).Fields(out, layout);
}

void CSonicPoint::ReadPlaced(const BYTE* fixedPart, CArchive& ar, const CSonicLayout& layout)
{
    MemoryFields in(fixedPart, ar);
    Fields(in, layout);
    recordfields::RequireRows(ar, *this, layout);
    SamplesToHostOrder();
}

void CSonicPoint::SamplesToHostOrder()
{
    if constexpr (std::endian::native != std::endian::little) {
        auto* bytes = reinterpret_cast<const BYTE*>(m_arrSamples.GetData());
        WORD* samples = m_arrSamples.GetData();
        for (INT_PTR i = 0; i < m_arrSamples.GetSize(); ++i)
            samples[i] = static_cast<WORD>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
}

void CSonicPoint::Read(CArchive& archive, const CSonicLayout& layout)
{
    StreamFields in(archive);
    Fields(in, layout);
    recordfields::RequireRows(archive, *this, layout);

    int count = m_nSampleCount < 0 ? 0 : m_nSampleCount;
    m_arrSamples.SetSizeForOverwrite(count);
    // The waveform in one block: little-endian 16-bit samples, read straight into
    // the array (so not zeroed first); a block cut by the end of the file is the
    // end-of-file error of any other number.
    BYTE* out = reinterpret_cast<BYTE*>(m_arrSamples.GetData());
    const UINT want = static_cast<UINT>(2 * count);
    const UINT got = count > 0 ? archive.Read(out, want) : 0;
    if (got != want) {
        // The point keeps what was there and zeros, never unset memory.
        std::memset(out + got, 0, want - got);
        AfxThrowArchiveException(CArchiveException::endOfFile);
    }
    SamplesToHostOrder();
}

void CSonicPoint::Write(CArchive& ar, const CSonicLayout& layout, int nSamples) const
{
    StreamOut out(ar);
    const_cast<CSonicPoint&>(*this).Fields(out, layout);

    // The samples the point holds go out as they lie in memory (little-endian);
    // a shorter waveform is padded with blank samples.
    const int own = static_cast<int>(m_arrSamples.GetSize() < nSamples ? m_arrSamples.GetSize() : nSamples);
    int done = 0;
    if constexpr (std::endian::native == std::endian::little) {
        if (own > 0) ar.Write(m_arrSamples.GetData(), static_cast<UINT>(2 * own));
        done = own;
    }
    BYTE bytes[2 * 4096];
    while (done < nSamples) {
        int chunk = nSamples - done < 4096 ? nSamples - done : 4096;
        for (int i = 0; i < chunk; ++i) {
            WORD sample = done + i < own ? m_arrSamples[done + i] : kBlankSample;
            bytes[2 * i] = static_cast<BYTE>(sample);
            bytes[2 * i + 1] = static_cast<BYTE>(sample >> 8);
        }
        ar.Write(bytes, static_cast<UINT>(2 * chunk));
        done += chunk;
    }
}

void CSonicPoint::Reset(int nSampleLength)
{
    if (nSampleLength < 0) nSampleLength = 0;
    if (nSampleLength > 4096) nSampleLength = 4096;
    std::memset(m_szName, 0, sizeof m_szName);
    std::strcpy(m_szName, "000-00");
    m_fSoundTime = m_fArrivalTime = m_fAmplitude = m_fFrequency = 0.0f;
    m_fDistance = m_fDistance2 = 0.0f;
    m_nValid = 0;
    std::memset(m_szNote, 0, sizeof m_szNote);
    m_bManualPick = 0;
    m_nGain = 1;
    m_nOnset = 0;
    m_nPeak = 0;
    m_nPickIndex = m_nPickAmplitude = 0;
    m_nBaseline = m_nDelay = 0;
    m_arrSamples.SetSize(nSampleLength);
    for (int i = 0; i < nSampleLength; ++i)
        m_arrSamples[i] = kBlankSample;
    m_nSampleCount = static_cast<SHORT>(nSampleLength);
}

void CSonicPoint::ClearSamples()
{
    m_arrSamples.RemoveAll();
    m_arrSamples.FreeExtra();
    m_nSampleCount = 0;
}

void CSonicPoint::SetName(int nArea, int nPoint)
{
    FormatName(m_szName, nArea, nPoint);
}

void CSonicPoint::FormatName(char (&field)[8], int nGroup, int nPoint)
{
    char text[32];
    std::snprintf(text, sizeof text, "%03d-%02d", nGroup, nPoint);
    std::memset(field, 0, sizeof field);
    // A group number of five digits or more does not fit; the field keeps what
    // fits and stays terminated.
    std::size_t length = std::strlen(text);
    if (length > sizeof field - 1) length = sizeof field - 1;
    std::memcpy(field, text, length);
}
