// The shared data-file records: header, sampling component and point, file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "platform/text/Codepage.h"
#include "records/SonicFile.h"
#include "tests/strength/data/RecordBytes.h"

using namespace r8test;

namespace
{

// Converts wide text to GBK bytes through the platform codepage, so the header's Chinese date
// fields can be compared byte for byte with what the writer stored.
std::string Gbk(const char16_t* text)
{
    return platform::text::WideToGbk(text);
}

// Gives every field its own non-default value, so a field written at the wrong offset or not read
// back shows up. Sample i holds first + i: MakePoint(3, 2000) gives 2000, 2001, 2002. The sample
// count word equals the array size.
CSonicPoint MakePoint(int samples, WORD first)
{
    CSonicPoint point;
    // Area 2, point 3 is named "002-03", the name the naming tests and the offset test expect.
    point.SetName(2, 3);
    point.m_fSoundTime = 41.5f;
    point.m_fArrivalTime = 51.5f;
    point.m_fAmplitude = 77.25f;
    point.m_fDistance = 150.0f;
    point.m_fDistance2 = 333.0f;
    point.m_nValid = 1;
    point.m_bManualPick = 1;
    point.m_nGain = 88;
    point.m_nOnset = 321;
    point.m_nPeak = -1234;
    point.m_nPickIndex = 400;
    point.m_nPickAmplitude = 99;
    point.m_nBaseline = -32;
    point.m_nDelay = 16;
    // The array is sized first and the count word set last, so both agree for the point writer and
    // reader.
    point.m_arrSamples.SetSize(samples);
    for (int i = 0; i < samples; ++i)
        point.m_arrSamples[i] = static_cast<WORD>(first + i);
    point.m_nSampleCount = static_cast<SHORT>(samples);
    return point;
}

// Builds a component of `points` points whose sample arrays, sample length and buffer length all
// equal `samples`. Point i's samples start at 100 * i: in MakeComponent(2, 8), point 1 holds
// 100..107, so its sample 3 is 103.
CSonicComponent MakeComponent(int points, int samples)
{
    CSonicComponent component;
    std::strcpy(component.m_szName, "GJ-9");
    component.m_nPointsPerArea = 3;
    component.m_fDistance = 250.0f;
    component.m_nSampleLength = static_cast<SHORT>(samples);
    component.m_nBufferLength = static_cast<SHORT>(samples);
    component.m_fDistance2 = 460.0f;
    component.m_nSpare66 = 7;
    component.m_arrPoints.SetSize(points);
    for (int i = 0; i < points; ++i)
        component.m_arrPoints[i] = MakePoint(samples, static_cast<WORD>(100 * i));
    // The point count word matches the array, so the writer emits every point.
    component.m_nPointCount = static_cast<SHORT>(points);
    return component;
}

// Compares only the fields MakePoint sets and the reader must keep. A sample mismatch stops at the
// first bad index and reports it.
void ExpectSamePoint(const CSonicPoint& a, const CSonicPoint& b)
{
    EXPECT_STREQ(a.m_szName, b.m_szName);
    EXPECT_EQ(a.m_fSoundTime, b.m_fSoundTime);
    EXPECT_EQ(a.m_fArrivalTime, b.m_fArrivalTime);
    EXPECT_EQ(a.m_fAmplitude, b.m_fAmplitude);
    EXPECT_EQ(a.m_fDistance, b.m_fDistance);
    EXPECT_EQ(a.m_nValid, b.m_nValid);
    EXPECT_EQ(a.m_nPeak, b.m_nPeak);
    EXPECT_EQ(a.m_nBaseline, b.m_nBaseline);
    EXPECT_EQ(a.m_nDelay, b.m_nDelay);
    ASSERT_EQ(a.m_arrSamples.GetSize(), b.m_arrSamples.GetSize());
    for (INT_PTR i = 0; i < a.m_arrSamples.GetSize(); ++i)
        ASSERT_EQ(a.m_arrSamples[i], b.m_arrSamples[i]) << i;
}

// The cause of the archive error a load of `bytes` raises, -1 when none.
int LoadCause(const TempImage& image, const std::string& bytes, const std::function<void(CArchive&)>& load)
{
    // Archive errors arrive as heap-allocated CArchiveException pointers. The cause is read before
    // Delete frees the object. Any other exception type passes through.
    try {
        LoadBytes(image, bytes, load);
    } catch (CArchiveException* e) {
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

// A component file as its reader may meet it when the file shrinks after its
// size was checked: the length is the one checked, the reads find what is left.
class ShrunkFile : public CFile
{
public:
    // m_length is the length the reader is told; m_bytes may hold fewer bytes, as in a file cut
    // after its size was taken. The file name is set so an error's m_strFileName can be checked
    // against it.
    ShrunkFile(std::string bytes, ULONGLONG length) : m_bytes(std::move(bytes)), m_length(length)
    {
        m_strFileName = u"\\Flash Disk\\R8Data\\GJ-1.QSW";
    }
    UINT Read(void* buffer, UINT count) override
    {
        // After a seek past the held bytes, `left` is 0 rather than wrapping, so Read returns 0
        // and copies nothing.
        const std::size_t left = m_pos < m_bytes.size() ? m_bytes.size() - m_pos : 0;
        const UINT n = static_cast<UINT>(count < left ? count : left);
        std::memcpy(buffer, m_bytes.data() + m_pos, n);
        m_pos += n;
        return n;
    }
    ULONGLONG Seek(LONGLONG offset, UINT from) override
    {
        // A seek from the end counts from m_length, not from the held bytes, so end-relative
        // positions land where the full file would end.
        const LONGLONG base = from == begin     ? 0
                              : from == current ? static_cast<LONGLONG>(m_pos)
                                                : static_cast<LONGLONG>(m_length);
        // The position is not clamped; any Read from beyond the held bytes gets 0 bytes.
        m_pos = static_cast<std::size_t>(base + offset);
        return m_pos;
    }
    ULONGLONG GetLength() const override { return m_length; }
    ULONGLONG GetPosition() const override { return m_pos; }

private:
    std::string m_bytes;
    ULONGLONG m_length;
    std::size_t m_pos = 0;
};

struct ReadOutcome {
    int cause = -1; // of the archive error, -1 when none
    CString file;   // the file the error names
};

// Runs `read` and records the cause and file name of an archive error. With no error, the cause
// stays -1 and the name empty.
ReadOutcome Outcome(const std::function<void()>& read)
{
    ReadOutcome outcome;
    try {
        read();
    } catch (CArchiveException* e) {
        outcome.cause = e->m_cause;
        outcome.file = e->m_strFileName;
        e->Delete();
    }
    return outcome;
}

// The points of `bytes` (a component of `points` points of `samples` samples)
// read into `component` one record after another, the way every point was
// read before all of them were read at once: what the component's own reader
// must give, also for a damaged or cut file.
ReadOutcome ReadPointByPoint(CSonicComponent& component, const std::string& bytes, ULONGLONG length, int points,
                             int samples)
{
    // The reference reader. It reads the component's fixed record raw and drops it, then sizes the
    // point array and reads each point with the point reader. A failed ASSERT_EQ returns only from
    // the lambda, so the outcome keeps cause -1.
    ShrunkFile file(bytes, length);
    CArchive ar(&file, CArchive::load, 0x800000);
    return Outcome([&] {
        BYTE fixed[CSonicComponent::kRecordSize];
        ASSERT_EQ(ar.Read(fixed, sizeof fixed), sizeof fixed);
        // SetSize keeps the points already held. Each point's sample count is set before Read
        // because the point reader sizes its samples from that word.
        component.m_arrPoints.SetSize(points);
        for (int i = 0; i < points; ++i) {
            component.m_arrPoints[i].m_nSampleCount = static_cast<SHORT>(samples);
            component.m_arrPoints[i].Read(ar, g_StrengthLayout);
        }
    });
}

// The component's own reader over the same short file, so its result can be held against
// ReadPointByPoint.
ReadOutcome ReadComponent(CSonicComponent& component, const std::string& bytes, ULONGLONG length)
{
    ShrunkFile file(bytes, length);
    CArchive ar(&file, CArchive::load, 0x800000);
    return Outcome([&] { component.Read(ar, g_StrengthLayout); });
}

// Texts are compared over their full width, including bytes past the NUL. Floats are compared as
// bits, so NaN equals NaN and -0 differs from 0.
void ExpectSamePoints(const CSonicComponent& a, const CSonicComponent& b)
{
    ASSERT_EQ(a.m_arrPoints.GetSize(), b.m_arrPoints.GetSize());
    for (INT_PTR n = 0; n < a.m_arrPoints.GetSize(); ++n) {
        SCOPED_TRACE(testing::Message() << "point " << n);
        const CSonicPoint& p = a.m_arrPoints[n];
        const CSonicPoint& q = b.m_arrPoints[n];
        EXPECT_EQ(std::memcmp(p.m_szName, q.m_szName, sizeof p.m_szName), 0);
        EXPECT_EQ(std::memcmp(p.m_szNote, q.m_szNote, sizeof p.m_szNote), 0);
        const float pf[] = {p.m_fSoundTime, p.m_fArrivalTime, p.m_fAmplitude,
                            p.m_fFrequency, p.m_fDistance,    p.m_fDistance2};
        const float qf[] = {q.m_fSoundTime, q.m_fArrivalTime, q.m_fAmplitude,
                            q.m_fFrequency, q.m_fDistance,    q.m_fDistance2};
        EXPECT_EQ(std::memcmp(pf, qf, sizeof pf), 0); // bit for bit: a NaN read in stays one
        const int pw[] = {p.m_nValid,         p.m_bManualPick, p.m_nGain,  p.m_nOnset,       p.m_nPeak, p.m_nPickIndex,
                          p.m_nPickAmplitude, p.m_nBaseline,   p.m_nDelay, p.m_nSampleCount, p.m_nSpare};
        const int qw[] = {q.m_nValid,         q.m_bManualPick, q.m_nGain,  q.m_nOnset,       q.m_nPeak, q.m_nPickIndex,
                          q.m_nPickAmplitude, q.m_nBaseline,   q.m_nDelay, q.m_nSampleCount, q.m_nSpare};
        for (std::size_t i = 0; i < std::size(pw); ++i)
            EXPECT_EQ(pw[i], qw[i]) << "word " << i;
        ASSERT_EQ(p.m_arrSamples.GetSize(), q.m_arrSamples.GetSize());
        for (INT_PTR i = 0; i < p.m_arrSamples.GetSize(); ++i)
            ASSERT_EQ(p.m_arrSamples[i], q.m_arrSamples[i]) << i;
    }
}

// A component that already holds points: more samples than the file's, fewer,
// none; a fourth point comes new.
CSonicComponent HeldComponent()
{
    // The three held points cover an array longer than the file's 300 samples, a shorter one, and
    // an empty one whose count word says 12. A file of four points also adds a point the array
    // lacks.
    CSonicComponent held;
    held.m_arrPoints.SetSize(3);
    held.m_arrPoints[0] = MakePoint(500, 7000);
    held.m_arrPoints[1] = MakePoint(100, 8000);
    held.m_arrPoints[2].SetName(9, 9);
    held.m_arrPoints[2].m_nSampleCount = 12;
    return held;
}

} // namespace

// The default header is 1096 bytes: magic, type 1 and count 0 lead. Spare text 7 sits at 124 + 100
// * 7 = 824, both dates hold the default date, and the last 24 bytes are zero.
TEST(SonicHeader, DefaultHeaderWritesItsFieldsAtTheirOffsets)
{
    TempImage image;
    CSonicHeader header;
    header.m_nMarker = 7;
    std::strcpy(header.m_szSpareTexts[7], "maker");
    // The marker is set to 7 only to show the writer ignores it and stores 1.
    std::string b = StoreBytes(image, [&](CArchive& ar) { header.Write(ar, g_StrengthLayout); });

    ASSERT_EQ(b.size(), 1096u);
    EXPECT_EQ(Text(b, 0, 20), "RAZADARIDOZE2.01");
    EXPECT_EQ(U16(b, 20), 1u);
    EXPECT_EQ(U16(b, 22), 0u);
    EXPECT_EQ(Text(b, 824, 100), "maker");
    EXPECT_EQ(Text(b, 944, 16), Gbk(u"2011年11月11日"));
    EXPECT_EQ(Text(b, 960, 16), Gbk(u"2011年11月11日"));
    EXPECT_EQ(U16(b, 1070), 1u) << "the marker is always written as 1";
    EXPECT_TRUE(AllZero(b, 1072, 24));
}

// The writer replaces m_szMagic with one chosen by layout and file type. Under the strength
// layout, type 3 takes the same magic as the flaw layout; the crack layout keeps its own for both
// types.
TEST(SonicHeader, WrittenMagicFollowsTheLayoutAndFileType)
{
    struct Case {
        const CSonicLayout* layout;
        WORD type;
        const char* magic;
    } cases[] = {
        {&g_StrengthLayout, 1, "RAZADARIDOZE2.01"}, {&g_StrengthLayout, 3, "QVXFLAWV2.00"},
        {&g_StrengthLayout, 2, "RAZADARIDOZE2.01"}, {&g_FlawLayout, 3, "QVXFLAWV2.00"},
        {&g_CrackLayout, 2, "QVXSONICV2.10"},       {&g_CrackLayout, 3, "QVXSONICV2.10"},
    };
    TempImage image;
    for (const Case& c : cases) {
        CSonicHeader header(*c.layout);
        std::strcpy(header.m_szMagic, "SOMETHINGELSE");
        header.m_nFileType = c.type;
        std::string b = StoreBytes(image, [&](CArchive& ar) { header.Write(ar, *c.layout); });
        EXPECT_EQ(Text(b, 0, 20), c.magic) << "type " << c.type;
        // Bytes after the chosen magic must be zero within the 20-byte field, so no tail of the
        // longer "SOMETHINGELSE" survives.
        EXPECT_TRUE(AllZero(b, std::string(c.magic).size(), 20 - std::string(c.magic).size()));
    }
}

// WriteRaw writes straight to a CFile with no archive. It leaves out the three words at 1066, so
// the raw size is 1092 for the strength and flaw layouts and 1090 for crack.
TEST(SonicHeader, RawHeaderLeavesOutTheThreeWordsAndReadsBackWhole)
{
    // Strength (and flaw) files end the raw header with 26 reserved bytes, the
    // crack program's with 24.
    const struct {
        const CSonicLayout* layout;
        std::size_t size;
    } cases[] = {{&g_StrengthLayout, 1092}, {&g_FlawLayout, 1092}, {&g_CrackLayout, 1090}};
    for (const auto& c : cases) {
        TempImage image;
        CSonicHeader header(*c.layout);
        std::strcpy(header.m_szMagic, "ANYMAGIC");
        // Values whose two bytes differ, so swapped bytes would show.
        header.m_nFileType = 0x0203;
        header.m_nComponentCount = 0x0405;
        std::strcpy(header.m_szProjectName, "project");
        for (int i = 0; i < CSonicHeader::kSpareTexts; ++i)
            header.m_szSpareTexts[i][0] = static_cast<char>('a' + i);
        std::strcpy(header.m_szSpareText20, "s20");
        std::strcpy(header.m_szDate, "2026-12-15");
        std::strcpy(header.m_szDate2, "2026-12-16");
        std::strcpy(header.m_szSpareText50, "s50");
        std::strcpy(header.m_szSpareText20b, "s20b");
        // Filled to its full width with no NUL, so the copy must go by width: the file holds 20
        // 'z' at 1046.
        std::memset(header.m_szSpareText20c, 'z', sizeof header.m_szSpareText20c); // full, no NUL
        header.m_nBackupFlag = 9;
        header.m_nAmplitudeMode = 9;
        header.m_nMarker = 9;
        {
            CFile file(kRecordPath, CFile::modeCreate | CFile::modeWrite);
            header.WriteRaw(file, *c.layout);
            // The trailing bytes show ReadRaw stops at the raw size and does not read on.
            file.Write("tail", 4);
            file.Close();
        }
        const std::string b = ReadHostFile(image.Host(kRecordHost));
        ASSERT_EQ(b.size(), c.size + 4);
        EXPECT_EQ(CSonicHeader::RawSize(*c.layout), static_cast<int>(c.size));
        EXPECT_EQ(Text(b, 0, 20), "ANYMAGIC");
        EXPECT_EQ(U16(b, 20), 0x0203u);
        EXPECT_EQ(U16(b, 22), 0x0405u);
        EXPECT_EQ(Text(b, 24, 100), "project");
        for (int i = 0; i < CSonicHeader::kSpareTexts; ++i)
            EXPECT_EQ(Text(b, 124 + 100 * i, 100), std::string(1, static_cast<char>('a' + i)));
        EXPECT_EQ(Text(b, 924, 20), "s20");
        EXPECT_EQ(Text(b, 944, 16), "2026-12-15");
        EXPECT_EQ(Text(b, 960, 16), "2026-12-16");
        EXPECT_EQ(Text(b, 976, 50), "s50");
        EXPECT_EQ(Text(b, 1026, 20), "s20b");
        EXPECT_EQ(b.substr(1046, 20), std::string(20, 'z'));
        EXPECT_TRUE(AllZero(b, 1066, c.size - 1066)) << "no words, then the reserved block";
        EXPECT_EQ(b.substr(c.size), "tail");

        CSonicHeader back(*c.layout);
        CFile file(kRecordPath, CFile::modeRead);
        // ReadRaw reports success as a bool. The three words keep the defaults of `back`: backup
        // flag 0, marker 1.
        ASSERT_TRUE(back.ReadRaw(file, *c.layout));
        EXPECT_EQ(file.GetPosition(), c.size) << "the raw header is read straight, nothing more";
        EXPECT_EQ(std::memcmp(back.m_szMagic, header.m_szMagic, sizeof back.m_szMagic), 0);
        EXPECT_EQ(back.m_nFileType, 0x0203);
        EXPECT_EQ(back.m_nComponentCount, 0x0405);
        // Every text from the project name to the last spare text lies in one run.
        EXPECT_EQ(std::memcmp(back.m_szProjectName, header.m_szProjectName, 1042), 0);
        EXPECT_EQ(back.m_nBackupFlag, 0) << "the three words are not in the raw header";
        EXPECT_EQ(back.m_nMarker, 1);
        file.Close();
    }
}

// At each cut (0 bytes, 30, one short of the whole), ReadRaw returns false and changes nothing.
// The project name stays "before" and the type keeps its default 1, so the length must be known
// sufficient before any field is copied.
TEST(SonicHeader, RawHeaderCutShortLeavesTheHeaderAsItWas)
{
    TempImage image;
    CSonicHeader header;
    std::strcpy(header.m_szProjectName, "written");
    {
        CFile file(kRecordPath, CFile::modeCreate | CFile::modeWrite);
        header.WriteRaw(file, g_StrengthLayout);
        file.Close();
    }
    const std::string whole = ReadHostFile(image.Host(kRecordHost));
    for (std::size_t cut : {std::size_t{0}, std::size_t{30}, whole.size() - 1}) {
        WriteHostFile(image.Host(kRecordHost), whole.substr(0, cut));
        CSonicHeader back;
        std::strcpy(back.m_szProjectName, "before");
        CFile file(kRecordPath, CFile::modeRead);
        EXPECT_FALSE(back.ReadRaw(file, g_StrengthLayout)) << cut;
        EXPECT_STREQ(back.m_szProjectName, "before") << cut;
        EXPECT_EQ(back.m_nFileType, 1) << cut;
    }
}

// A magic the layout accepts sets m_nLoadError to 0; a refused one sets 5. m_nMaxAreaPoints
// becomes 5 for one magic and 16 for the others, and is set even when the magic is refused.
TEST(SonicHeader, ReaderJudgesTheMagicAndSetsTheReadState)
{
    struct Case {
        const CSonicLayout* layout;
        const char* magic;
        int loadError;
        int slots;
    } cases[] = {
        {&g_StrengthLayout, "RAZADARIDOZE2.01", 0, 16}, {&g_StrengthLayout, "QVXSTRENGTHV2.00", 0, 5},
        {&g_StrengthLayout, "RAZADARxyz", 0, 16},       {&g_StrengthLayout, "QVXSTREnothing", 0, 16},
        {&g_StrengthLayout, "QVXFLAWV2.00", 5, 16},     {&g_StrengthLayout, "QVXSONICV2.10", 5, 16},
        {&g_StrengthLayout, "RAZADA", 5, 16},           {&g_FlawLayout, "QVXFLAWV2.00", 0, 16},
        {&g_FlawLayout, "RAZADARIDOZE2.01", 5, 16},     {&g_CrackLayout, "QVXSONICV2.00", 0, 16},
        {&g_CrackLayout, "QVXSTRENGTHV2.00", 5, 5},
    };
    TempImage image;
    CSonicHeader source;
    source.m_nComponentCount = 1;
    source.m_nAmplitudeMode = 1;
    std::string written = StoreBytes(image, [&](CArchive& ar) { source.Write(ar, g_StrengthLayout); });
    for (const Case& c : cases) {
        std::string b = written;
        // The written magic field is zeroed over its 20 bytes before the case's text goes in, so
        // nothing of it remains.
        std::memset(b.data(), 0, 20);
        std::memcpy(b.data(), c.magic, std::strlen(c.magic));
        CSonicHeader header;
        // 9 marks "not read": an accepted header replaces it with the source's 1.
        header.m_nComponentCount = 9;
        // Each field starts at a value other than the expected one (load error 5 or 0, slots 3),
        // so the test sees the reader write both.
        CReadState state{c.loadError ? 0 : 5, 3};
        LoadBytes(image, b, [&](CArchive& ar) { header.Read(ar, *c.layout, state); });
        EXPECT_EQ(state.m_nLoadError, c.loadError) << c.magic;
        EXPECT_EQ(state.m_nMaxAreaPoints, c.slots) << c.magic;
        // A refused header reads nothing behind the magic.
        EXPECT_EQ(header.m_nComponentCount, c.loadError ? 9 : 1) << c.magic;
    }
}

// A point is 104 fixed bytes plus 2 per sample, with sample i at 104 + 2 * i. The second distance
// at 38 appears only in the strength layout.
TEST(SonicPoint, WritesItsFieldsAtTheirOffsetsAndTheSecondDistanceOnlyInTheStrengthLayout)
{
    TempImage image;
    CSonicPoint point = MakePoint(3, 2000);
    std::string b = StoreBytes(image, [&](CArchive& ar) { point.Write(ar, g_StrengthLayout, 3); });
    ASSERT_EQ(b.size(), 104u + 2 * 3);
    EXPECT_EQ(Text(b, 0, 8), "002-03");
    EXPECT_EQ(F32(b, 8), 41.5f);
    EXPECT_EQ(F32(b, 12), 51.5f);
    EXPECT_EQ(F32(b, 16), 77.25f);
    EXPECT_EQ(F32(b, 24), 150.0f);
    EXPECT_EQ(S16(b, 28), 1);
    EXPECT_EQ(F32(b, 38), 333.0f);
    EXPECT_TRUE(AllZero(b, 42, 36));
    EXPECT_EQ(U16(b, 78), 1u);
    EXPECT_EQ(U16(b, 80), 88u);
    EXPECT_EQ(U16(b, 82), 321u);
    EXPECT_EQ(S16(b, 84), -1234);
    EXPECT_EQ(U16(b, 86), 400u);
    EXPECT_EQ(U16(b, 88), 99u);
    EXPECT_EQ(S16(b, 90), -32);
    EXPECT_EQ(S16(b, 92), 16);
    EXPECT_TRUE(AllZero(b, 94, 10));
    EXPECT_EQ(U16(b, 104), 2000u);
    EXPECT_EQ(U16(b, 108), 2002u);

    // In the flaw layout, bytes 38..77 are zero and every other byte matches the strength record.
    std::string flaw = StoreBytes(image, [&](CArchive& ar) { point.Write(ar, g_FlawLayout, 3); });
    ASSERT_EQ(flaw.size(), b.size());
    EXPECT_TRUE(AllZero(flaw, 38, 40));
    EXPECT_EQ(flaw.substr(0, 38), b.substr(0, 38));
    EXPECT_EQ(flaw.substr(78), b.substr(78));
}

// The count passed to Write decides the sample bytes. Missing samples are written as 2047 and
// extra ones dropped: {3, 5} writes 10, 11, 12, 2047, 2047.
TEST(SonicPoint, WriterPadsWithBlankSamplesOrCutsToTheGivenCount)
{
    struct Case {
        int own;
        int written;
    } cases[] = {{3, 5}, {5, 3}, {0, 4}, {4, 4}};
    TempImage image;
    for (const Case& c : cases) {
        CSonicPoint point = MakePoint(c.own, 10);
        std::string b = StoreBytes(image, [&](CArchive& ar) { point.Write(ar, g_StrengthLayout, c.written); });
        ASSERT_EQ(b.size(), 104u + 2u * c.written);
        for (int i = 0; i < c.written; ++i)
            EXPECT_EQ(U16(b, 104 + 2 * i), i < c.own ? 10u + i : 2047u) << c.own << "->" << c.written << " @" << i;
    }
}

// The file keeps samples 0..999 whole plus the low byte of sample 1000. Sample i holds 1 + i, so
// sample 999 reads 1000 and sample 1000 reads 1001 & 0xFF. The array is still sized to 3000, and
// the unread tail must be zero.
TEST(SonicPoint, SamplesCutByTheEndOfTheFileAreAnEndOfFileErrorAndLeaveNoUnsetSamples)
{
    TempImage image;
    CSonicPoint point = MakePoint(3000, 1);
    std::string b = StoreBytes(image, [&](CArchive& ar) { point.Write(ar, g_StrengthLayout, 3000); });
    b.resize(104 + 2 * 1000 + 1); // half of sample 1000 is there
    CSonicPoint back;
    back.m_nSampleCount = 3000;
    EXPECT_EQ(LoadCause(image, b, [&](CArchive& ar) { back.Read(ar, g_StrengthLayout); }),
              CArchiveException::endOfFile);
    ASSERT_EQ(back.m_arrSamples.GetSize(), 3000);
    EXPECT_EQ(back.m_arrSamples[999], 1000);
    EXPECT_EQ(back.m_arrSamples[1000], 1001 & 0xFF);
    for (int i = 1001; i < 3000; ++i)
        ASSERT_EQ(back.m_arrSamples[i], 0) << i;
}

// Reset restores the default name, validity, distance and gain. It fills `samples` entries with
// 2047 and sets the count word to match; ClearSamples empties both.
TEST(SonicPoint, ResetGivesBlankSamplesOfTheSampleLength)
{
    CSonicPoint point = MakePoint(3, 10);
    point.Reset(1024);
    EXPECT_STREQ(point.m_szName, "000-00");
    EXPECT_EQ(point.m_nValid, 0);
    EXPECT_EQ(point.m_fDistance, 0.0f);
    EXPECT_EQ(point.m_nGain, 1);
    ASSERT_EQ(point.m_arrSamples.GetSize(), 1024);
    EXPECT_EQ(point.m_nSampleCount, 1024);
    EXPECT_EQ(point.m_arrSamples[0], 2047);
    EXPECT_EQ(point.m_arrSamples[1023], 2047);
    point.ClearSamples();
    EXPECT_EQ(point.m_arrSamples.GetSize(), 0);
    EXPECT_EQ(point.m_nSampleCount, 0);
}

// A name is at most 7 characters plus NUL. "10000-01" would need 8, so it is cut to "10000-0", and
// "123456-99" to "123456-".
TEST(SonicPoint, NamesStayWithinTheirEightBytes)
{
    struct Case {
        int area, point;
        const char* name;
    } cases[] = {
        {1, 1, "001-01"}, {12, 3, "012-03"}, {999, 16, "999-16"}, {10000, 1, "10000-0"}, {123456, 99, "123456-"}};
    for (const Case& c : cases) {
        CSonicPoint point;
        point.SetName(c.area, c.point);
        EXPECT_STREQ(point.m_szName, c.name);
    }
}

// With no points, only the 102-byte fixed record is written. Fields MakeComponent leaves alone (34
// to 60) hold the component's defaults. m_nSpare40 checks a 32-bit little-endian word at 40.
TEST(SonicComponent, EmptyComponentIs102BytesWithItsFieldsAtTheirOffsets)
{
    TempImage image;
    CSonicComponent component = MakeComponent(0, 512);
    component.m_nSpare40 = 0xA1B2C3D4;
    std::string b = StoreBytes(image, [&](CArchive& ar) { component.Write(ar, g_StrengthLayout); });
    ASSERT_EQ(b.size(), 102u);
    EXPECT_EQ(Text(b, 2, 20), "GJ-9");
    EXPECT_EQ(S16(b, 22), 0);
    EXPECT_EQ(S16(b, 24), 3);
    EXPECT_EQ(F32(b, 26), 250.0f);
    EXPECT_EQ(S16(b, 30), 512);
    EXPECT_EQ(S16(b, 32), 512);
    EXPECT_EQ(F32(b, 34), 0.32f);
    EXPECT_EQ(U16(b, 38), 500u);
    EXPECT_EQ(U32(b, 40), 0xA1B2C3D4u);
    EXPECT_EQ(U16(b, 54), 256u);
    EXPECT_EQ(U16(b, 58), 100u);
    EXPECT_EQ(U16(b, 60), 55u);
    EXPECT_EQ(F32(b, 62), 460.0f);
    EXPECT_EQ(U16(b, 66), 7u);
    EXPECT_TRUE(AllZero(b, 68, 34));

    // The crack layout writes zeros from 62 to the end, so the second distance and the word at 66
    // are strength-only.
    std::string crack = StoreBytes(image, [&](CArchive& ar) { component.Write(ar, g_CrackLayout); });
    ASSERT_EQ(crack.size(), 102u);
    EXPECT_TRUE(AllZero(crack, 62, 40));
}

// Expected size: 102 + 4 * (104 + 2 * 700) = 6118 bytes.
TEST(SonicComponent, RoundTripKeepsEveryPointAndSample)
{
    TempImage image;
    CSonicComponent component = MakeComponent(4, 700);
    std::string b = StoreBytes(image, [&](CArchive& ar) { component.Write(ar, g_StrengthLayout); });
    ASSERT_EQ(b.size(), 102u + 4u * (104 + 2 * 700));
    CSonicComponent back;
    LoadBytes(image, b, [&](CArchive& ar) { back.Read(ar, g_StrengthLayout); });
    ASSERT_EQ(back.m_nPointCount, 4);
    ASSERT_EQ(back.m_arrPoints.GetSize(), 4);
    EXPECT_STREQ(back.m_szName, "GJ-9");
    EXPECT_EQ(back.m_fDistance2, 460.0f);
    for (int i = 0; i < 4; ++i)
        ExpectSamePoint(back.m_arrPoints[i], component.m_arrPoints[i]);
    EXPECT_EQ(back.m_arrPoints[3].m_fDistance2, 333.0f);
}

// The two length words are read as what they stand for and written back as the
// file holds them while nothing changed them.
TEST(SonicComponent, ReaderTakesBufferLengthZeroAs512AndCapsTheSampleLength)
{
    // A buffer length of 0 reads as 512. The sample length reads as no more than the buffer
    // length, and each point gets the buffer length in samples: {4096, 0} reads 512, 512, and
    // {3000, 2048} reads 2048, 2048.
    struct Case {
        int sampleLength, bufferLength;
        int readSample, readBuffer;
    } cases[] = {{512, 0, 512, 512},  {512, 300, 300, 300},     {1024, 2048, 1024, 2048},
                 {4096, 0, 512, 512}, {3000, 2048, 2048, 2048}, {32767, 1024, 1024, 1024}};
    TempImage image;
    for (const Case& c : cases) {
        // Each point gets as many samples as the reader will take per point, 512 when the buffer
        // word is 0, so the bytes line up.
        CSonicComponent component = MakeComponent(2, c.bufferLength == 0 ? 512 : c.bufferLength);
        component.m_nSampleLength = static_cast<SHORT>(c.sampleLength);
        component.m_nBufferLength = static_cast<SHORT>(c.bufferLength);
        std::string b = StoreBytes(image, [&](CArchive& ar) { component.Write(ar, g_StrengthLayout); });
        EXPECT_EQ(S16(b, 32), c.bufferLength);
        CSonicComponent back;
        LoadBytes(image, b, [&](CArchive& ar) { back.Read(ar, g_StrengthLayout); });
        EXPECT_EQ(back.m_nSampleLength, c.readSample);
        EXPECT_EQ(back.m_nBufferLength, c.readBuffer);
        EXPECT_EQ(back.m_arrPoints[1].m_arrSamples.GetSize(), c.readBuffer);
        EXPECT_EQ(back.m_arrPoints[1].m_nSampleCount, c.readBuffer);
        // Writing back unchanged values must reproduce the original words, 0 and 4096 included,
        // not the values read.
        const std::string again = StoreBytes(image, [&](CArchive& ar) { back.Write(ar, g_StrengthLayout); });
        EXPECT_TRUE(again == b) << "written back as read: sample length " << S16(again, 30) << ", buffer "
                                << S16(again, 32);

        // Another sample length given: both words take it.
        const SHORT other = c.readSample == 2048 ? 1024 : 2048;
        // `other` always differs from the value read (1024 when 2048 was read, 2048 otherwise), so
        // the writer must use the new value for both words.
        back.m_nSampleLength = back.m_nBufferLength = other;
        const std::string given = StoreBytes(image, [&](CArchive& ar) { back.Write(ar, g_StrengthLayout); });
        EXPECT_EQ(S16(given, 30), other);
        EXPECT_EQ(S16(given, 32), other);
    }
}

// Every point is written with the buffer length of 600. Point 0's ten samples end at 10 (1 + 9)
// and are padded with 2047; point 2's 900 are cut so sample 599 holds 600.
TEST(SonicComponent, WriterGivesEveryPointTheBufferLengthSoTheFileReadsBack)
{
    TempImage image;
    CSonicComponent component = MakeComponent(3, 600);
    component.m_arrPoints[0] = MakePoint(10, 1);  // fewer samples than the buffer
    component.m_arrPoints[2] = MakePoint(900, 1); // more
    std::string b = StoreBytes(image, [&](CArchive& ar) { component.Write(ar, g_StrengthLayout); });
    ASSERT_EQ(b.size(), 102u + 3u * (104 + 2 * 600));
    CSonicComponent back;
    LoadBytes(image, b, [&](CArchive& ar) { back.Read(ar, g_StrengthLayout); });
    ASSERT_EQ(back.m_arrPoints.GetSize(), 3);
    EXPECT_EQ(back.m_arrPoints[0].m_arrSamples[9], 10);
    EXPECT_EQ(back.m_arrPoints[0].m_arrSamples[10], 2047);
    EXPECT_EQ(back.m_arrPoints[2].m_arrSamples[599], 600);
    EXPECT_EQ(back.m_arrPoints[2].m_arrSamples.GetSize(), 600);
}

// The component's single write must match the marker word and fixed record, then each point
// written alone at 600 samples, then the trailing word. Padded, cut and empty sample arrays, a
// note and a negative distance are all covered, in both layouts.
TEST(SonicComponent, PointsWrittenInOneGoHoldTheBytesOfEachPointWrittenInTurn)
{
    TempImage image;
    CSonicComponent component = MakeComponent(5, 600);
    component.m_arrPoints[1] = MakePoint(10, 7);  // padded
    component.m_arrPoints[3] = MakePoint(900, 9); // cut
    component.m_arrPoints[4] = MakePoint(0, 0);   // no samples at all
    std::strcpy(component.m_arrPoints[2].m_szNote, "note");
    component.m_arrPoints[2].m_fDistance2 = -1.5f;
    for (const CSonicLayout* layout : {&g_StrengthLayout, &g_CrackLayout}) {
        // A value ahead of the component and one behind it, as a document writes
        // them around it.
        const std::string whole = StoreBytes(image, [&](CArchive& ar) {
            ar << WORD{0xBEEF};
            component.Write(ar, *layout);
            ar << WORD{0xCAFE};
        });
        // The value ahead and the component's own fields, then each point as the
        // point writer writes it alone, then the value behind.
        std::string expected = whole.substr(0, 2 + 102);
        for (int i = 0; i < 5; ++i)
            expected += StoreBytes(image, [&](CArchive& ar) { component.m_arrPoints[i].Write(ar, *layout, 600); });
        expected += "\xFE\xCA";
        EXPECT_EQ(whole.substr(0, 2), "\xEF\xBE");
        ASSERT_EQ(whole.size(), expected.size());
        EXPECT_TRUE(whole == expected);
        // The point count word sits at 22 in the record, 2 bytes past the leading marker.
        EXPECT_EQ(S16(whole, 2 + 22), 5);
    }
}

// Each case patches the point count (22) and buffer length (32) in a copy holding `pointsPresent`
// whole points. The reader must raise badIndex while the point array still holds the one default
// point, so the count and length are checked against their ranges and the bytes left before
// anything is sized.
TEST(SonicComponent, DamagedCountsAreRefusedBeforeAnythingIsAllocated)
{
    struct Case {
        const char* what;
        int pointCount;
        int bufferLength;
        int pointsPresent;
    } cases[] = {
        {"negative point count", -1, 512, 0},    {"negative buffer length", 1, -5, 1},
        {"buffer length past 4096", 1, 5000, 1}, {"more points than bytes", 3, 512, 2},
        {"huge point count", 32767, 4096, 0},
    };
    TempImage image;
    CSonicComponent good = MakeComponent(2, 512);
    std::string written = StoreBytes(image, [&](CArchive& ar) { good.Write(ar, g_StrengthLayout); });
    for (const Case& c : cases) {
        std::string b = written.substr(0, 102 + c.pointsPresent * (104 + 2 * 512));
        // A negative count becomes its 16-bit two's complement: -1 is 0xFFFF.
        PutU16(b, 22, static_cast<unsigned>(c.pointCount));
        PutU16(b, 32, static_cast<unsigned>(c.bufferLength));
        CSonicComponent back;
        EXPECT_EQ(LoadCause(image, b, [&](CArchive& ar) { back.Read(ar, g_StrengthLayout); }),
                  CArchiveException::badIndex)
            << c.what;
        EXPECT_EQ(back.m_arrPoints.GetSize(), 1) << c.what << ": nothing allocated";
    }
}

// The reader is told the full length but finds the bytes cut at many places. Its error cause,
// error file name and points must match the point-by-point reference. Only the uncut file reads
// without error.
TEST(SonicComponent, PointsCutByAFileThatShrankReadAsRecordByRecord)
{
    constexpr int kPoints = 4, kSamples = 300;
    constexpr std::size_t kPoint = 104 + 2 * kSamples;
    TempImage image;
    CSonicComponent written = MakeComponent(kPoints, kSamples);
    const std::string bytes = StoreBytes(image, [&](CArchive& ar) { written.Write(ar, g_StrengthLayout); });
    ASSERT_EQ(bytes.size(), 102 + kPoints * kPoint);
    // Where the file ends, from the start of point 1 unless said otherwise: in
    // its name, note, reserved bytes, words, at the end of its fixed part, in
    // its samples, at its end; in point 0; one byte short of the whole.
    const std::size_t p1 = 102 + kPoint;
    const std::size_t cuts[] = {p1,       p1 + 5,        p1 + 30,          p1 + 40,        p1 + 80,
                                p1 + 103, p1 + 104,      p1 + 105,         p1 + 104 + 300, p1 + kPoint - 1,
                                102 + 50, 102 + 104 + 1, bytes.size() - 1, bytes.size()};
    for (std::size_t cut : cuts) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut);
        CSonicComponent expected = HeldComponent();
        CSonicComponent got = HeldComponent();
        // Both start from the same held points, so how existing arrays are kept, resized or added
        // must also match.
        const ReadOutcome want = ReadPointByPoint(expected, bytes.substr(0, cut), bytes.size(), kPoints, kSamples);
        const ReadOutcome have = ReadComponent(got, bytes.substr(0, cut), bytes.size());
        EXPECT_EQ(have.cause, cut == bytes.size() ? -1 : static_cast<int>(CArchiveException::endOfFile));
        EXPECT_EQ(have.cause, want.cause);
        EXPECT_EQ(have.file, want.file);
        ExpectSamePoints(got, expected);
    }
}

