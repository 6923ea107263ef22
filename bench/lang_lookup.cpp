// A language text as the main dialog asks for one on every frame (LangMessage(70)
// in the readout refresh): the kept texts of the file against reading the file
// with the INI reader, which is what every lookup cost before the texts were kept.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/Ratios.h"
#include "framework/IniFile.h"
#include "framework/LangText.h"
#include "platform/files/AtomicFile.h"
#include "platform/testing/harness/TestImage.h"

namespace {

const TCHAR* kFile = u"\\Flash Disk\\lang_Ch.ini";

// A file the size of the programs' own: 400 messages and 600 control texts.
struct Scene {
    platform::testing::TestImage image;
    Scene()
    {
        std::string text = "[String_CE]\r\n";
        for (int i = 0; i < 600; ++i) text += "IDD" + std::to_string(100 + i / 20) + "_" + std::to_string(1000 + i) + "=text\r\n";
        text += "\r\n[MSG_CE]\r\n";
        for (int i = 0; i < 400; ++i) text += "MSG_" + std::to_string(i) + "=message " + std::to_string(i) + "\r\n";
        ReplaceFileContents(kFile, text);
    }
};

Scene& Shared()
{
    static Scene* scene = new Scene;
    return *scene;
}

void BM_LangMessageKept(benchmark::State& state)
{
    Shared();
    for (auto _ : state) benchmark::DoNotOptimize(LoadLangMessage(70, kFile));
}
BENCHMARK(BM_LangMessageKept);

void BM_LangMessageReadEachTime(benchmark::State& state)
{
    Shared();
    TCHAR buffer[1000];
    for (auto _ : state) {
        ReadIniValue(u"MSG_CE", u"MSG_70", u"", buffer, 1000, kFile);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_LangMessageReadEachTime);

}  // namespace

int main(int argc, char** argv)
{
    // 1 µs against the 167 µs a read of the file took: the kept lookup must stay
    // below a fiftieth of a read.
    return bench::RunWithRatios(argc, argv,
                                {{"kept lookup / file read", "BM_LangMessageKept", "BM_LangMessageReadEachTime", 0.02}});
}
