// GBK <-> UTF-16 through the layer against iconv used directly (its converter
// opened once, as a user converting many texts would keep it), on texts the size
// of a language file (100 KB) and of the texts of a data file (130 KB). Goal:
// wide text to GBK at most twice iconv's time; GBK to wide text printed.
#include <benchmark/benchmark.h>

#include <iconv.h>

#include <string>

#include "bench/support/Ratios.h"
#include "platform/text/Codepage.h"

namespace
{

// Language-file-like text: short lines of Chinese with ASCII keys and numbers.
std::u16string SampleText(std::size_t gbkBytes)
{
    const std::u16string line = u"MSG_43=输入的字符长度不在1~20之间，请重#换行符#新输入！\r\n";
    std::u16string text;
    while (platform::text::WideToGbk(text).size() < gbkBytes)
        text += line;
    return text;
}

// An open converter, reset to its initial state before each text.
class Iconv
{
public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv() { iconv_close(m_cd); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    std::string operator()(const std::string& in)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        std::string out(in.size() * 2 + 16, '\0');
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char* dst = out.data();
        std::size_t dstLeft = out.size();
        iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
        out.resize(out.size() - dstLeft);
        return out;
    }

private:
    iconv_t m_cd;
};

void BM_LayerWideToGbk(benchmark::State& state)
{
    const std::u16string text = SampleText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::text::WideToGbk(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()) * 2);
}

void BM_IconvWideToGbk(benchmark::State& state)
{
    const std::u16string text = SampleText(static_cast<std::size_t>(state.range(0)));
    const std::string raw(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    Iconv toGbk("CP936", "UTF-16LE");
    for (auto _ : state)
        benchmark::DoNotOptimize(toGbk(raw));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(raw.size()));
}

void BM_LayerGbkToWide(benchmark::State& state)
{
    const std::string gbk = platform::text::WideToGbk(SampleText(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::text::GbkToWide(gbk));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(gbk.size()));
}

void BM_IconvGbkToWide(benchmark::State& state)
{
    const std::string gbk = platform::text::WideToGbk(SampleText(static_cast<std::size_t>(state.range(0))));
    Iconv fromGbk("UTF-16LE", "CP936");
    for (auto _ : state)
        benchmark::DoNotOptimize(fromGbk(gbk));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(gbk.size()));
}

} // namespace

BENCHMARK(BM_LayerWideToGbk)->Arg(100 * 1024)->Arg(130 * 1024);
BENCHMARK(BM_IconvWideToGbk)->Arg(100 * 1024)->Arg(130 * 1024);
BENCHMARK(BM_LayerGbkToWide)->Arg(100 * 1024)->Arg(130 * 1024);
BENCHMARK(BM_IconvGbkToWide)->Arg(100 * 1024)->Arg(130 * 1024);

int main(int argc, char** argv)
{
    return bench::RunAlternatingWithRatios(
        argc, argv,
        {{"wide text to GBK / iconv, 100 KB", "BM_LayerWideToGbk/102400", "BM_IconvWideToGbk/102400", 2.0},
         {"wide text to GBK / iconv, 130 KB", "BM_LayerWideToGbk/133120", "BM_IconvWideToGbk/133120", 2.0},
         {"GBK to wide text / iconv, 100 KB", "BM_LayerGbkToWide/102400", "BM_IconvGbkToWide/102400", 0},
         {"GBK to wide text / iconv, 130 KB", "BM_LayerGbkToWide/133120", "BM_IconvGbkToWide/133120", 0}});
}
