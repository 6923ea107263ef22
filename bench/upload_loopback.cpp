// A 2 MB data file uploaded through the whole chain (queue, key, file id,
// resume query, 512 data frames, end of session, result file) to the tests'
// collection server over loopback.
//
// The protocol paces itself on the virtual clock: a 50 ms pause after each
// block and one-second polls for every answer, so on the device a 2 MB file
// takes about half a minute whatever the link. The bench runs the clock 1000
// times faster, so what it measures is the data path itself: reading, MD5,
// framing, sending and the server's checking.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "framework/SysPara.h"
#include "network/UploadManager.h"
#include "platform/base/BenchSettings.h"
#include "platform/base/DeviceImage.h"
#include "tests/network/CollectServer.h"

CSysPara g_SysPara;

namespace
{

void BM_Upload2MbOverLoopback(benchmark::State& state)
{
    std::string root = (std::filesystem::temp_directory_path() / "r8up-XXXXXX").string();
    if (!mkdtemp(root.data())) {
        state.SkipWithError("no scratch folder");
        return;
    }
    std::filesystem::create_directories(root + "/Flash Disk/data");
    std::filesystem::create_directories(root + "/.platform");
    setenv("R8_DEVICE_ROOT", root.c_str(), 1);
    platform::SetDeviceRoot(root);
    platform::bench::Set("clock", "rate", "1000");
    g_SysPara.strDeviceSerialNum = u"00000001";

    r8test::CollectServer server;
    server.SetSerial("00000001");
    const BYTE first[5] = {0x00, 0x00, 0x00, 0x01, 0x00};
    auto manager = std::make_unique<CUploadManager>(first);
    // The address the serial number gives, as the login dialog sets it.
    const std::string derived = r8test::CollectServer::AddressOfSerial("00000001");
    BYTE address[5];
    std::copy(derived.begin(), derived.end(), address);
    manager->SetDeviceAddress(address);
    manager->SetFrameTypeByte(0x21);
    manager->m_strServerAddress = u"127.0.0.1";
    manager->m_nServerPort = server.Port();
    server.SetPlanLists({{0, "[]"}});
    if (manager->FetchPlanList("operator", "secret", "") != 0) {
        state.SkipWithError("no login");
        return;
    }

    std::mt19937 random(2);
    std::string data(2 * 1024 * 1024, '\0');
    for (char& b : data)
        b = static_cast<char>(random());
    CUploadFileInfo info;
    info.m_strFileTime = "20240315093007";
    info.m_strFileTitle = "BIG";
    info.m_strPlanCode = "P-01";
    info.m_strPath = u"\\Flash Disk\\data\\BIG.QSW";
    std::size_t round = 0;
    for (auto _ : state) {
        // A new content each round: the server would otherwise hold it already.
        data[0] = static_cast<char>(round++);
        std::ofstream(root + "/Flash Disk/data/BIG.QSW", std::ios::binary | std::ios::trunc) << data;
        if (manager->AddUploadFile(info, 0) != 0) {
            state.SkipWithError("not queued");
            break;
        }
        const bool done =
            r8test::CollectServer::WaitUntil([&] { return manager->AllUploadsDone(); }, std::chrono::seconds(120));
        if (!done) {
            state.SkipWithError("upload did not finish");
            break;
        }
        manager->PurgeFinishedUploads();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
    manager.reset();
    platform::bench::Set("clock", "rate", "1");
    std::filesystem::remove_all(root);
}

BENCHMARK(BM_Upload2MbOverLoopback)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
