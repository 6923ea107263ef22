// Saving and loading a full strength component (160 points of 4096 samples)
// through the document, record by record into the 8 MiB archive, against
// writing and reading the same bytes in one block through the same file layer.
// A file made anew is replaced whole and made durable (fsync) at its close, on
// both sides; that sync can take longer than everything else and hide a slower
// writer, so the save is also measured written over the file in place (no sync
// on either side), the serialising set against the plain write alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bench/support/Ratios.h"
#include "platform/base/DeviceImage.h"
#include "platform/files/Archive.h"
#include "platform/files/File.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/TestPara.h"

namespace fs = std::filesystem;

namespace
{

constexpr const char16_t* kPath = u"\\Flash Disk\\R8Data\\R8Strength\\SITE\\GJ-1.QSW";
constexpr int kPointsPerArea = 16;
constexpr int kAreas = 10;
constexpr int kSamples = 4096;

struct Image {
    std::string root;
    Image()
    {
        std::string pattern = (fs::temp_directory_path() / "r8bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root = pattern;
        fs::create_directories(root + "/Flash Disk/R8Data/R8Strength/SITE");
        fs::create_directories(root + "/.platform");
        platform::SetDeviceRoot(root);
    }
    ~Image() { fs::remove_all(root); }
};

void Measure(CProjectDoc& doc)
{
    CTestPara para;
    para.m_nPointsPerArea = kPointsPerArea;
    para.m_nSampleLength = kSamples;
    doc.NewDocument(para);
    CSonicComponent& component = doc.m_SonicFile.m_arrComponents[0];
    component.m_arrPoints.SetSize(kAreas * kPointsPerArea);
    for (int n = 0; n < kAreas * kPointsPerArea; ++n) {
        CSonicPoint& point = component.m_arrPoints[n];
        point.Reset(kSamples);
        point.SetName(n / kPointsPerArea + 1, n % kPointsPerArea + 1);
        for (int i = 0; i < kSamples; ++i)
            point.m_arrSamples[i] = static_cast<WORD>((n * 7 + i) & 0xFFF);
    }
    component.m_nPointCount = kAreas * kPointsPerArea;
    for (int a = 0; a < kAreas; ++a)
        doc.m_StrengthData.m_Component.m_arrAreas.Add(CTestArea());
    doc.m_StrengthData.m_Component.m_nAreaCount = kAreas;
}

void SaveDoc(CProjectDoc& doc)
{
    CFile file(kPath, CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store, 0x800000);
    doc.Save(ar);
    ar.Close();
    file.Close();
}

// Over the existing file, cut to what was written: no replacement, no sync.
void SaveDocInPlace(CProjectDoc& doc)
{
    CFile file(kPath, CFile::modeWrite);
    CArchive ar(&file, CArchive::store, 0x800000);
    doc.Save(ar);
    ar.Close();
    file.SetLength(file.GetPosition());
    file.Close();
}

std::string FileBytes()
{
    CFile file(kPath, CFile::modeRead | CFile::shareDenyWrite);
    std::string bytes(static_cast<std::size_t>(file.GetLength()), '\0');
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

void BM_SaveDocument(benchmark::State& state)
{
    Image image;
    CProjectDoc doc;
    Measure(doc);
    for (auto _ : state)
        SaveDoc(doc);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(FileBytes().size()));
}
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond);

// The component's bytes written in one block: into a file made anew (which ends
// with the sync that makes it the file) or over the file in place.
void WriteRawBytes(benchmark::State& state, bool inPlace)
{
    Image image;
    CProjectDoc doc;
    Measure(doc);
    SaveDoc(doc);
    std::string bytes = FileBytes();
    for (auto _ : state) {
        CFile file(kPath, inPlace ? CFile::modeWrite : CFile::modeCreate | CFile::modeWrite);
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        if (inPlace) file.SetLength(file.GetPosition());
        file.Close();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}

void BM_WriteRawBytes(benchmark::State& state)
{
    WriteRawBytes(state, false);
}
BENCHMARK(BM_WriteRawBytes)->Unit(benchmark::kMillisecond);

void BM_SaveDocumentInPlace(benchmark::State& state)
{
    Image image;
    CProjectDoc doc;
    Measure(doc);
    SaveDoc(doc);
    for (auto _ : state)
        SaveDocInPlace(doc);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(FileBytes().size()));
}
BENCHMARK(BM_SaveDocumentInPlace)->Unit(benchmark::kMillisecond);

void BM_WriteRawBytesInPlace(benchmark::State& state)
{
    WriteRawBytes(state, true);
}
BENCHMARK(BM_WriteRawBytesInPlace)->Unit(benchmark::kMillisecond);

void BM_LoadDocument(benchmark::State& state)
{
    Image image;
    CProjectDoc doc;
    Measure(doc);
    SaveDoc(doc);
    std::size_t size = FileBytes().size();
    CTestPara para;
    for (auto _ : state) {
        CFile file(kPath, CFile::modeRead | CFile::shareDenyWrite);
        CArchive ar(&file, CArchive::load, 0x800000);
        CReadState readState;
        doc.NewDocument(para);
        if (!doc.Load(ar, readState)) state.SkipWithError("file refused");
        ar.Close();
        file.Close();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_LoadDocument)->Unit(benchmark::kMillisecond);

void BM_ReadRawBytes(benchmark::State& state)
{
    Image image;
    CProjectDoc doc;
    Measure(doc);
    SaveDoc(doc);
    std::size_t size = FileBytes().size();
    std::string bytes(size, '\0');
    for (auto _ : state) {
        CFile file(kPath, CFile::modeRead | CFile::shareDenyWrite);
        benchmark::DoNotOptimize(file.Read(bytes.data(), static_cast<UINT>(size)));
        file.Close();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_ReadRawBytes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunAlternatingWithRatios(
        argc, argv,
        {
            {"load / raw read of the same bytes", "BM_LoadDocument", "BM_ReadRawBytes", 1.5},
            {"save / raw write of the same bytes", "BM_SaveDocument", "BM_WriteRawBytes", 1.5},
            {"save / raw write, in place without the sync", "BM_SaveDocumentInPlace", "BM_WriteRawBytesInPlace", 1.5},
        });
}