// A NaN or infinity in a point's sound time (8), amplitude (16) or second distance (38) makes the
// reader raise badIndex, naming the file. The points must end as the point-by-point reference
// leaves them.
TEST(SonicComponent, ANonFiniteValueInAPointIsDamageAndLeavesThePointsAsRecordByRecord)
{
    constexpr int kPoints = 4, kSamples = 300;
    constexpr std::size_t kPoint = 104 + 2 * kSamples;
    TempImage image;
    CSonicComponent written = MakeComponent(kPoints, kSamples);
    const std::string good = StoreBytes(image, [&](CArchive& ar) { written.Write(ar, g_StrengthLayout); });
    struct Case {
        int point;
        std::size_t offset; // in the point's fixed part
        float value;
    } cases[] = {{0, 8, std::numeric_limits<float>::quiet_NaN()},
                 {1, 16, std::numeric_limits<float>::infinity()},
                 {3, 38, -std::numeric_limits<float>::infinity()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "point " << c.point << " offset " << c.offset);
        std::string bytes = good;
        // Point p's fixed part starts at 102 + p * 704: point 3's offset 38 is byte 2252.
        PutF32(bytes, 102 + c.point * kPoint + c.offset, c.value);
        CSonicComponent expected = HeldComponent();
        CSonicComponent got = HeldComponent();
        const ReadOutcome want = ReadPointByPoint(expected, bytes, bytes.size(), kPoints, kSamples);
        const ReadOutcome have = ReadComponent(got, bytes, bytes.size());
        EXPECT_EQ(have.cause, CArchiveException::badIndex);
        EXPECT_EQ(have.cause, want.cause);
        EXPECT_EQ(have.file, CString(u"\\Flash Disk\\R8Data\\GJ-1.QSW"));
        ExpectSamePoints(got, expected);
    }
}

