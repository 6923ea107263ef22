// A 2 MB data file uploaded through the whole chain (queue, key, file id,
// resume query, 512 data frames, end of session, result file) to the tests'
// collection server over loopback, against the protocol's floor measured in the
// same run.
//
// The protocol paces itself on the virtual clock: a 50 ms pause after each
// block and one-second polls for every answer, so on the device a 2 MB file
// takes about half a minute whatever the link. The floor is what no upload of
// that file can beat: the pauses the upload made for it (recorded by the
// client: same number, same lengths, same order), slept through the same
// clock, with the bytes the server received meanwhile sent over loopback to a
// receiver that only reads them. Of all uploads of the run, the floor takes
// the one that paused least, preferring one whose every answer was there at
// the first poll; when every upload had an answer come a poll late (a loaded
// machine), it takes one with the fewest such polls and sleeps them too, so
// the floor makes the same polls the upload it is compared with made, and the
// ratio still measures what the upload does beyond its pauses (late_polls says
// how many the floor holds). What the upload takes beyond the floor is the data
// path: reading, MD5, framing, sending, the worker's pick-up, the server's
// checking and the result file.
//
// The clock runs kClockRate times faster than real time. The shortest answer
// window on the way is the end of session's 30 one-second polls, and the
// longest answer the server's to it: it puts the 2 MB together and checks its
// MD5 (27-34 ms of its thread's processor time, 76 ms for the first file of a
// run, whose memory is new). Pinned to two cores beside four busy processes it
// answered 200-400 ms after the request, where 100x left the window 300 ms of
// real time: the program then sent its end of session again after the window,
// as it should (3 runs in 65, each at the first upload), and the run failed.
// At 20x the window is 1.5 s and a poll 50 ms. Every round checks that each
// request was answered at its first sending, on the one link; if not, the run
// fails (exit status 1) and says when the server took up and answered each
// request.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "bench/support/LoopbackSink.h"
#include "bench/support/Ratios.h"
#include "framework/SysPara.h"
#include "network/UploadManager.h"
#include "platform/base/BenchSettings.h"
#include "platform/base/DeviceImage.h"
#include "platform/base/VirtualClock.h"
#include "platform/threads/Clock.h"
#include "tests/network/CollectServer.h"

CSysPara g_SysPara;

namespace
{

using Clock = std::chrono::steady_clock;
using r8test::CollectServer;
using r8test::Msg;

constexpr const char* kClockRate = "20"; // R8_UPLOAD_CLOCK_RATE overrides it, to compare rates
constexpr std::size_t kFileSize = 2 * 1024 * 1024;
constexpr int kBlocks = static_cast<int>(kFileSize / 4096);

std::string g_failure; // the first timeout or failure seen; the run's exit status says so

void Fail(benchmark::State& state, const std::string& what)
{
    if (g_failure.empty()) g_failure = what;
    state.SkipWithError(what.c_str());
}

// What one upload made: its pauses, and the frames and bytes that reached the
// server. Every answer the worker waits for is polled once a second and needs at
// least one poll; `late` counts the polls beyond one per request.
struct Record {
    std::vector<DWORD> pauses;
    int frames = 0;
    std::int64_t bytes = 0;
    int late = 0;
};

// The device image, the server and a logged-in manager, made on first use and
// kept for both benchmarks.
class Rig
{
public:
    Rig()
    {
        m_root = (std::filesystem::temp_directory_path() / "r8up-XXXXXX").string();
        if (!mkdtemp(m_root.data())) {
            m_root.clear();
            return;
        }
        std::filesystem::create_directories(m_root + "/Flash Disk/data");
        std::filesystem::create_directories(m_root + "/.platform");
        setenv("R8_DEVICE_ROOT", m_root.c_str(), 1);
        platform::SetDeviceRoot(m_root);
        const char* rate = std::getenv("R8_UPLOAD_CLOCK_RATE");
        platform::bench::Set("clock", "rate", rate && *rate ? rate : kClockRate);
        g_SysPara.strDeviceSerialNum = u"00000001";

        m_server = std::make_unique<CollectServer>();
        m_server->SetSerial("00000001");
        m_server->SetPlanLists({{0, "[]"}});
        const BYTE first[5] = {0x00, 0x00, 0x00, 0x01, 0x00};
        m_manager = std::make_unique<CUploadManager>(first);
        // The address the serial number gives, as the login dialog sets it.
        const std::string derived = CollectServer::AddressOfSerial("00000001");
        BYTE address[5];
        std::copy(derived.begin(), derived.end(), address);
        m_manager->SetDeviceAddress(address);
        m_manager->SetFrameTypeByte(0x21);
        m_manager->m_strServerAddress = u"127.0.0.1";
        m_manager->m_nServerPort = m_server->Port();
        m_loggedIn = m_manager->FetchPlanList("operator", "secret", "") == 0;
        m_manager->m_pClient->RecordPauses(TRUE);

        std::mt19937 random(2);
        m_data.resize(kFileSize);
        for (char& b : m_data)
            b = static_cast<char>(random());
    }

