// Esc and Enter on a testing program's settings page, reached as an operator
// reaches them: Para., a tap on a typed field (the pad opens), a value typed
// on the pad, the field tapped again and the pad left with Esc (the focus is
// back on the field), then the key. The page never ends itself on a key: Esc
// cancels the settings dialog (the block keeps its value) and Enter confirms
// it (the typed value is stored); either way the dialog is gone and the page
// is back, hidden, in the main dialog.
//
// One row per program; each row is run by that program's settings test, in the
// binary that holds the program's globals, with the keyboard library of the
// test's image (the including target is built with KEYBOARD).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "framework/PromptDlg.h"
#include "framework/UiState.h"
#include "keyboard/KeyboardResource.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/ui/WindowApi.h"
#include "tests/support/HelperLibraries.h"
#include "tests/support/MainDialogRun.h"

namespace r8test
{

struct SettingsKeysCase {
    const char* program;
    int field; // a field of the page typed on the pad
    const char16_t* typed;
    float value; // what the block stores of it
};

inline constexpr SettingsKeysCase kSettingsKeysCases[] = {
    {"strength", 1126, u"350", 350.0f}, // 测距 / Distance
    {"flaw", 1126, u"350.5", 350.5f},   // 测距 / Distance
    {"crack", 1127, u"45.5", 45.5f},    // 步距 / Step
};

inline const SettingsKeysCase& SettingsKeysCaseOf(const std::string& program)
{
    for (const SettingsKeysCase& c : kSettingsKeysCases)
        if (program == c.program) return c;
    ADD_FAILURE() << "no settings-keys case for " << program;
    return kSettingsKeysCases[0];
}

// The settings dialog (134) and its page (135) are the same in every program.
template <class MainDlg>
void ExpectPageKeysReachTheSettingsDialog(platform::testing::UiSession& ui, const SettingsKeysCase& c,
                                          float (*stored)())
{
    constexpr UINT kSettings = 134, kPage = 135;
    constexpr int kWaitMs = 30000;
    using platform::testing::UiDriver;
    const bool bind = theApp.m_hKeyboardDll == nullptr;
    if (bind) {
        InstallHelperLibraries(ui.Image().Root());
        ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });
    }
    for (const int key : {VK_ESCAPE, VK_RETURN}) {
        SCOPED_TRACE(key == VK_ESCAPE ? "Esc" : "Enter");
        const float before = stored();
        ASSERT_NE(before, c.value);
        RunMainDialog<MainDlg>(ui, [&](UiDriver& d, MainDlg&) {
            const HWND main = d.FindDialog(MainDlg::IDD);
            ASSERT_TRUE(d.Tap(MainDlg::IDD, MainDlg::IDC_PARAM));
            ASSERT_TRUE(d.WaitForDialog(kSettings, kWaitMs));
            const HWND settings = d.FindDialog(kSettings);
            const HWND field = d.FindControl(kPage, static_cast<UINT>(c.field));
            ASSERT_TRUE(field);
            const HWND page = ::GetParent(field);

            ASSERT_TRUE(d.Tap(kPage, static_cast<UINT>(c.field)));
            ASSERT_TRUE(d.WaitForDialog(IDD_MAINBOARD, kWaitMs));
            HWND pad = d.FindDialog(IDD_MAINBOARD);
            d.OnUi([&] { ::SetWindowText(d.FindControl(IDD_MAINBOARD, IDC_PAD_EDIT), c.typed); });
            ASSERT_TRUE(d.Tap(IDD_KEYBOARD, IDC_KEY_OK));
            ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(pad); }, kWaitMs, "pad closed"));
            EXPECT_EQ(d.Text(kPage, static_cast<UINT>(c.field)), CString(c.typed));

            ASSERT_TRUE(d.Tap(kPage, static_cast<UINT>(c.field)));
            ASSERT_TRUE(d.WaitForDialog(IDD_MAINBOARD, kWaitMs));
            pad = d.FindDialog(IDD_MAINBOARD);
            d.PressKey(VK_ESCAPE);
            ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(pad); }, kWaitMs, "pad left with Esc"));
            EXPECT_EQ(d.FocusedControl(), field);

            d.PressKey(key);
            const bool ended = d.WaitUntil([&] { return !::IsWindow(settings); }, kWaitMs, "the settings dialog ended");
            EXPECT_TRUE(ended) << "the page hid itself and left the dialog blank";
            if (!ended) {
                // Ended with its Cancel, so that the main dialog can end too.
                d.OnUi([&] { ::PostMessage(settings, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
                ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(settings); }, kWaitMs, "cancelled"));
            }
            d.OnUi([&] {
                EXPECT_EQ(::GetParent(page), main) << "the page given back";
                EXPECT_FALSE(::IsWindowVisible(page));
            });
        });
        EXPECT_EQ(stored(), key == VK_RETURN ? c.value : before);
    }
    if (bind) UnbindHelperLibraries(theApp);
}

