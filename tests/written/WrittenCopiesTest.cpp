// The files the programs wrote in their road tests, as kept in the source tree
// (tests/data/written/): each program's data layer opens its component and its
// parameter file and writes them back byte for byte. The road tests of every
// build hold what that build writes against the same copies, so this test, run
// by each build, opens the files every other build writes: a component saved
// on the instrument's 32-bit ARM processor reads on a 64-bit PC and the other
// way round.
#include <gtest/gtest.h>

#include <string>

#include "crack/data/CrackDoc.h"
#include "crack/data/CrackPara.h"
#include "flaw/data/FlawDoc.h"
#include "flaw/data/FlawPara.h"
#include "platform/files/Archive.h"
#include "platform/files/File.h"
#include "records/ReadState.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/TestPara.h"
#include "tests/support/ProgramLifetime.h"
#include "tests/support/TempImage.h"
#include "tests/support/WrittenRecord.h"

namespace
{

std::string Stored(const std::string& name)
{
    return r8test::ReadHostFile(SourceDir() + "/tests/data/written/" + name);
}

// The stored component opened from the image and written again; `points` gets
// the counts of points of its components. "" when it did not open.
template <class Doc, class Count>
std::string ReadAndWriteAgain(r8test::TempImage& image, const std::string& stored, Count count, std::string& points)
{
    r8test::WriteHostFile(image.Host("Flash Disk/in.bin"), Stored(stored));
    Doc doc;
    {
        CFile file;
        if (!file.Open(u"\\Flash Disk\\in.bin", CFile::modeRead)) return {};
        CArchive ar(&file, CArchive::load);
        CReadState state;
        const BOOL loaded = doc.Load(ar, state);
        ar.Close();
        file.Close();
        if (!loaded) return {};
    }
    points = count(doc);
    CFile file;
    if (!file.Open(u"\\Flash Disk\\out.bin", CFile::modeCreate | CFile::modeWrite)) return {};
    CArchive ar(&file, CArchive::store);
    doc.Save(ar);
    ar.Close();
    file.Close();
    return r8test::ReadHostFile(image.Host("Flash Disk/out.bin"));
}

std::string Counts(const CSonicFile& f)
{
    std::string counts;
    for (int i = 0; i < f.m_arrComponents.GetSize(); ++i)
        counts += (i ? "," : "") + std::to_string(f.m_arrComponents[i].m_nPointCount);
    return counts;
}

// The parameter file opened and saved again.
template <class Para, class... Args>
std::string LoadAndSaveAgain(r8test::TempImage& image, const std::string& stored, Args... args)
{
    r8test::WriteHostFile(image.Host("Flash Disk/in.ini"), Stored(stored));
    Para para;
    if (!para.Load(u"\\Flash Disk\\in.ini", args...)) return {};
    if (!para.Save(u"\\Flash Disk\\out.ini")) return {};
    return r8test::ReadHostFile(image.Host("Flash Disk/out.ini"));
}

TEST(WrittenCopies, EachProgramOpensItsComponentAndWritesTheSameBytesAgain)
{
    r8test::TempImage image;
    struct Case {
        const char* stored;
        std::string written;
        std::string points; // per component, as the road tests took them
        const char* expected;
    };
    Case cases[3] = {{"strength.QSW", {}, {}, "4"}, {"flaw.QFW", {}, {}, "3"}, {"crack.QCW", {}, {}, "3,2"}};
    cases[0].written = ReadAndWriteAgain<CProjectDoc>(
        image, cases[0].stored, [](const CProjectDoc& d) { return Counts(d.m_SonicFile); }, cases[0].points);
    cases[1].written = ReadAndWriteAgain<CFlawDoc>(
        image, cases[1].stored, [](const CFlawDoc& d) { return std::to_string(d.CurrentSonic()->m_nPointCount); },
        cases[1].points);
    cases[2].written = ReadAndWriteAgain<CCrackDoc>(
        image, cases[2].stored, [](const CCrackDoc& d) { return Counts(d.m_sonicFile); }, cases[2].points);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const std::string stored = Stored(c.stored);
        ASSERT_GT(stored.size(), 100u) << "the stored copy is missing";
        EXPECT_EQ(c.points, c.expected);
        EXPECT_TRUE(c.written == stored) << "written " << c.written.size() << " bytes, stored " << stored.size();
    }
}

TEST(WrittenCopies, EachProgramOpensItsParameterFileAndWritesTheSameBytesAgain)
{
    r8test::TempImage image;
    struct Case {
        const char* stored;
        std::string written;
    };
    const Case cases[] = {
        {"R8Strength.ini", LoadAndSaveAgain<CTestPara>(image, "R8Strength.ini")},
        {"R8Flaw.ini", LoadAndSaveAgain<CFlawPara>(image, "R8Flaw.ini")},
        {"R8Crack.ini", LoadAndSaveAgain<CCrackPara>(image, "R8Crack.ini")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const std::string stored = Stored(c.stored);
        ASSERT_GT(stored.size(), 100u) << "the stored copy is missing";
        EXPECT_TRUE(c.written == stored) << "written " << c.written.size() << " bytes, stored " << stored.size();
    }
}

// The stored copies name the build that wrote them, and only that build may
// store them again.
TEST(WrittenCopies, OnlyTheRecordedBuildMayStoreThem)
{
    EXPECT_FALSE(r8test::RecordedWriter().empty()) << "tests/data/written/written-by names no build";
    const std::string record = "# the writer\n\n  x86_64 Clang 14.0.6 Debug sanitized \r\n";
    struct {
        const char* record;
        const char* identity;
        bool may;
    } const cases[] = {
        {record.c_str(), "x86_64 Clang 14.0.6 Debug sanitized", true},
        {record.c_str(), "arm GNU 12.2.0 Release", false},
        {record.c_str(), "x86_64 Clang 14.0.6 Debug", false},
        {"# a comment only\n", "x86_64 Clang 14.0.6 Debug sanitized", false},
        {"", "x86_64 Clang 14.0.6 Debug sanitized", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.identity) + " / " + c.record);
        EXPECT_EQ(r8test::StoreRefusal(c.record, c.identity).empty(), c.may);
    }
}

} // namespace