    ~Rig()
    {
        m_manager.reset();
        m_server.reset();
        platform::bench::Set("clock", "rate", "1");
        if (!m_root.empty()) std::filesystem::remove_all(m_root);
    }

    bool Ready() const { return !m_root.empty() && m_loggedIn; }

    // Uploads the file with a content the server has not seen; the time from
    // queueing to the worker being done with it. An empty text when every
    // request was answered at its first sending on the one link.
    std::string Upload(Clock::duration& took, Record& record)
    {
        m_data[0] = static_cast<char>(m_round);
        m_data[1] = static_cast<char>(m_round++ >> 8);
        {
            const std::string file = m_root + "/Flash Disk/data/BIG.QSW";
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << m_data;
            out.close();
            // A file left short would be uploaded as it is, and fail the
            // checks below for another reason than the upload's.
            std::error_code error;
            if (!out || std::filesystem::file_size(file, error) != m_data.size())
                return "the file to upload could not be written whole (" + file + ")";
        }
        CUploadFileInfo info;
        info.m_strFileTime = "20240315093007";
        info.m_strFileTitle = "BIG";
        info.m_strPlanCode = "P-01";
        info.m_strPath = u"\\Flash Disk\\data\\BIG.QSW";

        CCollectClient& client = *m_manager->m_pClient;
        CollectServer& server = *m_server;
        const int link = client.GetConnectCount();
        const int accepted = server.Connections();
        const int queries = client.m_nResultQueries;
        const int fileIds = server.Count(Msg::FileId), resumes = server.Count(Msg::Resume);
        const int ends = server.Count(Msg::EndSession), blocks = server.Count(Msg::Data);
        const int frames = server.Frames();
        const std::int64_t bytes = server.BytesReceived();
        const std::size_t completed = server.Completed().size();
        const int done = m_manager->m_nTasksRun;
        const std::size_t receipts = server.Received().size();
        const std::uint64_t began = platform::clock::TickMs();
        client.TakeRecordedPauses();

        const Clock::time_point start = Clock::now();
        if (m_manager->AddUploadFile(info, 0) != 0) return "the file was not queued";
        const Clock::time_point limit = start + std::chrono::seconds(120);
        // Done when the worker is done with the file and the server's transfer
        // result is in its status (the receive thread writes "upload.ini" first).
        while (m_manager->m_nTasksRun == done || !Final(StatusOf(client, info.m_strPath))) {
            if (Clock::now() > limit) return "the upload did not finish in two minutes";
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        took = Clock::now() - start;

        record.pauses = client.TakeRecordedPauses();
        record.frames = server.Frames() - frames;
        record.bytes = server.BytesReceived() - bytes;
        // The answer polls are whole seconds, the query's counted from its sending
        // (a little under); the other pauses are 50 ... 500 ms.
        const auto polls =
            std::count_if(record.pauses.begin(), record.pauses.end(), [](DWORD ms) { return ms > 500 && ms <= 1000; });
        const int requests = (server.Count(Msg::FileId) - fileIds) + (server.Count(Msg::Resume) - resumes) +
                             (server.Count(Msg::EndSession) - ends);
        record.late = std::max(0, static_cast<int>(polls) - requests);
        const int status = StatusOf(client, info.m_strPath);
        m_manager->PurgeFinishedUploads();

        std::string seen;
        auto expect = [&seen](const char* what, long long got, long long wanted) {
            if (got != wanted)
                seen += (seen.empty() ? "" : ", ") + std::string(what) + ": " + std::to_string(got) + " instead of " +
                        std::to_string(wanted);
        };
        expect("reconnects", client.GetConnectCount() - link, 0);
        expect("connections accepted", server.Connections() - accepted, 0);
        expect("file-id requests", server.Count(Msg::FileId) - fileIds, 1);
        expect("resume queries sent", client.m_nResultQueries - queries, 2);
        expect("resume queries received", server.Count(Msg::Resume) - resumes, 2);
        expect("data blocks", server.Count(Msg::Data) - blocks, kBlocks);
        expect("ends of session", server.Count(Msg::EndSession) - ends, 1);
        expect("files the server completed", static_cast<long long>(server.Completed().size() - completed), 1);
        expect("upload status", status, 0);
        expect("server errors", static_cast<long long>(server.Errors().size()), 0);
        if (seen.empty()) return seen;
        // When the server took up each request and the last data block, and
        // when it had sent each answer (virtual ms from the queueing). A
        // server that falls behind takes up the requests waiting on its link
        // late and one after another, so a request asked again shows as such
        // by the answer before it: one whose answer went out a whole answer
        // window or more after the server took it up was asked again rightly
        // (the clock outran the server); one taken up again while the answer
        // before it went out in time was sent twice by the program.
        std::string when;
        const std::vector<CollectServer::Receipt> all = server.Received();
        for (std::size_t i = receipts; i < all.size(); ++i) {
            const CollectServer::Receipt& r = all[i];
            const bool last = r.kind == Msg::Data && r.block == kBlocks - 1;
            const char* name = r.kind == Msg::FileId       ? "file id"
                               : r.kind == Msg::Resume     ? "resume query"
                               : r.kind == Msg::EndSession ? "end of session"
                               : last                      ? "last block"
                                                           : nullptr;
            if (!name) continue;
            when += std::string(", ") + name + " " + std::to_string(r.time - began);
            if (r.kind != Msg::Data)
                when += r.answered ? " (answered " + std::to_string(r.answered - began) + ")" : " (not answered)";
        }
        return "a timeout or resend during the upload (" + seen + "; the server had" +
               (when.empty() ? std::string(" none of them") : when.substr(1)) + "; the worker was done at " +
               std::to_string(platform::clock::TickMs() - began) + ")";
    }

    // The upload of this run with the fewest late polls, then the least pause
    // time: the protocol as the code runs it when every answer is there at the
    // first poll. A round whose answer came a poll late is not credited with
    // that poll.
    void Keep(const Record& record)
    {
        const auto rank = [](const Record& r) {
            std::int64_t ms = 0;
            for (DWORD p : r.pauses)
                ms += p;
            return std::make_tuple(r.late, ms, r.pauses.size());
        };
        if (!m_least || rank(record) < rank(*m_least)) m_least = record;
    }
    const std::optional<Record>& Least() const { return m_least; }

private:
    static int StatusOf(CCollectClient& client, const CString& path)
    {
        EnterCriticalSection(&client.m_csStatusMap);
        auto found = client.m_mapStatus.find(CCollectClient::ToMultiByte(path).Str());
        const int status = found == client.m_mapStatus.end() ? -3 : found->second->m_nStatus;
        LeaveCriticalSection(&client.m_csStatusMap);
        return status;
    }
    // 8 (the end of session answered) is followed by the transfer result.
    static bool Final(int status) { return status >= 0 && status != 8; }

    std::string m_root;
    std::unique_ptr<CollectServer> m_server;
    std::unique_ptr<CUploadManager> m_manager;
    bool m_loggedIn = false;
    std::optional<Record> m_least;
    std::string m_data;
    unsigned m_round = 0;
};

std::unique_ptr<Rig> g_rig;

Rig& TheRig()
{
    if (!g_rig) {
        g_rig = std::make_unique<Rig>();
        // One upload first: the keeper's first passes and the first touches of the
        // server's and the client's memory are no part of what is measured.
        Clock::duration took;
        Record record;
        if (g_rig->Ready()) {
            const std::string problem = g_rig->Upload(took, record);
            if (problem.empty())
                g_rig->Keep(record);
            else if (g_failure.empty())
                g_failure = "the warm-up upload: " + problem;
        }
    }
    return *g_rig;
}

void BM_Upload2MbOverLoopback(benchmark::State& state)
{
    Rig& rig = TheRig();
    if (!rig.Ready()) {
        Fail(state, "no device image or no login");
        return;
    }
    Record record;
    int late = 0;
    for (auto _ : state) {
        Clock::duration took{};
        const std::string problem = rig.Upload(took, record);
        if (!problem.empty()) {
            Fail(state, problem);
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        rig.Keep(record);
        late += record.late;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kFileSize));
    state.counters["pauses"] = static_cast<double>(record.pauses.size());
    state.counters["late_polls"] = late;
}

// The floor: the least upload's pauses in order through the layer's Sleep, each
// after one of its frames' worth of bytes sent to the receiver.
void BM_ProtocolFloor(benchmark::State& state)
{
    Rig& rig = TheRig();
    if (!rig.Least()) {
        Fail(state, "no upload recorded: run BM_Upload2MbOverLoopback first");
        return;
    }
    bench::LoopbackSink receiver;
    if (!receiver.Ready()) {
        Fail(state, "no loopback receiver");
        return;
    }
    const Record& record = *rig.Least();
    std::int64_t paused = 0;
    for (DWORD ms : record.pauses)
        paused += ms;
    state.counters["pauses"] = static_cast<double>(record.pauses.size());
    state.counters["paused_s"] = static_cast<double>(paused) / 1000.0; // virtual
    state.counters["frames"] = record.frames;
    state.counters["wire_bytes"] = static_cast<double>(record.bytes);
    // Polls beyond one per request that the floor sleeps as the upload did.
    state.counters["late_polls"] = record.late;

    const std::size_t frames = static_cast<std::size_t>(std::max(record.frames, 1));
    const std::size_t total = static_cast<std::size_t>(record.bytes);
    const std::vector<char> bytes(total, 'x');
    const std::size_t steps = std::max(frames, record.pauses.size());
    for (auto _ : state) {
        const std::int64_t before = receiver.Received();
        const Clock::time_point start = Clock::now();
        std::size_t sent = 0;
        bool sending = true;
        for (std::size_t i = 0; i < steps && sending; ++i) {
            if (i < frames) {
                const std::size_t size = total / frames + (i < total % frames ? 1 : 0);
                sending = receiver.Send(bytes.data() + sent, size);
                sent += size;
            }
            if (i < record.pauses.size()) Sleep(record.pauses[i]);
        }
        if (!sending) {
            Fail(state, "the loopback send failed");
            break;
        }
        while (receiver.Received() - before < record.bytes)
            std::this_thread::yield();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

BENCHMARK(BM_Upload2MbOverLoopback)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ProtocolFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    bench::RunWithRatios(argc, argv,
                         {{"upload / protocol floor", "BM_Upload2MbOverLoopback/iterations:5/manual_time",
                           "BM_ProtocolFloor/iterations:5/manual_time", 1.5}});
    g_rig.reset();
    if (!g_failure.empty()) {
        std::fprintf(stderr, "bench_upload_loopback: FAILED: %s\n", g_failure.c_str());
        return 1;
    }
    return 0;
}
