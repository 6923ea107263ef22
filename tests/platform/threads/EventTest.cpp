/*
 * Tests the platform's event objects. A table of scripts runs sets, resets and zero-timeout waits
 * to check the manual- and auto-reset rules. Further tests cover waking a waiter on another
 * thread, timeouts counted on the GetTickCount clock, and the errors returned for named events and
 * closed handles.
 */
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "platform/base/KernelObject.h"
#include "platform/base/LastError.h"
#include "platform/threads/Clock.h"
#include "platform/threads/Event.h"
#include "tests/support/TempImage.h"

namespace
{

struct EventCase {
    const char* name;
    BOOL manualReset;
    BOOL initialState;
    // S set, R reset, + a zero wait that must succeed, - one that must time out.
    const char* script;
};

// Worked row "+-S+-": an auto event that starts signalled passes the first wait and is cleared by
// it, so the next wait times out. After S it passes once more and is cleared again.
const EventCase kEventCases[] = {
    {"ManualStaysSignalledUntilReset", TRUE, TRUE, "++R-S++"},
    {"AutoResetsAfterOneWait", FALSE, TRUE, "+-S+-"},
    {"AutoStartsClear", FALSE, FALSE, "-S+-"},
    {"ResetOfClearEventKeepsItClear", TRUE, FALSE, "-R-S+"},
};

class EventScript : public ::testing::TestWithParam<EventCase>
{
};

} // namespace

TEST_P(EventScript, WaitsFollowTheResetRule)
{
    const EventCase& c = GetParam();
    HANDLE e = CreateEvent(nullptr, c.manualReset, c.initialState, nullptr);
    ASSERT_NE(e, nullptr);
    const std::string script = c.script;
    // The index i is the step number shown in failure messages; characters other than S, R, + and
    // - are skipped.
    for (size_t i = 0; i < script.size(); ++i) {
        switch (script[i]) {
        case 'S':
            ASSERT_TRUE(SetEvent(e));
            break;
        case 'R':
            ASSERT_TRUE(ResetEvent(e));
            break;
        case '+':
            EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0) << "step " << i;
            break;
        case '-':
            EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT) << "step " << i;
            break;
        }
    }
    EXPECT_TRUE(CloseHandle(e));
}

INSTANTIATE_TEST_SUITE_P(Event, EventScript, ::testing::ValuesIn(kEventCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Event, SetWakesWaiterOnAnotherThread)
{
    HANDLE e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    auto waited = std::async(std::launch::async, [e] { return WaitForSingleObject(e, INFINITE); });
    // A zero wait shows the waiter has not returned before the set, whether or not it has begun
    // waiting.
    EXPECT_EQ(waited.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    ASSERT_TRUE(SetEvent(e));
    ASSERT_EQ(waited.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(waited.get(), WAIT_OBJECT_0);
    // The waiter consumed the auto-reset signal.
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    CloseHandle(e);
}

TEST(Event, TimeoutIsVirtualTime)
{
    r8test::TempImage image;
    // The 1000 ms timeout is counted in GetTickCount milliseconds, which run at the bench rate;
    // the rate is set back to 1 afterwards for later tests.
    image.SetBench("clock", "rate", "20");
    HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    const DWORD before = GetTickCount();
    EXPECT_EQ(WaitForSingleObject(e, 1000), WAIT_TIMEOUT);
    // The unsigned difference is still correct if the tick count wraps during the wait.
    EXPECT_GE(GetTickCount() - before, 1000u);
    image.SetBench("clock", "rate", "1");
    CloseHandle(e);
}

TEST(Event, RefusesNamesAndStaleHandles)
{
    SetLastError(0);
    // Named events are refused: CreateEvent returns null with ERROR_NOT_SUPPORTED.
    EXPECT_EQ(CreateEvent(nullptr, TRUE, FALSE, u"Shared"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));

    HANDLE e = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    ASSERT_TRUE(CloseHandle(e));
    SetLastError(0);
    // A closed handle fails with ERROR_INVALID_HANDLE, and a wait on it returns WAIT_FAILED rather
    // than timing out.
    EXPECT_FALSE(SetEvent(e));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
}