// A file is opened into a component just reset. The reset keeps its points'
// sample arrays and the read fills those of the file's length in their order
// instead of freeing them and allocating new ones; the points come out as from
// a component that kept nothing (its copy), whether the lengths match, differ
// or the file is damaged.
TEST(SonicComponent, AReadAfterAResetFillsTheArraysTheResetTookFromItsPoints)
{
    constexpr int kPoints = 4;
    TempImage image;
    const CSonicComponent written = MakeComponent(kPoints, 300);
    const std::string bytes = StoreBytes(image, [&](CArchive& ar) { written.Write(ar, g_StrengthLayout); });
    std::string damaged = bytes;
    // NaN in point 2's sound time, at 102 + 2 * 704 + 8 = 1518.
    PutF32(damaged, 102 + 2 * (104 + 2 * 300) + 8, std::numeric_limits<float>::quiet_NaN());
    const char name[] = "GJ-2";
    const CSonicComponent::ResetValues values{name, sizeof name, 3, 0.4f, 500, 10.0f, 300, 0};

    struct Case {
        const char* what;
        int heldPoints, heldSamples;
        const std::string* file;
        bool sameArrays; // the points hold the arrays the reset took
    } cases[] = {
        {"as many points of the file's length", kPoints, 300, &bytes, true},
        {"more points than the file's", kPoints + 3, 300, &bytes, true},
        {"points of another length", kPoints, 299, &bytes, false},
        {"a damaged third point", kPoints, 300, &damaged, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSonicComponent component = MakeComponent(c.heldPoints, c.heldSamples);
        // Each point's sample buffer address is kept before the reset, to check afterwards whether
        // the read put the same buffers back in order.
        std::vector<const WORD*> arrays;
        for (int i = 0; i < c.heldPoints; ++i)
            arrays.push_back(component.m_arrPoints[i].m_arrSamples.GetData());
        // ResetSampling empties the point array, checked next. A copy taken now keeps none of the
        // set-aside arrays and serves as the plain reader's result.
        component.ResetSampling(values);
        ASSERT_EQ(component.m_arrPoints.GetSize(), 0);
        // A copy of the reset component keeps nothing and reads the same.
        CSonicComponent copy = component;
        const ReadOutcome have = ReadComponent(component, *c.file, c.file->size());
        const ReadOutcome want = ReadComponent(copy, *c.file, c.file->size());
        EXPECT_EQ(have.cause, want.cause);
        ExpectSamePoints(component, copy);
        if (c.file == &bytes) ExpectSamePoints(component, written);
        // Only the first kPoints points are checked, and only where the arrays must be reused.
        // With seven held, the file's four points take the first four arrays.
        for (int i = 0; i < kPoints && c.sameArrays; ++i)
            EXPECT_EQ(component.m_arrPoints[i].m_arrSamples.GetData(), arrays[static_cast<std::size_t>(i)]) << i;
    }
}

// Changing a sample and shrinking the copy's array leave the original's two points and sample 103
// (100 * 1 + 3) as they were.
TEST(SonicComponent, CopiesAreDeep)
{
    CSonicComponent component = MakeComponent(2, 8);
    CSonicComponent copy = component;
    copy.m_arrPoints[1].m_arrSamples[3] = 4000;
    copy.m_arrPoints.SetSize(1);
    EXPECT_EQ(component.m_arrPoints.GetSize(), 2);
    EXPECT_EQ(component.m_arrPoints[1].m_arrSamples[3], 103);
}

// With 3 points per area, index i is named area i / 3 + 1, point i % 3 + 1: index 4 is "002-02",
// index 6 is "003-01". In pairs, index 5 is "003-02" at 100 - 50 * (5 / 2) = 0.
TEST(SonicComponent, RenumberingUsesTheNamingRule)
{
    CSonicComponent component = MakeComponent(7, 2);
    component.m_nPointsPerArea = 3;
    component.RenumberPoints();
    EXPECT_STREQ(component.m_arrPoints[0].m_szName, "001-01");
    EXPECT_STREQ(component.m_arrPoints[4].m_szName, "002-02");
    EXPECT_STREQ(component.m_arrPoints[6].m_szName, "003-01");
    component.NumberPointsInPairs(100.0f, 50.0f, 0);
    EXPECT_STREQ(component.m_arrPoints[5].m_szName, "003-02");
    EXPECT_EQ(component.m_arrPoints[5].m_fDistance, 0.0f);
    component.NumberPointsInLine(10.0f, 5.0f);
    EXPECT_STREQ(component.m_arrPoints[6].m_szName, "007-01");
    EXPECT_EQ(component.GetPointSpacing(1), 5.0f);
}

// An array can hold more points than the component counts (a new component holds
// one default point and counts none): naming, distances, spacing and the manual
// picks take the counted points only, and whatever lies beyond them keeps its
// name, distance and pick.
TEST(SonicComponent, NamingSpacingAndPicksTakeOnlyTheCountedPoints)
{
    const struct {
        const char* name;
        int held;  // points in the array
        int count; // the component's point count
    } cases[] = {
        {"new component", 1, 0},
        {"array longer than the count", 6, 3},
        {"count beyond the array", 3, 5},
        {"all counted", 4, 4},
    };
    auto name = [](int group, int point) {
        char text[16];
        std::snprintf(text, sizeof text, "%03d-%02d", group, point);
        return std::string(text);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only min(array size, point count) points are counted; the rest must keep their name,
        // distance and pick.
        const int counted = std::min(c.held, c.count);
        auto make = [&] {
            CSonicComponent component = MakeComponent(c.held, 2);
            component.m_nPointCount = static_cast<SHORT>(c.count);
            component.m_nPointsPerArea = 2;
            // Distances 0, 10, 40, 90, ...: every pair of neighbours lies apart by another step.
            for (int i = 0; i < c.held; ++i)
                component.m_arrPoints[i].m_fDistance = 10.0f * static_cast<float>(i * i);
            return component;
        };
        // Each point beyond the counted ones as MakePoint left it.
        auto expectUntouchedBeyond = [&](const CSonicComponent& component) {
            for (int i = counted; i < c.held; ++i) {
                const CSonicPoint& p = component.m_arrPoints[i];
                EXPECT_STREQ(p.m_szName, "002-03") << i;
                EXPECT_EQ(p.m_fDistance, 10.0f * static_cast<float>(i * i)) << i;
                EXPECT_EQ(p.m_bManualPick, 1) << i;
                EXPECT_EQ(p.m_nOnset, 321) << i;
                EXPECT_EQ(p.m_nPeak, -1234) << i;
            }
        };

        CSonicComponent renumbered = make();
        renumbered.RenumberPoints();
        for (int i = 0; i < counted; ++i)
            EXPECT_EQ(renumbered.m_arrPoints[i].m_szName, name(i / 2 + 1, i % 2 + 1)) << i;
        expectUntouchedBeyond(renumbered);

        CSonicComponent inLine = make();
        inLine.NumberPointsInLine(10.0f, 5.0f);
        for (int i = 0; i < counted; ++i) {
            EXPECT_EQ(inLine.m_arrPoints[i].m_szName, name(i + 1, 1)) << i;
            EXPECT_EQ(inLine.m_arrPoints[i].m_fDistance, 10.0f + 5.0f * static_cast<float>(i)) << i;
        }
        expectUntouchedBeyond(inLine);

        CSonicComponent inPairs = make();
        inPairs.NumberPointsInPairs(100.0f, 50.0f, 0);
        for (int i = 0; i < counted; ++i) {
            EXPECT_EQ(inPairs.m_arrPoints[i].m_szName, name(i / 2 + 1, i % 2 + 1)) << i;
            EXPECT_EQ(inPairs.m_arrPoints[i].m_fDistance, 100.0f - 50.0f * static_cast<float>(i / 2)) << i;
        }
        expectUntouchedBeyond(inPairs);

        const CSonicComponent spaced = make();
        // Index 0 gives the first step, 10. Index 1 gives the last step between counted points, 10
        // * ((n-1)^2 - (n-2)^2) = 10 * (2n - 3): with 3 counted, 40 - 10 = 30. Fewer than two
        // counted gives 0.
        EXPECT_EQ(spaced.GetPointSpacing(0), counted < 2 ? 0.0f : 10.0f);
        EXPECT_EQ(spaced.GetPointSpacing(1), counted < 2 ? 0.0f : 10.0f * static_cast<float>(2 * counted - 3));

        CSonicComponent picked = make();
        // Clearing turns the pick off and sets onset to 400 and peak to 99, the values MakePoint
        // put in m_nPickIndex and m_nPickAmplitude.
        picked.ClearManualPicks();
        for (int i = 0; i < counted; ++i) {
            EXPECT_EQ(picked.m_arrPoints[i].m_bManualPick, 0) << i;
            EXPECT_EQ(picked.m_arrPoints[i].m_nOnset, 400) << i;
            EXPECT_EQ(picked.m_arrPoints[i].m_nPeak, 99) << i;
        }
        expectUntouchedBeyond(picked);
    }
}

// A file whose header counts more components than the array holds (a refused
// file's header, read before its components were): the backup and the manual
// picks take the components held, and nothing beyond them is reached.
TEST(SonicFile, BackupAndManualPicksTakeTheComponentsHeld)
{
    // A new file holds one component, so a header count of 3 backs up only that one. A count of 0
    // leaves the backup empty.
    CSonicFile file;
    file.m_arrComponents[0] = MakeComponent(2, 4);
    file.m_Header.m_nComponentCount = 3;
    file.RebuildBackup();
    ASSERT_EQ(file.m_arrBackup.GetSize(), 1);
    EXPECT_EQ(file.m_arrBackup[0].m_arrPoints.GetSize(), 2);
    file.ClearManualPicks();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(file.m_arrComponents[0].m_arrPoints[i].m_bManualPick, 0) << i;
        EXPECT_EQ(file.m_arrComponents[0].m_arrPoints[i].m_nOnset, 400) << i;
    }
    // The backup is a copy: clearing the picks left its points as they were.
    EXPECT_EQ(file.m_arrBackup[0].m_arrPoints[1].m_bManualPick, 1);

    file.m_Header.m_nComponentCount = 0;
    file.RebuildBackup();
    EXPECT_EQ(file.m_arrBackup.GetSize(), 0);
}

