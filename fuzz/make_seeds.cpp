// Writes the seeds of the data-file fuzz targets that hold whole points: .QSW,
// .QFW and .QCW files as the programs leave them after measuring, saved by the
// documents' own writers. Each component is started as its program starts one
// (every point slot of the settings named in advance, the blank ones counted
// only when taken), its points carry a waveform with a burst at their onset and
// the values the acquisition derives from it, and the results are computed
// before the save, as the programs do. Deterministic: the same bytes each run.
//
//   make_fuzz_seeds <corpus folder>            writes them (fuzz/corpus of the source tree)
//   make_fuzz_seeds --check <corpus folder>    fails unless each seed, as written here
//                                              and as committed, opens whole
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "crack/data/CrackCalc.h"
#include "crack/data/CrackDoc.h"
#include "crack/data/CrackPara.h"
#include "flaw/data/FlawCalc.h"
#include "flaw/data/FlawDoc.h"
#include "flaw/data/FlawPara.h"
#include "framework/DataNames.h"
#include "fuzz/MemoryFile.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/RebCurve.h"
#include "strength/data/StrengthCalc.h"
#include "strength/data/TestPara.h"

namespace
{

namespace fs = std::filesystem;

// A measured point as the acquisition fills it: the waveform of `samples`
// samples with its first arrival `soundTime` + `zeroTime` into the record, and
// the values read from it.
void Measure(CSonicPoint& p, int samples, float interval, float zeroTime, float soundTime, float distance, int seed)
{
    const float arrival = soundTime + zeroTime;
    const int onset = static_cast<int>(arrival / interval);
    p.m_arrSamples.SetSize(samples);
    std::uint32_t noise = 12345u + static_cast<std::uint32_t>(seed) * 7919u;
    int peak = 0;
    for (int i = 0; i < samples; ++i) {
        noise = noise * 1103515245u + 12345u;
        double v = static_cast<int>((noise >> 16) % 9) - 4;
        if (i >= onset) {
            const double t = (i - onset) * static_cast<double>(interval);
            v += 1500.0 * std::exp(-t / 40.0) * std::sin(2.0 * 3.14159265358979 * t / 20.0);
        }
        const int s = static_cast<int>(std::lround(2048.0 + v));
        p.m_arrSamples[i] = static_cast<WORD>(s < 0 ? 0 : s > 4095 ? 4095 : s);
        if (std::abs(s - 2048) > std::abs(peak)) peak = s - 2048;
    }
    p.m_nSampleCount = static_cast<SHORT>(samples);
    p.m_fArrivalTime = arrival;
    p.m_fSoundTime = soundTime;
    p.m_fAmplitude = 20.0f * std::log10(static_cast<float>(std::abs(peak)) + 1.0f) + 20.0f;
    p.m_fFrequency = 0.0f;
    p.m_fDistance = distance;
    p.m_nValid = 1;
    p.m_nGain = 60;
    p.m_nOnset = static_cast<WORD>(onset);
    p.m_nPeak = static_cast<SHORT>(peak);
    p.m_nBaseline = 2048;
    p.m_nDelay = 0;
}

struct Seed {
    std::string target;
    std::string name;
    std::string bytes;
    int points; // what the loaded document counts
};

std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        std::exit(1);
    }
}

// The points the seed's document counts once loaded; -1 when it does not load.
int LoadedPoints(const Seed& seed)
{
    if (seed.target == "qfw_reader" || seed.target == "flaw_after_load") {
        CFlawDoc doc;
        static const CFlawPara para;
        if (!r8fuzz::LoadDocument(seed.bytes, doc, [](CFlawDoc& d) { d.NewDocument(para); })) return -1;
        return doc.CurrentSonic() ? doc.CurrentSonic()->m_nPointCount : -1;
    }
    if (seed.target == "qcw_reader" || seed.target == "crack_after_load") {
        CCrackDoc doc;
        static const CCrackPara para;
        if (!r8fuzz::LoadDocument(seed.bytes, doc, [](CCrackDoc& d) { d.NewDocument(para, 0); })) return -1;
        int points = 0;
        for (int r = 0; r < doc.m_resultSet.m_header.m_nCount; ++r)
            points += doc.m_resultSet.m_arrRecords[r].m_nPointCount;
        return points;
    }
    CProjectDoc doc;
    static const CTestPara para;
    if (!r8fuzz::LoadDocument(seed.bytes, doc, [](CProjectDoc& d) { d.NewDocument(para); })) return -1;
    return doc.m_SonicFile.m_arrComponents[0].m_nPointCount;
}

