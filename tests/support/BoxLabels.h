// The label walk's looks at what a testing program shows over its main screen
// in more than one way: the button panel in every sampling state, the re-test
// question in each of its three forms, and every message of the language file
// in use as the message box lays it out. Each one is looked at with CutLabels
// through a LabelWalk, so a caption or a line that does not show whole, or a
// line break that cuts a word, is named with the state or the message.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "framework/ButtonPanel.h"
#include "framework/LangText.h"
#include "framework/PromptDlg.h"
#include "framework/PromptReSample.h"
#include "framework/UiState.h"
#include "platform/ui/WindowApi.h"
#include "tests/support/DialogLabels.h"

// The panel as each sampling state shows it (idle with data; sampling,
// re-test and zero calibration, each with and without data), then, where only
// its upper half shows, at the whole rectangle as the size button makes it;
// then each of the panel's texts of the language file in one of its cells.
// On the UI thread; the UI state is left as it was.
inline void LookAtPanelInEveryState(LabelWalk& walk, CButtonPanel& panel)
{
    const SHORT state = g_UiState.m_nSampleState;
    const int data = g_UiState.m_bDataTaken;
    const std::string language = walk.language;
    for (int s : {0, 1, 3, 4}) {
        for (int taken : {1, 0}) {
            g_UiState.m_nSampleState = static_cast<SHORT>(s);
            g_UiState.m_bDataTaken = taken;
            walk.language = language + " state " + std::to_string(s) + (taken ? "" : " no data");
            if (panel.SendMessage(WM_SHOW_BUTTON_PANEL, 0, 0) == 0) continue;
            walk.Look(panel.GetSafeHwnd());
            CRect shown;
            panel.GetWindowRect(&shown);
            if (shown.Height() < g_UiState.m_rcButtonPanel.Height()) {
                walk.language += " enlarged";
                panel.MoveWindow(&g_UiState.m_rcButtonPanel, TRUE);
                walk.Look(panel.GetSafeHwnd());
            }
            panel.ShowWindow(SW_HIDE);
        }
    }
    // The panel's other texts (1-8 and 13-20) caption nothing today; each is
    // looked at in a laid-out cell all the same, should a layout read it.
    g_UiState.m_nSampleState = 0;
    g_UiState.m_bDataTaken = 1;
    panel.SendMessage(WM_SHOW_BUTTON_PANEL, 0, 0);
    if (CWnd* cell = panel.GetDlgItem(CButtonPanel::IDC_PANEL_BUTTON1)) {
        for (int n = 1; n <= 24; ++n) {
            const CString text = LoadLangMessage(n, g_UiState.m_strLangFile);
            if (text.IsEmpty()) continue;
            cell->SetWindowText(text);
            walk.language = language + " MSG_" + std::to_string(n);
            walk.Look(panel.GetSafeHwnd());
        }
    }
    panel.ShowWindow(SW_HIDE);
    walk.language = language;
    g_UiState.m_nSampleState = state;
    g_UiState.m_bDataTaken = data;
}

// The re-test question asking to start one, to end one with points still to
// measure, and to end one on a full component, with numbers of two digits.
// From the test thread.
inline void LookAtRetestQuestions(LabelWalk& walk)
{
    int retesting = 0, counter = 0, loaded = 0;
    walk.d.OnUi([&] {
        retesting = g_UiState.m_bRetesting;
        counter = g_UiState.m_nPointCounter;
        loaded = g_UiState.m_bFileLoaded;
    });
    // 50 groups of 10: point 490 is the tenth of group 49; 299 measured ones
    // leave the tenth of group 30 next.
    const struct {
        int retesting;
        int measured;
    } forms[] = {{0, 299}, {1, 299}, {1, 500}};
    for (const auto& f : forms) {
        walk.d.OnUi([&] {
            g_UiState.m_bRetesting = f.retesting;
            g_UiState.m_nPointCounter = 489;
            g_UiState.m_bFileLoaded = 0;
        });
        const int measured = f.measured;
        walk.Modal(CPromptReSample::IDD, [measured] {
            CPromptReSample question(RetestCounts{50, 10, measured});
            question.DoModal();
        });
    }
    walk.d.OnUi([&] {
        g_UiState.m_bRetesting = retesting;
        g_UiState.m_nPointCounter = counter;
        g_UiState.m_bFileLoaded = static_cast<SHORT>(loaded);
    });
}