// The least delay and gain over the component's points, each starting from 1000,
// and the gain code at which its loudest amplitude (dB, starting from 0) reads as
// 256 counts: ((R + 20 lg 256 - L) + O) x 255 / 108.5 truncated, with R = 94.5,
// O = 14 in amplitude mode 0 and R = 79.82, O = 24 otherwise.
TEST(SonicComponent, LeastDelayLeastGainAndTheGainForTheLoudestPoint)
{
    struct Point {
        SHORT delay;
        WORD gain;
        float amplitude;
    };
    const struct {
        const char* name;
        std::vector<Point> points; // the array
        int count;                 // the component's point count
        SHORT mode;
        SHORT minDelay;
        WORD minGain;
        SHORT loudestGain;
    } cases[] = {
        // A new component holds one default point (delay 0, gain 1) and counts none.
        {"new component", {{0, 1, 0.0f}}, 0, 0, 1000, 1000, 368},
        {"no points", {}, 0, 1, 1000, 1000, 357},
        {"one point", {{-40, 88, 90.5f}}, 1, 0, -40, 88, 155},
        {"three points", {{300, 120, 40.0f}, {1200, 60, 90.5f}, {250, 1500, 60.0f}}, 3, 1, 250, 60, 144},
        {"all above the start", {{1200, 1001, -5.0f}, {1500, 2000, -1.0f}}, 2, 0, 1000, 1000, 368},
        {"array longer than the count", {{500, 70, 90.5f}, {10, 5, 150.0f}}, 1, 0, 500, 70, 155},
        {"count beyond the array", {{700, 40, 90.5f}}, 3, 0, 700, 40, 155},
        // Louder than the gain range: the code is below 0 (-7.84) and stays so.
        {"too loud", {{0, 26, 160.0f}}, 1, 0, 0, 26, -7},
        {"far too loud", {{0, 26, 1e30f}}, 1, 0, 0, 26, std::numeric_limits<SHORT>::min()},
    };
    // Worked example, "one point" in mode 0: 94.5 + 48.16 - 90.5 + 14 = 66.16, times 255 / 108.5
    // is about 155.5, truncated to 155. With a point count of 0, the loudest amplitude stays 0,
    // giving 368 in mode 0 and 357 in mode 1.
    for (const auto& c : cases) {
        CSonicComponent component;
        component.m_arrPoints.SetSize(static_cast<INT_PTR>(c.points.size()));
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            component.m_arrPoints[static_cast<INT_PTR>(i)].m_nDelay = c.points[i].delay;
            component.m_arrPoints[static_cast<INT_PTR>(i)].m_nGain = c.points[i].gain;
            component.m_arrPoints[static_cast<INT_PTR>(i)].m_fAmplitude = c.points[i].amplitude;
        }
        component.m_nPointCount = static_cast<SHORT>(c.count);
        component.m_nAmplitudeMode = c.mode;
        // "too loud" gives 156.66 - 160 = -3.34, times 2.35 is -7.85, truncated to -7. A value
        // below SHORT's range is held at its minimum.
        EXPECT_EQ(component.GetMinDelay(), c.minDelay) << c.name;
        EXPECT_EQ(component.GetMinGain(), c.minGain) << c.name;
        EXPECT_EQ(component.GetGainForLoudest(), c.loudestGain) << c.name;
    }
}