// A strength component: `areas` test areas of `perArea` slots, `measured` points
// taken, `samples` samples each; rebound readings and carbonation typed for the
// measured areas; strengths by the national formula.
std::string StrengthFile(int areas, int perArea, int measured, int samples)
{
    CTestPara para;
    para.m_nAreaCount = static_cast<WORD>(areas);
    para.m_nPointsPerArea = static_cast<WORD>(perArea);
    para.m_nSampleLength = static_cast<WORD>(samples);
    CopyToGbkField(para.m_szProject, sizeof para.m_szProject, u"BRIDGE");
    CopyToGbkField(para.m_szComponent, sizeof para.m_szComponent, u"GJ-1");
    CProjectDoc doc;
    doc.NewDocument(para);
    CSonicComponent& c = doc.m_SonicFile.m_arrComponents[doc.m_nCurComponent];
    CStrengthComponent& s = doc.m_StrengthData.m_Component;
    const int slots = areas * perArea;
    c.m_arrPoints.SetSize(slots);
    s.m_arrAreas.SetSize(slots);
    for (int k = 1; k <= slots; ++k) {
        c.m_arrPoints[k - 1].Reset(c.m_nBufferLength);
        c.m_arrPoints[k - 1].SetName((k - 1) / perArea + 1, (k - 1) % perArea + 1);
        s.m_arrAreas[k - 1].m_fCarbonation = 0.0f;
        s.m_arrAreas[k - 1].m_fRm = para.m_fDefaultRm;
    }
    for (int k = 1; k <= measured; ++k) {
        CSonicPoint& p = c.m_arrPoints[k - 1];
        Measure(p, c.m_nBufferLength, para.m_fInterval, para.m_fZeroTime, 45.0f + static_cast<float>(k % 5) * 1.5f,
                para.m_fDistance, k);
        const int a = (k - 1) / perArea;
        CTestArea& area = s.m_arrAreas[a];
        area.m_nAreaNo = static_cast<WORD>(a + 1);
        const int slot = (k - 1) % perArea;
        if (slot < area.GetSlotCount()) {
            area.m_pSoundTimes[slot] = p.m_fSoundTime;
            area.m_pArrivalTimes[slot] = p.m_fArrivalTime;
            area.m_pValid[slot] = 1;
        }
        area.m_fDistance = para.m_fDistance;
        area.m_fDistance2 = para.m_fDistance2;
        area.m_nState = 1;
        for (int r = 0; r < CTestArea::kReboundCount; ++r)
            area.m_nRebound[r] = static_cast<SHORT>(32 + (r * 7 + a) % 9);
        area.m_fCarbonation = 0.5f * static_cast<float>(a % 4);
    }
    c.m_nPointCount = static_cast<SHORT>(measured);
    s.m_nAreaCount = static_cast<SHORT>((measured - 1) / perArea + 1);
    CRebCurve national;
    national.m_bFormula = 1;
    national.m_fA = 0.034488f;
    national.m_fB = 1.94f;
    national.m_fC = -0.0173f;
    CStrengthCalc calc;
    calc.m_pCurveRecord = &doc.m_StrengthData.m_CurveRecord;
    calc.m_pRebCurve = &national;
    calc.CalcComponentStrength(doc.m_SonicFile, doc.m_StrengthData);
    return r8fuzz::SaveDocument(doc);
}

