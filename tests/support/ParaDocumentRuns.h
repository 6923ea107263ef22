// The parameter block's exchange with a component document, run alike for the
// three testing programs' blocks: a settings OK given a component in hand, and
// a component measured under a damaged parameter file saved and opened again.
// Each program's test names its cases and lays out its own component; the run
// over them is this one.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "records/ReadState.h"
#include "tests/strength/data/RecordBytes.h"
#include "tests/support/ParamImageBytes.h"
#include "tests/support/TempImage.h"
#include "tests/support/UnchangedSettings.h"

namespace r8test
{

// One field changed in the settings and what it must change in the component.
template <class Para, class Doc> struct ShownBlockCase {
    const char* what;
    std::function<void(Para&)> change;
    std::function<void(Doc&)> expected;
};

// A settings OK on a component in hand gives it only the fields changed in the
// dialog: an unchanged one leaves the component's value, also one the block
// would not take from the file. `asFound` lays out the component (named ZL-2)
// as an older or edited file leaves it; compared as the saved file's bytes.
template <class Para, class Doc>
void ExpectApplyWithTheShownBlockChangesOnly(const std::vector<ShownBlockCase<Para, Doc>>& cases,
                                             const std::function<void(Doc&)>& asFound)
{
    TempImage image;
    const auto bytes = [&](Doc& doc) { return StoreBytes(image, [&](CArchive& ar) { doc.Save(ar); }); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Doc doc;
        asFound(doc);
        Para para;
        ASSERT_EQ(para.FetchFromDocument(&doc, u"ZL-2"), 1);
        const Para shown(para);
        c.change(para);
        ASSERT_EQ(para.ApplyToDocument(&doc, &shown), 1);
        Doc expected;
        asFound(expected);
        c.expected(expected);
        EXPECT_EQ(FirstDifference(bytes(expected), bytes(doc)), "");
    }
}

// One way a parameter file is damaged.
template <class Para> struct DamagedParaCase {
    const char* what;
    std::function<void(Para&)> damage;
};

// The damages every program's block is held against: a zero time no
// calibration and no typing gives, a voltage the board makes noise with, a
// register-8 setting the board does not know.
template <class Para> std::vector<DamagedParaCase<Para>> DamagedBlocks()
{
    return {
        {"zero time -500", [](Para& p) { p.m_fZeroTime = -500.0f; }},
        {"zero time 1e30", [](Para& p) { p.m_fZeroTime = 1e30f; }},
        {"voltage 7", [](Para& p) { p.m_nVoltage = 7; }},
        {"register 8 = 60000", [](Para& p) { p.m_nReg08 = 60000; }},
    };
}

// DamagedBlocks and a trigger mode the board does not know.
template <class Para> std::vector<DamagedParaCase<Para>> DamagedTriggeredBlocks()
{
    std::vector<DamagedParaCase<Para>> cases = DamagedBlocks<Para>();
    cases.push_back({"trigger mode 9", [](Para& p) { p.m_nTriggerMode = 9; }});
    return cases;
}

// A component measured under a damaged parameter file is one the program opens
// again: the block is read from the damaged file's image, a new component takes
// it (`newDocument`), `measure` gives it readings and checks what they hold,
// and the component saved and opened again gives a block of the default zero
// time.
template <class Para, class Doc>
void ExpectMeasuredUnderADamagedFileOpensAgain(const std::vector<DamagedParaCase<Para>>& cases,
                                               const std::function<void(Doc&, const Para&)>& newDocument,
                                               const std::function<void(Doc&, const Para&)>& measure)
{
    TempImage image;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Para damaged;
        c.damage(damaged);
        const Para para = ReadImageBytes(Image(damaged), Para());
        Doc doc;
        newDocument(doc, para);
        ASSERT_EQ(para.ApplyToDocument(&doc), 1);
        measure(doc, para);

        const std::string bytes = StoreBytes(image, [&](CArchive& ar) { doc.Save(ar); });
        Doc back;
        newDocument(back, Para());
        CReadState state;
        BOOL read = FALSE;
        LoadBytes(image, bytes, [&](CArchive& ar) { read = back.Load(ar, state); });
        ASSERT_TRUE(read);
        Para opened;
        EXPECT_EQ(opened.FetchFromDocument(&back, u"GJ-1"), 1);
        EXPECT_EQ(opened.m_fZeroTime, 10.0f);
    }
}

} // namespace r8test
