// Opening files by CE path in a folder of 1000 entries (case-insensitive lookup
// through the folder cache, share locks, the handle table) against opening the
// host paths directly. Each benchmark makes 10 000 opens.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/support/Ratios.h"
#include "platform/base/DeviceImage.h"
#include "platform/files/CePath.h"
#include "platform/files/FileApi.h"

namespace fs = std::filesystem;

namespace
{

// Builds a temporary device image holding 1000 files, then times three ways of reaching them:
// CreateFile on a CE path, ResolveCePath alone, and a plain open() of the host path. TheImage
// creates the image once, on first use, and all three benchmarks share it, so making the files is
// never timed. The static is destroyed at program exit, which removes the folder. main runs the
// benchmarks alternately and reports two ratios against the plain open, each with the bound given
// as its fourth value.
constexpr int kEntries = 1000;
constexpr int kOpens = 10000;

struct Image {
    std::string root;
    // The CE names differ in case from the stored names, so each lookup has to match
    // case-insensitively. For i = 7 the host file is "Site0007.qsw" and its CE path is "\flash
    // disk\r8data\SITE0007.QSW".
    std::vector<std::u16string> cePaths; // written in another case than stored
    std::vector<std::string> hostPaths;
    Image()
    {
        std::string pattern = (fs::temp_directory_path() / "r8bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root = pattern;
        fs::create_directories(root + "/Flash Disk/R8Data");
        fs::create_directories(root + "/.platform");
        for (int i = 0; i < kEntries; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "Site%04d.qsw", i);
            hostPaths.push_back(root + "/Flash Disk/R8Data/" + name);
            std::ofstream(hostPaths.back()) << "x";
            std::snprintf(name, sizeof name, "SITE%04d.QSW", i);
            std::u16string ce = u"\\flash disk\\r8data\\";
            // Widening one char at a time is enough because the generated names are pure ASCII.
            for (const char* p = name; *p; ++p)
                ce += static_cast<char16_t>(*p);
            cePaths.push_back(ce);
        }
        // The root is set only after every file exists, so CE paths resolve under this image with
        // its entries already in place.
        platform::SetDeviceRoot(root);
    }
    ~Image() { fs::remove_all(root); }
};

Image& TheImage()
{
    // The function-local static builds the image on the first call only, and every benchmark gets
    // the same one.
    static Image image;
    return image;
}

void BM_CreateFileByCePath(benchmark::State& state)
{
    Image& image = TheImage();
    std::size_t i = 0;
    for (auto _ : state) {
        // i++ % kEntries cycles through all 1000 names, so the 10 000 opens touch each file 10
        // times.
        HANDLE h = CreateFile(image.cePaths[i++ % kEntries].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) state.SkipWithError("open failed");
        CloseHandle(h);
    }
}
BENCHMARK(BM_CreateFileByCePath)->Iterations(kOpens)->Unit(benchmark::kMicrosecond);

void BM_ResolveCePath(benchmark::State& state)
{
    Image& image = TheImage();
    std::size_t i = 0;
    // One CeLocation is reused across iterations, so only the resolution itself is timed.
    platform::files::CeLocation loc;
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::files::ResolveCePath(image.cePaths[i++ % kEntries], loc));
}
BENCHMARK(BM_ResolveCePath)->Iterations(kOpens)->Unit(benchmark::kMicrosecond);

void BM_DirectOpen(benchmark::State& state)
{
    Image& image = TheImage();
    std::size_t i = 0;
    for (auto _ : state) {
        int fd = ::open(image.hostPaths[i++ % kEntries].c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) state.SkipWithError("open failed");
        ::close(fd);
    }
}
BENCHMARK(BM_DirectOpen)->Iterations(kOpens)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The names carry the "/iterations:10000" suffix because Iterations() adds it to the
    // registered benchmark name.
    return bench::RunAlternatingWithRatios(
        argc, argv,
        {{"open by CE path / plain open", "BM_CreateFileByCePath/iterations:10000", "BM_DirectOpen/iterations:10000",
          3.0},
         {"resolution alone / plain open", "BM_ResolveCePath/iterations:10000", "BM_DirectOpen/iterations:10000", 0}});
}