// A flaw component of `lines` lines of `perLine` points, `measured` taken.
std::string FlawFile(int lines, int perLine, int measured, int samples)
{
    CFlawPara para;
    para.m_nLines = static_cast<WORD>(lines);
    para.m_nPointsPerLine = static_cast<WORD>(perLine);
    para.m_nSampleLength = static_cast<WORD>(samples);
    CFlawDoc doc;
    doc.NewDocument(para);
    doc.GrowPointLists(lines * perLine, perLine);
    CSonicComponent& c = *doc.CurrentSonic();
    CFlawComponent& f = *doc.CurrentFlaw();
    for (int n = 1; n <= measured; ++n) {
        CSonicPoint& p = c.m_arrPoints[n - 1];
        // A flaw shows as a longer time and a weaker signal at two points.
        const bool flaw = n == 5 || n == 6;
        Measure(p, c.m_nBufferLength, para.m_fInterval, para.m_fZeroTime, flaw ? 62.0f : 48.0f + (n % 3),
                para.m_fDistance, n);
        if (flaw) p.m_fAmplitude -= 12.0f;
        CFlawPoint& q = f.m_arrPoints[n - 1];
        q.m_fSoundTime = p.m_fSoundTime;
        q.m_fArrivalTime = p.m_fArrivalTime;
        q.m_fAmplitude = p.m_fAmplitude;
        q.m_fFrequency = 35.0f + static_cast<float>(n % 4);
        q.m_nValid = 1;
        q.m_fDistance = para.m_fDistance;
        p.m_fFrequency = q.m_fFrequency;
    }
    c.m_nPointCount = static_cast<SHORT>(measured);
    f.m_nPointCount = static_cast<SHORT>(measured);
    CFlawCalc().AnalyzeComponentSet(doc.m_ResultSet);
    return r8fuzz::SaveDocument(doc);
}

// A crack component: the NonCross record and `cracks` cracks, `points` points
// each at the block's start and step, depths computed.
std::string CrackFile(int cracks, int points, int samples)
{
    CCrackPara para;
    para.m_nSampleLength = static_cast<WORD>(samples);
    para.m_nPointCount = static_cast<WORD>(points);
    CCrackDoc doc;
    doc.NewDocument(para, 0);
    for (int r = 0; r <= cracks; ++r) {
        if (r > 0) {
            doc.m_nCurrentCrack = r;
            doc.GrowRecords(r + 1);
            CopyToGbkField(doc.CurrentRecord().m_szCrackName, sizeof doc.CurrentRecord().m_szCrackName,
                           CString(u"C") + CString(static_cast<char16_t>(u'0' + r)));
            para.ApplyToDocument(&doc);
        }
        CSonicComponent& c = doc.CurrentSampling();
        CCrackRecord& record = doc.CurrentRecord();
        constexpr int kSlots = 15;
        c.m_arrPoints.SetSize(kSlots);
        for (int i = 0; i < kSlots; ++i) {
            c.m_arrPoints[i].Reset(c.m_nBufferLength);
            c.m_arrPoints[i].SetName(r + 1, i + 1);
        }
        record.m_arrPoints.SetSize(kSlots);
        record.m_nOrdinary = r == 0 ? 0 : 1;
        for (int n = 1; n <= points; ++n) {
            const float spacing = para.m_fStart + para.m_fStep * static_cast<float>(n - 1);
            // Sound concrete at 4 mm/µs; a crack of 60 + 20r mm depth lengthens the path.
            const float depth = r == 0 ? 0.0f : 60.0f + 20.0f * static_cast<float>(r);
            const float path = 2.0f * std::sqrt(spacing * spacing / 4.0f + depth * depth);
            CSonicPoint& p = c.m_arrPoints[n - 1];
            Measure(p, c.m_nBufferLength, para.m_fInterval, para.m_fZeroTime, path / 4.0f, spacing, 31 * r + n);
            CCrackPoint& q = record.m_arrPoints[n - 1];
            std::memcpy(q.m_szName, p.m_szName, sizeof q.m_szName);
            q.m_fTime = p.m_fSoundTime;
            q.m_fRawTime = p.m_fArrivalTime;
            q.m_fDistance = spacing;
            q.m_nValid = 1;
            q.m_nPhaseReversal = r > 0 && n == 2 ? 1 : 0;
            q.m_nMarker = MARK_RETAIN;
            c.m_nPointCount = static_cast<SHORT>(n);
            record.m_nPointCount = static_cast<SHORT>(n);
            if (n == 1) doc.CommitCurrentRecord();
        }
    }
    CCrackCalc().RecomputeCrackDepths(doc.m_resultSet);
    return r8fuzz::SaveDocument(doc);
}

} // namespace

