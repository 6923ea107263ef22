// Writes the seeds of the parameter block fuzz targets: each block's defaults
// with every two of its numbers at every pair of their rows' edges and just
// beyond (tests/support/BlockRowTables.h), once within the rows only and once
// with every edge. A fault that shows only for two values together (one rule
// with one surface) is met by the first run of the target, not only where its
// search happens to reach both. Deterministic: the same files each build.
//
//   make_param_seeds <corpus folder>   writes <folder>/<target>/edges-NNNN
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crack/data/CrackPara.h"
#include "flaw/data/FlawPara.h"
#include "strength/data/TestPara.h"
#include "tests/support/BlockRowTables.h"

namespace
{

namespace fs = std::filesystem;

template <class Para>
bool WriteSeeds(const fs::path& corpus, const char* target, const std::vector<r8test::BlockRow>& rows)
{
    const Para defaults;
    BYTE image[Para::kImageSize];
    defaults.WriteImage(image);
    const fs::path folder = corpus / target;
    fs::create_directories(folder);
    // The edges of an earlier build go: a table that changed leaves none behind.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("edges-", 0) == 0) fs::remove(entry.path());
    int n = 0;
    for (const bool withinRows : {true, false}) {
        for (const std::vector<BYTE>& seed : r8test::PairwiseImages(image, sizeof image, rows, withinRows)) {
            char name[32];
            std::snprintf(name, sizeof name, "edges-%04d", ++n);
            std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
            if (!out) {
                std::fprintf(stderr, "make_param_seeds: %s was not written\n", (folder / name).c_str());
                return false;
            }
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_param_seeds <corpus folder>\n");
        return 2;
    }
    const fs::path corpus = argv[1];
    return WriteSeeds<CTestPara>(corpus, "param_image", r8test::StrengthBlockRows()) &&
                   WriteSeeds<CFlawPara>(corpus, "flaw_params", r8test::FlawBlockRows()) &&
                   WriteSeeds<CCrackPara>(corpus, "crack_param_image", r8test::CrackBlockRows())
               ? 0
               : 1;
}
