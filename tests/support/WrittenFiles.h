// The files a testing program writes, held byte for byte against copies kept
// in the source tree (tests/data/written/), so that a change of the code that
// alters what lands on the card shows at once. One row per program; each row
// is run by that program's road test, in the binary that holds the program's
// globals (the programs' application objects cannot share one process).
//
// What would vary between runs is fixed by the road: the board's placements
// carry no noise, so every frame of a placement is the same; a point is saved
// only once the gain and delay search has settled and the frame shown was
// captured with the settings the next frames keep, so it does not matter which
// frame Save takes. The one thing the image cannot fix in the test's process is
// the calendar: the virtual clock's start is read once per process, before the
// test's image exists. The date texts the programs stamp (today and the casting
// date four weeks back) are therefore replaced by a fixed text before the
// comparison; nothing else is masked.
//
// R8_STORE_WRITTEN=1 in the environment writes the stored copies from this run
// instead of comparing (the reference is the code of the day they are made),
// in the build that tests/data/written/written-by names only (WrittenRecord.h):
// any other build refuses and stores nothing. Each road test holding these
// comparisons also runs them alone, labelled data, so the cross build for CI
// compares the instrument's bytes too.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "acquisition/Sample.h"
#include "acquisition/WaveView.h"
#include "platform/base/SystemTime.h"
#include "platform/testing/harness/UiSession.h"
#include "records/SonicPoint.h"
#include "tests/support/ProgramLifetime.h"
#include "tests/support/TempImage.h"
#include "tests/support/WrittenRecord.h"

namespace r8test
{

// One program's written files: the component and its parameter file, as host
// paths below the image's root, and the stored copies' names.
struct WrittenCase {
    const char* program;
    const char* component;       // below the image root
    const char* storedComponent; // below tests/data/written/
    const char* parameters;
    const char* storedParameters;
};

inline constexpr WrittenCase kWrittenCases[] = {
    {"strength", "/Storage Card/R8Data/R8Strength/ROAD/未命名.QSW", "strength.QSW",
     "/Flash Disk/V8Uzoz/R8X00Strength/R8Strength.ini", "R8Strength.ini"},
    {"flaw", "/Storage Card/R8Data/R8Flaw/ROAD/未命名.QFW", "flaw.QFW", "/Flash Disk/V8Uzoz/R8X00Flaw/R8Flaw.ini",
     "R8Flaw.ini"},
    {"crack", "/Storage Card/R8Data/R8Crack/ROAD/BEAM-1.QCW", "crack.QCW", "/Flash Disk/V8Uzoz/R8X00Crack/R8Crack.ini",
     "R8Crack.ini"},
};

inline const WrittenCase& WrittenCaseOf(const std::string& program)
{
    for (const WrittenCase& c : kWrittenCases)
        if (program == c.program) return c;
    ADD_FAILURE() << "no written-files case for " << program;
    return kWrittenCases[0];
}

// The date texts a run stamps, as the files hold them (GBK), and their
// stand-in of the same length.
inline std::string MaskDates(std::string bytes)
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    std::tm today{};
    today.tm_year = now.wYear - 1900;
    today.tm_mon = now.wMonth - 1;
    today.tm_mday = now.wDay;
    today.tm_hour = 12;
    std::vector<std::tm> days{today};
    std::tm casting = today;
    casting.tm_mday -= 28;
    std::mktime(&casting);
    days.push_back(casting);
    for (const std::tm& day : days) {
        char text[32];
        // "年", "月", "日" in GBK.
        std::snprintf(text, sizeof text, "%04d\xC4\xEA%02d\xD4\xC2%02d\xC8\xD5", day.tm_year + 1900, day.tm_mon + 1,
                      day.tm_mday);
        const std::string date = text;
        const std::string stand = "2000\xC4\xEA"
                                  "01\xD4\xC2"
                                  "01\xC8\xD5";
        for (std::size_t at = bytes.find(date); at != std::string::npos; at = bytes.find(date, at + stand.size()))
            bytes.replace(at, date.size(), stand);
    }
    return bytes;
}

// The written file at `hostPath` against the stored copy `stored`; the first
// differing offset and both bytes on a mismatch.
inline void ExpectWrittenAsStored(const std::string& hostPath, const std::string& stored)
{
    SCOPED_TRACE(stored);
    ASSERT_TRUE(std::filesystem::exists(hostPath)) << hostPath << " was not written";
    const std::string written = MaskDates(ReadHostFile(hostPath));
    const std::string storedPath = SourceDir() + "/tests/data/written/" + stored;
    if (const char* store = std::getenv("R8_STORE_WRITTEN"); store && std::string(store) == "1") {
        const std::string refusal =
            StoreRefusal(ReadHostFile(SourceDir() + "/tests/data/written/written-by"), BuildIdentity());
        ASSERT_TRUE(refusal.empty()) << "R8_STORE_WRITTEN=1 refused, nothing stored: " << refusal;
        WriteHostFile(storedPath, written);
        std::printf("stored %s (%zu bytes)\n", storedPath.c_str(), written.size());
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(storedPath)) << storedPath << " is missing";
    const std::string expected = ReadHostFile(storedPath);
    if (written == expected) return;
    std::size_t at = 0;
    while (at < written.size() && at < expected.size() && written[at] == expected[at])
        ++at;
    char text[160];
    auto byteAt = [](const std::string& bytes, std::size_t i) {
        char b[8];
        if (i < bytes.size())
            std::snprintf(b, sizeof b, "0x%02X", static_cast<unsigned char>(bytes[i]));
        else
            std::snprintf(b, sizeof b, "end");
        return std::string(b);
    };
    std::snprintf(text, sizeof text, "first difference at offset %zu (0x%zX): stored %s, written %s", at, at,
                  byteAt(expected, at).c_str(), byteAt(written, at).c_str());
    ADD_FAILURE() << text << "; sizes stored " << expected.size() << ", written " << written.size();
}

inline void ExpectWrittenAsStored(const std::string& imageRoot, const WrittenCase& c)
{
    ExpectWrittenAsStored(imageRoot + c.component, c.storedComponent);
    ExpectWrittenAsStored(imageRoot + c.parameters, c.storedParameters);
}

// The view shows the placement's reading from a frame captured with the gain
// and delay the search settled on: every later frame of the placement is the
// same, whichever one Save takes.
template <class Dlg>
bool WaitForSettledReading(platform::testing::UiDriver& d, Dlg& dlg, double soundTime, double tolerance)
{
    return d.WaitUntil(
        [&] {
            const CSonicPoint* p = dlg.m_pWaveView->m_pPoint;
            CSample* s = dlg.GetSample();
            return p && s && p->m_nValid == 1 && std::fabs(p->m_fSoundTime - soundTime) <= tolerance &&
                   s->m_bAdjustDone == 1 && s->m_nFrameGain == s->GetGain() && s->m_nFrameDelay == s->GetDelay();
        },
        30000, "a settled reading");
}

} // namespace r8test