int main(int argc, char** argv)
{
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: make_fuzz_seeds [--check] <corpus folder>\n");
        return 2;
    }
    const fs::path corpus = argv[check ? 2 : 1];
    std::vector<Seed> seeds;
    // Ten areas of three slots, half of them measured, 512 samples: the
    // shipped settings' layout with a short record.
    const std::string halfMeasured = StrengthFile(10, 3, 15, 512);
    // Three whole areas of four points, 1024 samples.
    const std::string wholeAreas = StrengthFile(3, 4, 12, 1024);
    // Near the targets' 64 KiB input limit, so that mutations reach it: points
    // of the longest record, and many points of the shortest.
    const std::string longRecords = StrengthFile(2, 4, 7, 4096);
    const std::string manyPoints = StrengthFile(17, 3, 51, 512);
    for (const char* target : {"qsw_reader", "qsw_recalc", "strength_after_load"}) {
        seeds.push_back({target, "half-measured", halfMeasured, 15});
        seeds.push_back({target, "whole-areas", wholeAreas, 12});
        seeds.push_back({target, "long-records", longRecords, 7});
        seeds.push_back({target, "many-points", manyPoints, 51});
    }
    const std::string threeLines = FlawFile(3, 4, 10, 512);
    const std::string wholeLines = FlawFile(2, 3, 6, 1024);
    const std::string longLines = FlawFile(2, 4, 7, 4096);
    const std::string manyLines = FlawFile(6, 8, 48, 512);
    for (const char* target : {"qfw_reader", "flaw_after_load"}) {
        seeds.push_back({target, "three-lines", threeLines, 10});
        seeds.push_back({target, "whole-lines-1024", wholeLines, 6});
        seeds.push_back({target, "long-records", longLines, 7});
        seeds.push_back({target, "many-points", manyLines, 48});
    }
    const std::string twoCracks = CrackFile(2, 4, 512);
    const std::string longCracks = CrackFile(2, 2, 4096);
    const std::string manyCracks = CrackFile(3, 12, 512);
    for (const char* target : {"qcw_reader", "crack_after_load"}) {
        seeds.push_back({target, "two-cracks", twoCracks, 12});
        seeds.push_back({target, "long-records", longCracks, 6});
        seeds.push_back({target, "many-points", manyCracks, 48});
    }
    int failed = 0;
    for (const Seed& seed : seeds) {
        const fs::path file = corpus / seed.target / seed.name;
        const int points = LoadedPoints(seed);
        if (points != seed.points) {
            std::fprintf(stderr, "%s: loads with %d points, not %d\n", file.c_str(), points, seed.points);
            ++failed;
        }
        if (!check) {
            WriteFile(file, seed.bytes);
            continue;
        }
        // A committed seed still opens whole (the results stored in it may be
        // those of an earlier analysis: that does not matter to a seed).
        Seed committed = seed;
        committed.bytes = ReadFile(file);
        const int held = LoadedPoints(committed);
        if (held != seed.points) {
            std::fprintf(stderr, "%s: loads with %d points, not %d (make_fuzz_seeds %s)\n", file.c_str(), held,
                         seed.points, corpus.c_str());
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