// The pad opened by a New button of the page instead of a tap on a field. Once
// the pad is gone the keys are on the page, on a shown window that takes them:
// the field the pad typed into when that takes keys, else (a name that may
// change only through New) the button that opened the pad. Esc there is the
// settings dialog's Cancel, never the main screen's Exit. Rows: New component
// left with Esc and with a fresh name taken, New project left with Esc, each
// with nothing measured and with data taken (the names are then locked).
struct PadOpenerCase {
    int button;           // the New button tapped
    int field;            // the field the pad types into
    const char16_t* name; // typed and taken with OK; nullptr: the pad left with Esc
    bool dataTaken;
};

inline constexpr PadOpenerCase kPadOpenerCases[] = {
    {1022, 1023, nullptr, false}, {1022, 1023, u"KeysNew1", false}, {1021, 1019, nullptr, false},
    {1022, 1023, nullptr, true},  {1021, 1019, nullptr, true},
};

template <class MainDlg> void ExpectPadOpenersLeaveTheKeysOnThePage(platform::testing::UiSession& ui)
{
    constexpr UINT kSettings = 134, kPage = 135;
    constexpr int kWaitMs = 30000;
    using platform::testing::UiDriver;
    const bool bind = theApp.m_hKeyboardDll == nullptr;
    if (bind) {
        InstallHelperLibraries(ui.Image().Root());
        ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });
    }
    for (const PadOpenerCase& c : kPadOpenerCases) {
        SCOPED_TRACE(::testing::Message() << "New " << c.button << (c.name ? " with a fresh name" : " left with Esc")
                                          << (c.dataTaken ? ", data taken" : ", nothing measured"));
        RunMainDialog<MainDlg>(ui, [&](UiDriver& d, MainDlg&) {
            d.OnUi([&] { g_UiState.m_bDataTaken = c.dataTaken ? 1 : 0; });
            ASSERT_TRUE(d.Tap(MainDlg::IDD, MainDlg::IDC_PARAM));
            const HWND settings = d.WaitForDialog(kSettings, kWaitMs);
            ASSERT_TRUE(settings);
            const HWND button = d.FindControl(kPage, static_cast<UINT>(c.button));
            const HWND field = d.FindControl(kPage, static_cast<UINT>(c.field));
            ASSERT_TRUE(button && field);

            ASSERT_TRUE(d.Tap(kPage, static_cast<UINT>(c.button)));
            const HWND pad = d.WaitForDialog(IDD_MAINBOARD, kWaitMs);
            ASSERT_TRUE(pad);
            if (c.name) {
                d.OnUi([&] { ::SetWindowText(d.FindControl(IDD_MAINBOARD, IDC_PAD_EDIT), c.name); });
                ASSERT_TRUE(d.Tap(IDD_KEYBOARD, IDC_KEY_OK));
            } else {
                d.PressKey(VK_ESCAPE);
            }
            ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(pad); }, kWaitMs, "the pad gone"));
            if (c.name) {
                EXPECT_EQ(d.Text(kPage, static_cast<UINT>(c.field)), CString(c.name));
            }

            const HWND focus = d.FocusedControl();
            bool fieldTakesKeys = false, takes = false, onField = false;
            d.OnUi([&] {
                fieldTakesKeys = ::IsWindowEnabled(field) && ::IsWindowVisible(field);
                takes = focus && ::IsWindowVisible(focus) && ::IsWindowEnabled(focus) && ::IsChild(settings, focus);
                onField = focus == field || ::IsChild(field, focus);
            });
            EXPECT_TRUE(takes) << "the keys are with no shown window of the settings";
            if (fieldTakesKeys) {
                EXPECT_TRUE(onField) << "the keys are not on the field";
            } else {
                EXPECT_EQ(focus, button) << "the keys are not on the button that opened the pad";
            }

            d.PressKey(VK_ESCAPE);
            const bool ended = d.WaitUntil([&] { return !::IsWindow(settings); }, kWaitMs, "the settings cancelled");
            EXPECT_TRUE(ended) << "Esc did not cancel the settings";
            EXPECT_EQ(d.FindDialog(CPromptDlg::IDD), nullptr) << "Esc reached the main screen";
            if (HWND question = d.FindDialog(CPromptDlg::IDD)) {
                d.PressKey(VK_ESCAPE);
                d.WaitUntil([&] { return !::IsWindow(question); }, kWaitMs, "the question answered");
            }
            if (!ended) {
                d.OnUi([&] { ::PostMessage(settings, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
                ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(settings); }, kWaitMs, "cancelled"));
            }
            d.OnUi([] { g_UiState.m_bDataTaken = 0; });
        });
        if (::testing::Test::HasFatalFailure()) break;
    }
    if (bind) UnbindHelperLibraries(theApp);
}

} // namespace r8test
