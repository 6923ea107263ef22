// Two hundred uploads over a link that is cut again and again at random points:
// every file must arrive whole, with its result recorded, and the server must
// never see a bad frame.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/network/UploadFixture.h"

using namespace r8test;

namespace
{

// The plan fetch at a slower clock: each of its stages waits 31 virtual seconds
// for an answer that comes in real time, only 62 ms at 500, which a loaded
// machine can take just to accept the link; a failed fetch is not retried. The
// uploads then run at 500: a login the keeper waits for in vain is mended by
// its next reconnect.
class UploadSoak : public UploadFixture
{
protected:
    const char* ClockRate() const override { return "20"; }
};

TEST_F(UploadSoak, TwoHundredUploadsSurviveRandomCuts)
{
    constexpr int kFiles = 200;
    constexpr int kCuts = 30;
    ASSERT_EQ(Login(), 0);
    m_image.SetBench("clock", "rate", "500");

    std::mt19937 random(20240315);
    struct Item {
        std::string name, folder, bytes;
    };
    std::vector<Item> items;
    for (int i = 0; i < kFiles; ++i) {
        Item item;
        item.name = "C" + std::to_string(i) + ".QSW";
        item.folder = "p" + std::to_string(i % 4);
        // Mostly small files, with empty ones and exact block multiples among them.
        const int pick = static_cast<int>(random() % 10);
        const std::size_t size = pick == 0 ? 0 : pick == 1 ? 4096 * (1 + random() % 3) : random() % 20000;
        item.bytes = WriteDataFile(item.name, size, 1000 + static_cast<unsigned>(i), item.folder);
        items.push_back(item);
    }
    for (const Item& item : items)
        ASSERT_EQ(Queue(item.name, item.folder), 0) << item.name;

    // Cut the link at a random byte each time the last cut has been used and
    // the link is back, until all cuts are spent.
    int cuts = 0;
    std::set<std::string> keys;
    for (const Item& item : items)
        keys.insert(Md5Key(item.bytes));
    auto finished = [&] {
        // The cheap test first: the status map is only walked once the server has every file.
        if (m_server.VerifiedKeys().size() < keys.size()) return false;
        for (const Item& item : items) {
            if (StatusOf(item.name, item.folder) != 0) return false;
        }
        return true;
    };
    int connections = m_server.Connections();
    const bool done = CollectServer::WaitUntil(
        [&] {
            if (cuts < kCuts && m_server.Connections() > connections) {
                connections = m_server.Connections();
                m_server.DropAfter(static_cast<long>(200 + random() % 60000));
                ++cuts;
            }
            if (cuts == 0) {
                m_server.DropAfter(static_cast<long>(200 + random() % 60000));
                cuts = 1;
            }
            return finished();
        },
        std::chrono::seconds(100));
    ASSERT_TRUE(done) << "cuts made: " << cuts;
    EXPECT_GE(m_server.Connections(), 10);

    for (const Item& item : items) {
        const ServerFile file = m_server.File(Md5Key(item.bytes));
        EXPECT_TRUE(file.verified) << item.name;
        EXPECT_EQ(file.content, item.bytes) << item.name;
    }
    for (int f = 0; f < 4; ++f) {
        const std::string ini = UploadIni("p" + std::to_string(f));
        int lines = 0;
        for (std::size_t at = ini.find("##上传成功\r\n"); at != std::string::npos;
             at = ini.find("##上传成功\r\n", at + 1))
            ++lines;
        EXPECT_EQ(lines, kFiles / 4) << ini;
    }
}

} // namespace
