// GBK <-> UTF-16 through the layer against iconv used directly, on texts the
// size of a language file (100 KB) and of the texts of a data file (130 KB).
#include <benchmark/benchmark.h>

#include <iconv.h>

#include <string>

#include "platform/text/Codepage.h"

namespace {

// Language-file-like text: short lines of Chinese with ASCII keys and numbers.
std::u16string SampleText(std::size_t gbkBytes)
{
    const std::u16string line = u"MSG_43=输入的字符长度不在1~20之间，请重#换行符#新输入！\r\n";
    std::u16string text;
    while (platform::text::WideToGbk(text).size() < gbkBytes) text += line;
    return text;
}

std::string Iconv(const char* to, const char* from, const std::string& in)
{
    iconv_t cd = iconv_open(to, from);
    std::string out(in.size() * 2 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return out;
}

void BM_LayerWideToGbk(benchmark::State& state)
{
    const std::u16string text = SampleText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(platform::text::WideToGbk(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()) * 2);
}

void BM_IconvWideToGbk(benchmark::State& state)
{
    const std::u16string text = SampleText(static_cast<std::size_t>(state.range(0)));
    const std::string raw(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    for (auto _ : state) benchmark::DoNotOptimize(Iconv("CP936", "UTF-16LE", raw));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(raw.size()));
}

void BM_LayerGbkToWide(benchmark::State& state)
{
    const std::string gbk = platform::text::WideToGbk(SampleText(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(platform::text::GbkToWide(gbk));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(gbk.size()));
}

void BM_IconvGbkToWide(benchmark::State& state)
{
    const std::string gbk = platform::text::WideToGbk(SampleText(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(Iconv("UTF-16LE", "CP936", gbk));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(gbk.size()));
}

}  // namespace

BENCHMARK(BM_LayerWideToGbk)->Arg(100 * 1024)->Arg(130 * 1024);
BENCHMARK(BM_IconvWideToGbk)->Arg(100 * 1024)->Arg(130 * 1024);
BENCHMARK(BM_LayerGbkToWide)->Arg(100 * 1024)->Arg(130 * 1024);
BENCHMARK(BM_IconvGbkToWide)->Arg(100 * 1024)->Arg(130 * 1024);
