// Links the harness to GoogleTest: a device image of a failed test is kept.
// Built as an object library, so a test program gets it by linking it, with no
// symbol of it referenced.
#include <gtest/gtest.h>

#include "platform/testing/harness/TestImage.h"

namespace
{

bool CurrentGTestFailed()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return test && test->result()->Failed();
}

const bool g_registered = [] {
    platform::testing::SetFailedTestQuery(&CurrentGTestFailed);
    return true;
}();

} // namespace