// The strength layout reads components only when the header counts exactly one; a count of 2 reads
// none yet reports no load error. The crack layout reads every counted component.
TEST(SonicFile, StrengthReadsOnlyAFileOfOneComponentAndTheCrackLayoutReadsThemAll)
{
    struct Case {
        const CSonicLayout* layout;
        WORD count;
        int componentsRead;
    } cases[] = {{&g_StrengthLayout, 1, 1},
                 {&g_StrengthLayout, 0, 0},
                 {&g_StrengthLayout, 2, 0},
                 {&g_CrackLayout, 2, 2},
                 {&g_CrackLayout, 0, 0}};
    TempImage image;
    for (const Case& c : cases) {
        CSonicFile file(*c.layout);
        file.m_Header.m_nComponentCount = c.count;
        file.m_Header.m_nAmplitudeMode = 1;
        // The array keeps at least one element, the size a new file starts with.
        file.m_arrComponents.SetSize(c.count > 0 ? c.count : 1);
        for (int i = 0; i < c.count; ++i)
            file.m_arrComponents[i] = MakeComponent(i + 1, 16);
        std::string b = StoreBytes(image, [&](CArchive& ar) { file.Write(ar); });
        CSonicFile back(*c.layout);
        CReadState state;
        LoadBytes(image, b, [&](CArchive& ar) { back.Read(ar, state); });
        EXPECT_EQ(state.m_nLoadError, 0);
        int read = 0;
        for (INT_PTR i = 0; i < back.m_arrComponents.GetSize(); ++i)
            if (back.m_arrComponents[i].m_nPointCount > 0) ++read;
        EXPECT_EQ(read, c.componentsRead) << "count " << c.count;
        if (c.componentsRead > 0) {
            // The header's amplitude mode, 1 here, is passed on to the component read.
            EXPECT_EQ(back.m_arrComponents[0].m_nAmplitudeMode, 1);
        }
    }
}
