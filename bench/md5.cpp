// Our MD5 against OpenSSL's, on the sizes the upload sees: a small data file,
// a large one, and a whole file read through the file layer in 1024-byte pieces.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/support/Ratios.h"
#include "network/Md5.h"
#include "platform/base/DeviceImage.h"

namespace
{

// Fills a string of the given size from a Mersenne Twister with a fixed seed, so every run hashes
// the same bytes; the cast keeps only the low 8 bits of each draw.
std::string RandomBytes(std::size_t size)
{
    std::mt19937 random(1321);
    std::string bytes(size, '\0');
    for (char& b : bytes)
        b = static_cast<char>(random());
    return bytes;
}

void BM_OurMd5(benchmark::State& state)
{
    const std::string data = RandomBytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // A new CMd5 on each pass puts its setup and Final into the timed work, as a one-shot hash
        // of a whole buffer has them.
        CMd5 md5;
        md5.Update(data.data(), data.size());
        // Keeps the digest live so the compiler cannot drop the hashing it depends on.
        benchmark::DoNotOptimize(md5.Final());
    }
    // Bytes are iterations times size: for example, 100 passes at 64 KiB give 6 553 600 bytes,
    // from which the library reports throughput.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_OpenSslMd5(benchmark::State& state)
{
    const std::string data = RandomBytes(static_cast<std::size_t>(state.range(0)));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    for (auto _ : state) {
        // EVP_Digest does init, update and final in one call; `size` receives the digest length.
        EVP_Digest(data.data(), data.size(), digest, &size, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// A 2 MB data file in a scratch device image, hashed the way the upload does it.
void BM_Md5OfFile(benchmark::State& state)
{
    // mkdtemp rewrites the trailing XXXXXX in place, hence the mutable string.
    std::string root = (std::filesystem::temp_directory_path() / "r8md5-XXXXXX").string();
    if (!mkdtemp(root.data())) {
        state.SkipWithError("no scratch folder");
        return;
    }
    std::filesystem::create_directories(root + "/Flash Disk");
    std::filesystem::create_directories(root + "/.platform");
    // The device root is handed both through the environment and to the platform layer before any
    // file is hashed.
    setenv("R8_DEVICE_ROOT", root.c_str(), 1);
    platform::SetDeviceRoot(root);
    const std::string data = RandomBytes(2 * 1024 * 1024);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // loop.
    std::ofstream(root + "/Flash Disk/big.QSW", std::ios::binary) << data;
    for (auto _ : state)
        benchmark::DoNotOptimize(Md5OfFile(u"\\Flash Disk\\big.QSW"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
    std::filesystem::remove_all(root);
}

// Each Arg registers a name such as BM_OurMd5/65536, the form main's ratio entries must match
// exactly.
BENCHMARK(BM_OurMd5)->Arg(1024)->Arg(64 * 1024)->Arg(2 * 1024 * 1024);
BENCHMARK(BM_OpenSslMd5)->Arg(1024)->Arg(64 * 1024)->Arg(2 * 1024 * 1024);
BENCHMARK(BM_Md5OfFile);

} // namespace

// Throughput against OpenSSL's: its time over ours.
int main(int argc, char** argv)
{
    return bench::RunAlternatingWithRatios(
        argc, argv,
        {
            {"throughput vs OpenSSL, 64 KiB", "BM_OpenSslMd5/65536", "BM_OurMd5/65536", 0.9, true},
            {"throughput vs OpenSSL, 2 MiB", "BM_OpenSslMd5/2097152", "BM_OurMd5/2097152", 0.9, true},
            {"Md5OfFile vs OpenSSL in memory, 2 MiB", "BM_OpenSslMd5/2097152", "BM_Md5OfFile", 0.8, true},
            {"throughput vs OpenSSL, 1 KiB", "BM_OpenSslMd5/1024", "BM_OurMd5/1024", 0, true},
        });
}
