// The caption check on small layouts made in place, in a font of the dialogs'
// line height (30 pixels): a label's text counts as touching what another
// control draws up to its edge beside it in its row (an edit's or a button's
// border, a check box's mark, a group box's frame) when less than two pixels lie
// between them; from two pixels on, in another row, or beside a window whose
// drawing may end anywhere inside it, it is left alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/harness/UiSession.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowClasses.h"
#include "platform/ui/Wnd.h"
#include "tests/support/CutLabels.h"

namespace
{

struct Control {
    const char16_t* cls;
    DWORD style;
    const char16_t* text;
    RECT r; // client pixels of the window; earlier controls lie above later ones
    UINT id;
};

// What CutLabels finds in a window holding `controls`.
std::vector<std::string> FindingsOf(const std::vector<Control>& controls)
{
    CWnd window;
    if (!window.CreateEx(0, AfxRegisterWndClass(0), u"layout", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 120), nullptr,
                         0))
        return {"not made"};
    HFONT font = ::CreateFont(30, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, 0, 0, 0, 0, u"宋体");
    for (const Control& c : controls) {
        HWND h = ::CreateWindowEx(0, c.cls, c.text, WS_CHILD | WS_VISIBLE | c.style, c.r.left, c.r.top,
                                  c.r.right - c.r.left, c.r.bottom - c.r.top, window.GetSafeHwnd(),
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(c.id)), nullptr, nullptr);
        ::SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    const std::vector<std::string> found = CutLabels(window.GetSafeHwnd());
    window.DestroyWindow();
    ::DeleteObject(font);
    return found;
}

} // namespace

