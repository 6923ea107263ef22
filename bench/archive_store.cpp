// Saving a strength data file (130 522 bytes, written value by value) through
// CFile + CArchive with the 8 MiB buffer and the layer's atomic replace, against
// writing the same bytes with stdio into a temporary and renaming it: once
// without and once with the fsyncs the atomic replace makes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/base/DeviceImage.h"
#include "platform/files/Archive.h"
#include "platform/files/File.h"

namespace fs = std::filesystem;

namespace
{

constexpr std::size_t kFileSize = 130522;

struct Image {
    std::string root;
    Image()
    {
        std::string pattern = (fs::temp_directory_path() / "r8bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root = pattern;
        fs::create_directories(root + "/Flash Disk/R8Data");
        fs::create_directories(root + "/.platform");
        platform::SetDeviceRoot(root);
    }
    ~Image() { fs::remove_all(root); }
};

// The record as the program stores it: floats, then a closing word.
void Store(CArchive& ar)
{
    float v = 0.0f;
    for (std::size_t n = 0; n + 2 < kFileSize; n += 4)
        ar << (v += 0.25f);
    ar << static_cast<WORD>(0xABCD);
}

void BM_ArchiveAtomicReplace(benchmark::State& state)
{
    Image image;
    for (auto _ : state) {
        CFile file(u"\\Flash Disk\\R8Data\\strength.dat", CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store, 0x800000);
        Store(ar);
        ar.Close();
        file.Close();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_ArchiveAtomicReplace)->Unit(benchmark::kMicrosecond);

void FwriteRename(benchmark::State& state, bool sync)
{
    Image image;
    const std::string target = image.root + "/Flash Disk/R8Data/strength.dat";
    const std::string temp = target + ".tmp";
    for (auto _ : state) {
        FILE* f = std::fopen(temp.c_str(), "wb");
        float v = 0.0f;
        for (std::size_t n = 0; n + 2 < kFileSize; n += 4) {
            v += 0.25f;
            std::fwrite(&v, 4, 1, f);
        }
        unsigned short tail = 0xABCD;
        std::fwrite(&tail, 2, 1, f);
        std::fflush(f);
        if (sync) fsync(fileno(f));
        std::fclose(f);
        std::rename(temp.c_str(), target.c_str());
        if (sync) {
            FILE* dir = std::fopen((image.root + "/Flash Disk/R8Data").c_str(), "r");
            fsync(fileno(dir));
            std::fclose(dir);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void BM_FwriteRename(benchmark::State& state)
{
    FwriteRename(state, false);
}
BENCHMARK(BM_FwriteRename)->Unit(benchmark::kMicrosecond);

void BM_FwriteFsyncRename(benchmark::State& state)
{
    FwriteRename(state, true);
}
BENCHMARK(BM_FwriteFsyncRename)->Unit(benchmark::kMicrosecond);

} // namespace
