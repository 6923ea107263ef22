// A walk through every dialog of a program that looks at each one's texts with
// CutLabels: the script opens a dialog as the program does (or as the program's
// own code would, called from the UI thread), LabelsOf notes what CutLabels
// finds, named by language and template, and closes it. In the end every
// template of the program's modules must have been looked at.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/resources/ResourceScript.h"
#include "platform/testing/harness/UiDriver.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/WindowApi.h"
#include "tests/support/CutLabels.h"
#include "tests/support/ProgramLifetime.h"

struct LabelWalk {
    platform::testing::UiDriver& d;
    std::string language;
    std::vector<std::string> found;

    static constexpr int kWaitMs = 30000;

    // CutLabels on the dialog `hwnd` (on the UI thread).
    void Look(HWND hwnd)
    {
        const UINT idd = platform::testing::TemplateOf(hwnd);
        for (const std::string& f : CutLabels(hwnd))
            found.push_back(language + " " + std::to_string(idd) + ": " + f);
    }
    // The topmost shown dialog of template `idd`, once it is there.
    bool Look(UINT idd)
    {
        if (!d.WaitForDialog(idd, kWaitMs)) {
            ADD_FAILURE() << "dialog " << idd << " did not open (" << language << ")";
            return false;
        }
        d.OnUi([&] { Look(d.FindDialog(idd)); });
        return true;
    }
    // Ends the modal dialog of template `idd` as Cancel would, without its own
    // Cancel handling, and waits until it is gone.
    void Close(UINT idd)
    {
        HWND dialog = nullptr;
        d.OnUi([&] {
            dialog = d.FindDialog(idd);
            if (auto* wnd = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(dialog)))
                wnd->EndDialog(IDCANCEL);
            else if (dialog)
                ::PostMessage(dialog, WM_CLOSE, 0, 0);
        });
        EXPECT_TRUE(
            d.WaitUntil([&] { return !::IsWindow(dialog) || !::IsWindowVisible(dialog); }, kWaitMs, "dialog closed"));
    }
    // `open` runs on the UI thread (a modal dialog's loop runs inside it); the
    // dialog `idd` it shows is looked at and closed.
    void Modal(UINT idd, std::function<void()> open)
    {
        d.Later(std::move(open));
        if (Look(idd)) Close(idd);
    }
};

// One finding a line, for a failure message that shows them all.
inline std::string Lines(const std::vector<std::string>& found)
{
    std::string text;
    for (const std::string& f : found)
        text += f + "\n";
    return text;
}

// The dialog templates a module's resource script holds.
inline std::set<UINT> TemplatesOf(const std::string& module)
{
    const std::string path = SourceDir() + "/resources/" + module + "/resources.txt";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    platform::res::ScriptError error;
    const auto script = platform::res::ParseResourceScript(text.str(), &error);
    std::set<UINT> ids;
    if (!script) {
        ADD_FAILURE() << path << ":" << error.line << ": " << error.message;
        return ids;
    }
    for (const auto& [id, dialog] : script->dialogs)
        ids.insert(id);
    return ids;
}

// The templates of `modules` that no walk looked at.
inline std::vector<UINT> NotLookedAt(const std::vector<std::string>& modules)
{
    std::vector<UINT> missing;
    for (const std::string& module : modules)
        for (UINT id : TemplatesOf(module))
            if (!CheckedTemplates().count(id)) missing.push_back(id);
    return missing;
}