// `text` with each conversion filled as a message shows it at its widest
// usual: a count or number of two digits, a zero-padded one at its width, a
// time with two decimals, a point's name for a string.
inline CString WithSampleValues(const CString& text)
{
    const std::u16string in(text.Str());
    std::u16string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != u'%' || i + 1 == in.size()) {
            out += in[i];
            continue;
        }
        std::size_t j = i + 1;
        if (in[j] == u'%') {
            out += u'%';
            i = j;
            continue;
        }
        std::u16string flags;
        while (j < in.size() && ((in[j] >= u'0' && in[j] <= u'9') || in[j] == u'.'))
            flags += in[j++];
        if (j == in.size()) {
            out += in.substr(i);
            break;
        }
        const char16_t conversion = in[j];
        if (conversion == u'd') {
            // "%03d" at its width; a plain "%d" a number of two digits.
            std::size_t width = 0;
            if (!flags.empty() && flags[0] == u'0')
                for (char16_t digit : flags)
                    width = width * 10 + static_cast<std::size_t>(digit - u'0');
            out += std::u16string(std::max<std::size_t>(width, 2), u'8');
        } else if (conversion == u'f') {
            out += u"100.00";
        } else if (conversion == u's') {
            out += u"001-02";
        } else {
            out += in.substr(i, j - i + 1);
        }
        i = j;
    }
    return CString(out.c_str());
}

// Every message of the language file in use ("MSG_1" on), but those of
// `elsewhere` (texts another screen shows, looked at there), put into an open
// message box by the box's own layout step and looked at there: one box, its
// text replaced message by message. From the test thread.
inline void LookAtEveryMessage(LabelWalk& walk, const std::set<int>& elsewhere)
{
    SHORT mode = 0;
    CString prompt;
    walk.d.OnUi([&] {
        mode = g_UiState.m_nPromptMode;
        prompt = g_UiState.m_strPromptText;
    });
    walk.d.Later([] {
        g_UiState.m_nPromptMode = 1;
        g_UiState.m_strPromptText = u"";
        CPromptDlg box;
        box.DoModal();
    });
    if (!walk.d.WaitForDialog(CPromptDlg::IDD, LabelWalk::kWaitMs)) {
        ADD_FAILURE() << "the message box did not open (" << walk.language << ")";
        return;
    }
    const std::string language = walk.language;
    int measured = 0;
    walk.d.OnUi([&] {
        HWND hwnd = walk.d.FindDialog(CPromptDlg::IDD);
        auto* box = dynamic_cast<CPromptDlg*>(CWnd::FromHandlePermanent(hwnd));
        if (!box) return;
        for (int n = 1; n < 1000; ++n) {
            if (elsewhere.count(n)) continue;
            const CString text = LoadLangMessage(n, g_UiState.m_strLangFile);
            if (text.IsEmpty()) continue;
            g_UiState.m_strPromptText = WithSampleValues(text);
            box->ArrangeButtons();
            walk.language = language + " MSG_" + std::to_string(n);
            walk.Look(hwnd);
            ++measured;
        }
    });
    walk.language = language;
    EXPECT_GT(measured, 0) << language;
    walk.Close(CPromptDlg::IDD);
    walk.d.OnUi([&] {
        g_UiState.m_nPromptMode = mode;
        g_UiState.m_strPromptText = prompt;
    });
}

// The messages that the message box never shows, each looked at where it is
// shown: the panel's captions (only 9-12 and 21-24 are read), the re-test
// question's texts and the program's `headings`, the column headings of its
// grids, which break their lines where a column is narrow ("Distance / (mm)")
// and are drawn by the grid.
inline std::set<int> MessagesShownElsewhere(const std::set<int>& headings)
{
    std::set<int> shown = headings;
    for (int n = 1; n <= 24; ++n)
        shown.insert(n);
    for (int n = 48; n <= 54; ++n)
        shown.insert(n);
    return shown;
}
