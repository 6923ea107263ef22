// A language text as the main dialog asks for one on every frame (LangMessage(70)
// in the readout refresh): the kept texts of the file, which still follow every
// change of the file (this process's at the next lookup, another's within a tenth
// of a second), against a plain in-memory map of the same texts (the key
// made and looked up, the text copied out). Reading the file with the INI reader,
// what every lookup cost before the texts were kept, is printed beside them.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/support/Ratios.h"
#include "framework/IniFile.h"
#include "framework/LangText.h"
#include "platform/files/AtomicFile.h"
#include "platform/testing/harness/TestImage.h"

namespace
{

const TCHAR* kFile = u"\\Flash Disk\\lang_Ch.ini";

std::u16string Wide(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// A file the size of the programs' own: 400 messages and 600 control texts; the
// same texts in a plain map for the reference.
struct Scene {
    platform::testing::TestImage image;
    std::map<std::u16string, std::map<std::u16string, std::u16string>> texts;
    Scene()
    {
        std::string text = "[String_CE]\r\n";
        for (int i = 0; i < 600; ++i) {
            const std::string key = "IDD" + std::to_string(100 + i / 20) + "_" + std::to_string(1000 + i);
            text += key + "=text\r\n";
            texts[u"String_CE"][Wide(key)] = u"text";
        }
        text += "\r\n[MSG_CE]\r\n";
        for (int i = 0; i < 400; ++i) {
            text += "MSG_" + std::to_string(i) + "=message " + std::to_string(i) + "\r\n";
            texts[u"MSG_CE"][Wide("MSG_" + std::to_string(i))] = Wide("message " + std::to_string(i));
        }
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
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadLangMessage(70, kFile));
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

void BM_PlainMapLookup(benchmark::State& state)
{
    const auto& texts = Shared().texts;
    const int number = 70;
    for (auto _ : state) {
        std::u16string text;
        const auto section = texts.find(u"MSG_CE");
        if (section != texts.end()) {
            const auto found = section->second.find(Wide("MSG_" + std::to_string(number)));
            if (found != section->second.end()) text = found->second;
        }
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_PlainMapLookup);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunAlternatingWithRatios(
        argc, argv,
        {{"kept lookup / plain map", "BM_LangMessageKept", "BM_PlainMapLookup", 3.0},
         {"kept lookup / file read (printed)", "BM_LangMessageKept", "BM_LangMessageReadEachTime", 1.0}});
}
