// The wireless state the strength program's status strip asks for once a second,
// idle or sampling: the association query (the adapter's list, its interface
// record with every field, then the service's timers, as GetAssociatedNetwork
// asks) and, without an association, the link test (CNetManager::
// IsNetworkConnected), on the simulated adapter with three networks in range and
// none joined. The reference is what the answer is made of: bench.ini and the
// service's two state files read whole through plain open and read. The goal: a
// tick at most 10 times that (it was 24-28 while the networks in range were read
// key by key from bench.ini at every question, twice a tick). Each benchmark
// makes 1 000 ticks.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/support/Ratios.h"
#include "network/wifi/NetManager.h"
#include "platform/base/DeviceImage.h"
#include "platform/devices/WirelessApi.h"
#include "platform/system/LocalMemory.h"
#include "platform/testing/bench/BenchControl.h"

namespace fs = std::filesystem;

namespace
{

constexpr int kTicks = 1000;

struct Image {
    std::string root;
    Image()
    {
        std::string pattern = (fs::temp_directory_path() / "r8bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root = pattern;
        fs::create_directories(root + "/.platform");
        platform::SetDeviceRoot(root);
        namespace bench = platform::testing;
        bench::SetNetwork(1, {.ssid = "beta"});
        bench::SetNetwork(2, {.ssid = "Lab", .ip = "192.168.1.23", .dhcpServer = "192.168.1.1"});
        bench::SetNetwork(3, {.ssid = "Alpha", .privacy = 4, .auth = 4, .key = "qfw90817"});
        // The service's state as a program leaves it: switched on, nothing preferred.
        INTFS_KEY_TABLE table{};
        if (WZCEnumInterfaces(nullptr, &table) == ERROR_SUCCESS && table.dwNumIntfs > 0) {
            INTF_ENTRY_EX entry{};
            entry.wszGuid = table.pIntfs[0].wszGuid;
            entry.dwCtlFlags = INTFCTL_ENABLED;
            DWORD flags = 0;
            WZCSetInterfaceEx(nullptr, INTF_ENABLED, &entry, &flags);
        }
        if (table.pIntfs) LocalFree(table.pIntfs);
    }
    ~Image() { fs::remove_all(root); }
};

Image& TheImage()
{
    static Image image;
    return image;
}

// One tick's questions, as the strip asks them.
bool Tick()
{
    int associated = 0;
    INTFS_KEY_TABLE table{};
    if (WZCEnumInterfaces(nullptr, &table) == ERROR_SUCCESS && table.dwNumIntfs > 0) {
        INTF_ENTRY_EX entry{};
        entry.wszGuid = table.pIntfs[0].wszGuid;
        DWORD flags = 0;
        if (WZCQueryInterfaceEx(nullptr, INTF_ALL, &entry, &flags) == ERROR_SUCCESS)
            associated = (flags & INTF_BSSID) && entry.rdBSSID.dwDataLen == 6 ? 1 : 0;
        WZCDeleteIntfObjEx(&entry);
        WZC_CONTEXT context{};
        DWORD contextFlags = 0;
        WZCQueryContext(nullptr, 0, &context, &contextFlags);
    }
    if (table.pIntfs) LocalFree(table.pIntfs);
    return associated == 1 || GetNetManager().IsNetworkConnected(u"");
}

void BM_StatusStripTick(benchmark::State& state)
{
    TheImage();
    for (auto _ : state)
        benchmark::DoNotOptimize(Tick());
}
BENCHMARK(BM_StatusStripTick)->Iterations(kTicks)->Unit(benchmark::kMicrosecond);

std::size_t ReadWhole(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buffer[8192];
    std::size_t total = 0;
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        total += static_cast<std::size_t>(n);
    close(fd);
    return total;
}

void BM_ReadTheStateFiles(benchmark::State& state)
{
    const std::string dir = TheImage().root + "/.platform/";
    for (auto _ : state) {
        std::size_t bytes = ReadWhole(dir + "bench.ini");
        bytes += ReadWhole(dir + "wifi.service");
        bytes += ReadWhole(dir + "wifi.preferred");
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_ReadTheStateFiles)->Iterations(kTicks)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunAlternatingWithRatios(
        argc, argv,
        {{"status strip tick / its state files read whole", "BM_StatusStripTick/iterations:1000",
          "BM_ReadTheStateFiles/iterations:1000", 10.0}});
}
