// Typing into a settings field as a user does: a tap on the field opens the
// soft keyboard's modal pad, the text goes into the pad's edit and the
// keyboard's OK key accepts it. The helper libraries must be bound
// (HelperLibraries.h).
#pragma once

#include <gtest/gtest.h>

#include "keyboard/KeyboardResource.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/ui/WindowApi.h"

namespace r8test
{

inline ::testing::AssertionResult TypeThroughPad(platform::testing::UiDriver& d, UINT dialog, UINT field,
                                                 const CString& text, int waitMs)
{
    if (!d.Tap(dialog, field)) return ::testing::AssertionFailure() << "no field " << field;
    if (!d.WaitForDialog(IDD_MAINBOARD, waitMs)) return ::testing::AssertionFailure() << "no pad on " << field;
    HWND pad = d.FindDialog(IDD_MAINBOARD);
    d.OnUi([&] { ::SetWindowText(d.FindControl(IDD_MAINBOARD, IDC_PAD_EDIT), text); });
    if (!d.Tap(IDD_KEYBOARD, IDC_KEY_OK)) return ::testing::AssertionFailure() << "no OK key";
    if (!d.WaitUntil([&] { return !::IsWindow(pad); }, waitMs, "pad closed"))
        return ::testing::AssertionFailure() << "the pad stayed open on " << field;
    return ::testing::AssertionSuccess();
}

// Typing into a settings field with a PC keyboard's keys past its pad: a tap
// on the field opens the pad, Esc leaves it with the focus on the field, the
// old text is deleted with keys and `text` typed.
inline ::testing::AssertionResult TypeWithKeysPastPad(platform::testing::UiDriver& d, UINT dialog, UINT field,
                                                      const CString& text, int waitMs)
{
    if (!d.Tap(dialog, field)) return ::testing::AssertionFailure() << "no field " << field;
    const HWND pad = d.WaitForDialog(IDD_MAINBOARD, waitMs);
    if (!pad) return ::testing::AssertionFailure() << "no pad on " << field;
    d.PressKey(VK_ESCAPE);
    if (!d.WaitUntil([&] { return !::IsWindow(pad); }, waitMs, "pad left"))
        return ::testing::AssertionFailure() << "the pad stayed open on " << field;
    if (d.FocusedControl() != d.FindControl(dialog, field))
        return ::testing::AssertionFailure() << "no focus on " << field;
    d.PressKey(VK_END);
    for (int i = d.Text(dialog, field).GetLength(); i > 0; --i)
        d.PressKey(VK_BACK);
    d.TypeText(text);
    if (d.Text(dialog, field) != text) return ::testing::AssertionFailure() << "the keys did not type into " << field;
    return ::testing::AssertionSuccess();
}

} // namespace r8test
