#include <gtest/gtest.h>

#include <memory>

#include "platform/base/KernelObject.h"
#include "platform/base/LastError.h"

namespace
{

struct Counted : platform::KernelObject {
    int* closed;
    explicit Counted(int* c) : closed(c) {}
    void OnClose() override { ++*closed; }
};

} // namespace

TEST(KernelObject, HandlesAreNeverReusedAndStaleHandlesFail)
{
    int closed = 0;
    HANDLE a = platform::RegisterHandle(std::make_shared<Counted>(&closed));
    ASSERT_TRUE(CloseHandle(a));
    EXPECT_EQ(closed, 1);
    HANDLE b = platform::RegisterHandle(std::make_shared<Counted>(&closed));
    EXPECT_NE(a, b);
    EXPECT_FALSE(CloseHandle(a));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    DWORD n = 99;
    char buf[4];
    EXPECT_FALSE(ReadFile(a, buf, 4, &n, nullptr));
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(CloseHandle(b));
}

TEST(KernelObject, OnCloseRunsWhenTheLastHandleCloses)
{
    int closed = 0;
    auto obj = std::make_shared<Counted>(&closed);
    HANDLE a = platform::RegisterHandle(obj);
    HANDLE b = platform::RegisterHandle(obj);
    CloseHandle(a);
    EXPECT_EQ(closed, 0);
    CloseHandle(b);
    EXPECT_EQ(closed, 1);
}