TEST(CutLabels, ATextTouchingWhatAControlBesideItDrawsIsFound)
{
    platform::testing::UiSession ui;
    const Control value{u"Edit", WS_BORDER | ES_READONLY, u"101.00", {200, 20, 300, 60}, 21};
    const Control frame{u"Button", BS_GROUPBOX, u"计算参数", {0, 0, 400, 110}, 13};
    const struct {
        const char* what;
        std::vector<Control> controls;
        std::vector<std::string> found;
    } cases[] = {
        {"a right-aligned label ending at the edit it names",
         {{u"Static", SS_RIGHT, u"声速临界值1", {0, 25, 200, 55}, 11}, value},
         {"touches: 声速临界值1 (21, 0 pixels apart)"}},
        {"a unit starting at the edit before it",
         {value, {u"Static", SS_LEFT, u"(dB)", {300, 25, 370, 55}, 12}},
         {"touches: (dB) (21, 0 pixels apart)"}},
        {"a unit a pixel after the edit",
         {value, {u"Static", SS_LEFT, u"(dB)", {301, 25, 371, 55}, 12}},
         {"touches: (dB) (21, 1 pixels apart)"}},
        {"a unit ending at the frame around it",
         {frame, {u"Static", SS_RIGHT, u"(km/s)", {290, 25, 398, 55}, 14}},
         {"touches: (km/s) (13, 0 pixels apart)"}},
        {"a unit running across the frame",
         {{u"Static", SS_LEFT, u"(km/s)", {340, 25, 480, 55}, 14}, frame},
         {"touches: (km/s) (13, 0 pixels apart)"}},
        {"a label a pixel before a push button",
         {{u"Static", SS_RIGHT, u"零声时", {0, 25, 200, 55}, 15},
          {u"Button", BS_PUSHBUTTON, u"调零", {201, 20, 280, 60}, 22}},
         {"touches: 零声时 (22, 1 pixels apart)"}},
        {"a label ending at a check box's mark",
         {{u"Static", SS_RIGHT, u"引用", {0, 25, 200, 55}, 16},
          {u"Button", BS_AUTOCHECKBOX, u"是", {200, 20, 300, 60}, 23}},
         {"touches: 引用 (23, 0 pixels apart)"}},
        {"a label ending at a static's border",
         {{u"Static", SS_RIGHT, u"波幅", {0, 25, 200, 55}, 17}, {u"Static", WS_BORDER, u"", {200, 20, 300, 60}, 18}},
         {"touches: 波幅 (18, 0 pixels apart)"}},
        {"two pixels before the edit", {{u"Static", SS_RIGHT, u"声速临界值1", {0, 25, 198, 55}, 11}, value}, {}},
        {"two pixels after the edit", {value, {u"Static", SS_LEFT, u"(dB)", {302, 25, 372, 55}, 12}}, {}},
        {"two pixels inside the frame", {frame, {u"Static", SS_RIGHT, u"(km/s)", {290, 25, 396, 55}, 14}}, {}},
        {"two pixels before a push button",
         {{u"Static", SS_RIGHT, u"零声时", {0, 25, 200, 55}, 15},
          {u"Button", BS_PUSHBUTTON, u"调零", {202, 20, 280, 60}, 22}},
         {}},
        {"an edit reaching less than half into the label's row",
         {{u"Static", SS_RIGHT, u"声速临界值1", {0, 46, 200, 76}, 11}, value},
         {}},
        {"a static's text beside a static without a border",
         {{u"Static", SS_RIGHT, u"波幅", {0, 25, 200, 55}, 17}, {u"Static", SS_LEFT, u"", {200, 20, 300, 60}, 18}},
         {}},
        {"a label ending at a combo box's closed part",
         {{u"Static", SS_RIGHT, u"构件名称", {0, 25, 200, 55}, 19},
          {u"ComboBox", CBS_DROPDOWNLIST, u"", {200, 20, 400, 110}, 25}},
         {"touches: 构件名称 (25, 0 pixels apart)"}},
        {"a label beside where a combo box's dropped list would be",
         {{u"Static", SS_RIGHT, u"构件名称", {0, 70, 200, 100}, 19},
          {u"ComboBox", CBS_DROPDOWNLIST, u"", {200, 20, 400, 110}, 25}},
         {}},
        {"a label beside a window that draws its own picture",
         {{u"Static", SS_RIGHT, u"15:09", {0, 25, 200, 55}, 19},
          {AfxRegisterWndClass(0), 0, u"", {200, 20, 300, 60}, 24}},
         {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindingsOf(c.controls), c.found) << c.what;
}

// A line break, the text's own or the label's wrapping, between two Chinese
// characters of one word (of the dictionary or of the instrument's terms) is
// found; a break between words, beside punctuation, a digit, a blank or a Latin
// word is not.
TEST(CutLabels, ALineBreakInsideAChineseWordIsFound)
{
    platform::testing::UiSession ui;
    const struct {
        const char* what;
        const char16_t* text;
        LONG width;
        std::vector<std::string> found;
    } cases[] = {
        {"the text's own break inside a dictionary word",
         u"第3行第4列的测点位\n置。",
         640,
         {"split: 第3行第4列的测点位 / 置。"}},
        {"the text's own break inside one of the instrument's terms",
         u"请结束复\n测后，继续",
         640,
         {"split: 请结束复 / 测后，继续"}},
        {"wrapping inside words", u"请重新输入", 65, {"split: 请重 / 新输", "split: 新输 / 入"}},
        {"a break between words", u"用黄油\n耦合在构件两侧", 640, {}},
        {"wrapping between words", u"请重新输入", 95, {}},
        {"a break after punctuation", u"结束复测后，\n请将", 640, {}},
        {"a break beside a digit", u"第3\n行", 640, {}},
        {"a break between English words", u"Couple both\ntransducers", 640, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> splits;
        for (const std::string& f : FindingsOf({{u"Static", SS_LEFT, c.text, {0, 0, c.width, 110}, 11}}))
            if (f.rfind("split: ", 0) == 0) splits.push_back(f);
        EXPECT_EQ(splits, c.found) << c.what;
    }
}

// A line of a static that ends at its text's own line break, where the next
// line's first word would still fit on it, is found: the break was placed for
// another language's lines. Wrapping, a break the word would not fit before, a
// break after the end of a sentence, an empty line between and a break between
// Chinese characters are left alone. Each case is laid out left-aligned and
// centred, which wrap alike.
TEST(CutLabels, AnEnglishLineThatCouldTakeTheNextWordIsFound)
{
    platform::testing::UiSession ui;
    const struct {
        const char* what;
        const char16_t* text;
        LONG width;
        std::vector<std::string> found;
    } cases[] = {
        {"a break with room for the next word",
         u"Couple both\ntransducers",
         640,
         {"joinable: Couple both / transducers"}},
        {"a break after a wrapped line, and one more",
         u"Couple both transducers with grease\non the two\nsides",
         330,
         {"joinable: with grease / on the two", "joinable: on the two / sides"}},
        {"a break the next word would not fit before", u"Couple both\ntransducers", 200, {}},
        {"wrapping only", u"Couple both transducers with grease", 200, {}},
        {"a break after the end of a sentence", u"Error 12.\nPlease call", 640, {}},
        {"a break after an exclamation", u"Sorry!\nPlease call", 640, {}},
        {"an empty line between", u"Couple both\n\ntransducers", 640, {}},
        {"a break between Chinese characters", u"用黄油\n耦合在构件两侧", 640, {}},
        {"a break before a Chinese line", u"OK\n耦合", 640, {}},
    };
    for (const auto& c : cases) {
        for (DWORD align : {SS_LEFT, SS_CENTER}) {
            std::vector<std::string> joinable;
            for (const std::string& f : FindingsOf({{u"Static", align, c.text, {0, 0, c.width, 110}, 11}}))
                if (f.rfind("joinable: ", 0) == 0) joinable.push_back(f);
            EXPECT_EQ(joinable, c.found) << c.what << (align == SS_CENTER ? ", centred" : "");
        }
    }
}
