// Enter on a settings picker keeps the value, over the three testing programs'
// settings: Para., where the field lies Advanced (and a page of it), a tap on
// the field as a user opens its picker, Enter, then OK on each window. The
// picker opens with the keys on the option the field shows, pressed; Enter
// leaves the field as it was and the parameter file keeps every byte. Each
// program's settings test runs its own rows (the programs' globals cannot
// share one process), each row with the block holding an option other than
// the first, in each language whose texts differ.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/ChooseDlg.h"
#include "framework/SamplingFields.h"
#include "platform/gdi/Gdi.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "platform/ui/WindowApi.h"
#include "tests/support/MainDialogRun.h"
#include "tests/support/TempImage.h"
#include "tests/support/UnchangedSettings.h"

namespace r8test
{

// Where a picker's field lies and how the parameter block is set so that it
// shows an option other than the first.
struct PickerField {
    const char* what;
    UINT dialog; // the template of the window that holds the field
    UINT field;
    bool advanced;      // reached through the settings' Advanced
    UINT pageButton;    // a button of the advanced dialog that shows the field's page (0: none)
    bool bothLanguages; // the options read differently in English
};

// A row: the field and what the block holds for it.
template <class Block> struct PickerRow {
    PickerField field;
    std::function<void(Block&)> set;
};

// The sampling group of an advanced dialog, as every program's block names it.
template <class Block> std::vector<PickerRow<Block>> SamplingPickerRows()
{
    constexpr UINT kAdvancedDlg = 137;
    return {
        {{"interval", kAdvancedDlg, SamplingFields::IDC_INTERVAL, true, 0, false},
         [](Block& b) { b.m_fInterval = 0.4f; }},
        {{"length", kAdvancedDlg, SamplingFields::IDC_LENGTH, true, 0, false},
         [](Block& b) { b.m_nSampleLength = 2048; }},
        {{"voltage", kAdvancedDlg, SamplingFields::IDC_VOLTAGE, true, 0, false}, [](Block& b) { b.m_nVoltage = 500; }},
        {{"channel", kAdvancedDlg, SamplingFields::IDC_CHANNEL, true, 0, true}, [](Block& b) { b.m_nChannel = 2; }},
    };
}

namespace picker
{

inline std::string Utf8(const CString& text)
{
    return platform::text::WideToUtf8(text.Str());
}

constexpr UINT kSettings = 134, kAdvancedButton = 1024, kAdvanced = 137;
constexpr int kWaitMs = 30000;

inline ::testing::AssertionResult CloseWithOk(platform::testing::UiDriver& d, UINT idd)
{
    const HWND dialog = d.FindDialog(idd);
    if (!dialog) return ::testing::AssertionFailure() << "no window " << idd;
    if (!d.Tap(idd, IDOK)) return ::testing::AssertionFailure() << "no OK on " << idd;
    if (!d.WaitUntil([&] { return !::IsWindow(dialog) || !::IsWindowVisible(dialog); }, kWaitMs, "closed"))
        return ::testing::AssertionFailure() << "OK did not close " << idd;
    return ::testing::AssertionSuccess();
}

// The options and the cancel button of the picker `panel` whose caption, as
// it is drawn, does not lie wholly inside its button's face with room beside
// it: cut at an end ("urfac" for "Surface"), or nearer than 2 pixels to the
// button's 2-pixel raised edge ("Corner" drawn edge to edge). Findings in
// UTF-8; none when every caption reads whole. Call on the UI thread.
inline std::vector<std::string> CaptionsNotInTheirCells(HWND panel)
{
    constexpr int kEdge = 2, kClear = 2;
    std::vector<std::string> found;
    for (HWND button = ::GetWindow(panel, GW_CHILD); button; button = ::GetWindow(button, GW_HWNDNEXT)) {
        std::vector<platform::gdi::DrawnText> drawn;
        platform::gdi::SetTextObserver([&](const platform::gdi::DrawnText& t) {
            if (t.text.find_first_not_of(u' ') != std::u16string::npos) drawn.push_back(t);
        });
        ::RedrawWindow(button, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        platform::gdi::SetTextObserver({});
        RECT client{};
        ::GetClientRect(button, &client);
        for (const auto& t : drawn) {
            const bool cut = t.shown.left > t.box.left || t.shown.right < t.box.right;
            const bool edge = t.box.left < client.left + kEdge + kClear || t.box.right > client.right - kEdge - kClear;
            if (cut || edge)
                found.push_back((cut ? "cut: " : "at the edge: ") + platform::text::WideToUtf8(t.text) + " (" +
                                std::to_string(t.box.right - t.box.left) + " of " +
                                std::to_string(client.right - client.left) + " pixels)");
        }
    }
    return found;
}

} // namespace picker

// One row in one language: `setUp` puts the option into the program's block
// and saves it as the parameter file (host path `paraFile`) before the main
// dialog runs.
template <class MainDlg>
void ExpectEnterOnThePickerKeepsTheValue(platform::testing::UiSession& ui, const PickerField& c,
                                         const std::string& paraFile, const std::function<void()>& setUp)
{
    using namespace picker;
    using platform::testing::UiDriver;
    setUp();
    const std::string before = ReadHostFile(paraFile);
    ASSERT_FALSE(before.empty());
    RunMainDialog<MainDlg>(ui, [&](UiDriver& d, MainDlg&) {
        ASSERT_TRUE(d.Tap(MainDlg::IDD, MainDlg::IDC_PARAM));
        ASSERT_TRUE(d.WaitForDialog(kSettings, kWaitMs));
        if (c.advanced) {
            ASSERT_TRUE(d.Tap(kSettings, kAdvancedButton));
            ASSERT_TRUE(d.WaitForDialog(kAdvanced, kWaitMs));
            if (c.pageButton) {
                ASSERT_TRUE(d.Tap(kAdvanced, c.pageButton));
                ASSERT_TRUE(d.WaitUntil([&] { return d.IsVisible(c.dialog, c.field); }, kWaitMs, "the page"));
            }
        }
        const CString shown = d.Text(c.dialog, c.field);
        ASSERT_TRUE(d.Tap(c.dialog, c.field));
        const HWND panel = d.WaitForDialog(CChooseDlg::IDD, kWaitMs);
        ASSERT_TRUE(panel) << "no picker";
        d.OnUi([&] { EXPECT_EQ(CaptionsNotInTheirCells(panel), std::vector<std::string>{}) << "options cut"; });
        // The keys on the pressed option, the one the field shows, not the first.
        const HWND focus = d.FocusedControl();
        CString focusText;
        int focusId = 0;
        bool focusChecked = false;
        d.OnUi([&] {
            if (!focus || ::GetParent(focus) != panel) return;
            CWnd::FromHandle(focus)->GetWindowText(focusText);
            focusId = ::GetDlgCtrlID(focus);
            focusChecked = ::SendMessage(focus, BM_GETCHECK, 0, 0) == BST_CHECKED;
        });
        EXPECT_EQ(Utf8(focusText), Utf8(shown)) << "the keys are not on the option the field shows";
        EXPECT_TRUE(focusChecked) << "the keys are not on the pressed option";
        EXPECT_GT(focusId, static_cast<int>(CChooseDlg::IDC_FIRST_CHOICE)) << "the row shows the first option";
        d.PressKey(VK_RETURN);
        ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(panel); }, kWaitMs, "the picker closed"));
        EXPECT_EQ(Utf8(d.Text(c.dialog, c.field)), Utf8(shown)) << "Enter changed the field";
        if (c.advanced) {
            ASSERT_TRUE(CloseWithOk(d, kAdvanced));
        }
        ASSERT_TRUE(CloseWithOk(d, kSettings));
    });
    EXPECT_EQ(FirstDifference(before, ReadHostFile(paraFile)), "") << "the parameter file changed";
}

} // namespace r8test
