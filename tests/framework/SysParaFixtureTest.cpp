// The system INI the harness lays into device images holds the bytes the
// programs themselves write: a fresh program writes the fixture's bytes, and a
// program that reads a fixture (also an edited one) writes it back in its own form.
#include <gtest/gtest.h>

#include <string>

#include "framework/SysPara.h"
#include "platform/testing/harness/ImageFixtures.h"
#include "platform/testing/harness/TestImage.h"
#include "tests/support/TempImage.h"

namespace
{

namespace pt = platform::testing;

const char* kIni = "/Flash Disk/V8Uzoz/Z8Urerir/Z8Urerir.ini";

pt::SysIniOptions Fixture(pt::SysIniLayout layout, bool bomAndCrLf = false)
{
    pt::SysIniOptions options;
    options.layout = layout;
    options.bomAndCrLf = bomAndCrLf;
    return options;
}

} // namespace

TEST(SysParaFixture, AFreshProgramWritesTheFixturesBytes)
{
    const struct {
        CSysPara::Layout program;
        pt::SysIniLayout fixture;
    } cases[] = {{CSysPara::FullLayout, pt::SysIniLayout::Full}, {CSysPara::ShortLayout, pt::SysIniLayout::Short}};
    for (const auto& c : cases) {
        pt::TestImage image; // no installation WiFi key: the fixture's passwords are empty
        r8test::WriteHostFile(image.Root() + "/Flash Disk/V8Uzoz/Z8Urerir/.keep", "");
        CSysPara para(c.program);
        ASSERT_TRUE(para.Read());
        EXPECT_EQ(r8test::ReadHostFile(image.Root() + kIni), pt::SystemIniBytes(Fixture(c.fixture)))
            << static_cast<int>(c.program);
    }
}

TEST(SysParaFixture, AProgramWritesAReadFixtureBackInItsOwnForm)
{
    const struct {
        CSysPara::Layout program;
        pt::SysIniOptions fixture;
        pt::SysIniLayout written;
    } cases[] = {
        {CSysPara::FullLayout, Fixture(pt::SysIniLayout::Full), pt::SysIniLayout::Full},
        {CSysPara::ShortLayout, Fixture(pt::SysIniLayout::Short), pt::SysIniLayout::Short},
        // An edited file: the mark and the CR LF go, the values stay.
        {CSysPara::FullLayout, Fixture(pt::SysIniLayout::Full, true), pt::SysIniLayout::Full},
        {CSysPara::ShortLayout, Fixture(pt::SysIniLayout::Short, true), pt::SysIniLayout::Short},
    };
    for (const auto& c : cases) {
        pt::TestImage image;
        pt::WriteSystemIni(image.Root(), c.fixture);
        CSysPara para(c.program);
        ASSERT_TRUE(para.Read());
        EXPECT_EQ(para.strDeviceType, u"D830");
        EXPECT_EQ(para.m_nSecurityMode, 3);
        ASSERT_TRUE(para.Write());
        EXPECT_EQ(r8test::ReadHostFile(image.Root() + kIni), pt::SystemIniBytes(Fixture(c.written)))
            << static_cast<int>(c.program) << " " << c.fixture.bomAndCrLf;
    }
}
