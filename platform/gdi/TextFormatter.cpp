#include "platform/gdi/TextFormatter.h"

#include <numeric>

namespace platform::gdi
{
namespace
{

struct Styled {
    std::u16string text;
    std::vector<bool> underlined; // per code unit

    void Append(char16_t c, bool u)
    {
        text.push_back(c);
        underlined.push_back(u);
    }
    void Append(const Styled& s, std::size_t from, std::size_t to)
    {
        text.append(s.text, from, to - from);
        underlined.insert(underlined.end(), s.underlined.begin() + from, s.underlined.begin() + to);
    }
};

bool IsCjk(char16_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

bool IsClosingPunctuation(char16_t c)
{
    switch (c) {
    case u',':
    case u'.':
    case u';':
    case u':':
    case u'!':
    case u'?':
    case u')':
    case u']':
    case 0x3001:
    case 0x3002:
    case 0x300B:
    case 0x300D:
    case 0x300F:
    case 0x3011:
    case 0xFF01:
    case 0xFF09:
    case 0xFF0C:
    case 0xFF0E:
    case 0xFF1A:
    case 0xFF1B:
    case 0xFF1F:
    case 0xFF3D:
        return true;
    default:
        return false;
    }
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == 0x3000;
}

Styled StripPrefixes(std::u16string_view text, bool processPrefix)
{
    Styled out;
    bool markNext = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (processPrefix && c == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                out.Append(u'&', markNext);
                markNext = false;
                ++i;
            } else {
                markNext = true;
            }
            continue;
        }
        out.Append(c, markNext);
        markNext = false;
    }
    return out;
}

std::vector<Styled> SplitParagraphs(const Styled& s, bool singleLine)
{
    std::vector<Styled> out(1);
    for (std::size_t i = 0; i < s.text.size(); ++i) {
        const char16_t c = s.text[i];
        if (c == u'\r' || c == u'\n') {
            if (!singleLine) {
                if (c == u'\r' && i + 1 < s.text.size() && s.text[i + 1] == u'\n') ++i;
                out.emplace_back();
            }
            continue;
        }
        out.back().Append(c, s.underlined[i]);
    }
    return out;
}

int Sum(const std::vector<int>& v, std::size_t from, std::size_t to)
{
    return std::accumulate(v.begin() + from, v.begin() + to, 0);
}

// Segments that never split: a word, a run of blanks, or one CJK character,
// with closing punctuation kept on the segment before it.
std::vector<std::pair<std::size_t, std::size_t>> Segments(const std::u16string& t)
{
    std::vector<std::pair<std::size_t, std::size_t>> segs;
    std::size_t i = 0;
    while (i < t.size()) {
        std::size_t j = i + 1;
        if (IsBlank(t[i])) {
            while (j < t.size() && IsBlank(t[j]))
                ++j;
        } else if (!IsCjk(t[i])) {
            while (j < t.size() && !IsBlank(t[j]) && !IsCjk(t[j]))
                ++j;
        }
        if (!segs.empty() && !IsBlank(t[i]) && IsClosingPunctuation(t[i]) && !IsBlank(t[segs.back().second - 1]))
            segs.back().second = j;
        else
            segs.emplace_back(i, j);
        i = j;
    }
    return segs;
}

void WrapParagraph(const Styled& p, int maxWidth, const AdvanceFunction& advances, std::vector<Styled>& out)
{
    const std::vector<int> adv = advances(p.text);
    const auto segs = Segments(p.text);
    std::size_t start = 0, end = 0; // current line [start, end)
    int width = 0;
    bool hasContent = false;
    auto finishLine = [&] {
        std::size_t e = end;
        while (e > start && IsBlank(p.text[e - 1]))
            --e;
        Styled line;
        line.Append(p, start, e);
        out.push_back(std::move(line));
    };
    for (const auto& [a, b] : segs) {
        const int w = Sum(adv, a, b);
        // Blanks never start a break: they stay at the end of the line and are dropped there.
        if (!IsBlank(p.text[a]) && hasContent && width + w > maxWidth) {
            finishLine();
            start = a;
            width = 0;
        }
        end = b;
        width += w;
        hasContent = hasContent || !IsBlank(p.text[a]);
    }
    finishLine();
}

FormattedLine Finish(const Styled& s, UINT format, int maxWidth, const AdvanceFunction& advances)
{
    FormattedLine line;
    std::vector<int> adv = advances(s.text);
    int width = Sum(adv, 0, adv.size());
    std::size_t keep = s.text.size();
    bool ellipsis = false;
    if ((format & DT_END_ELLIPSIS) && width > maxWidth) {
        const int dots = Sum(advances(u"..."), 0, 3);
        while (keep > 0 && Sum(adv, 0, keep) + dots > maxWidth)
            --keep;
        if (keep > 0 && keep < s.text.size() && (s.text[keep - 1] & 0xFC00) == 0xD800)
            --keep; // never split a surrogate pair
        ellipsis = true;
    }
    line.text = s.text.substr(0, keep);
    for (std::size_t i = 0; i < keep; ++i) {
        if (s.underlined[i] && line.underline < 0) line.underline = static_cast<int>(i);
    }
    if (ellipsis) line.text += u"...";
    line.width = Sum(advances(line.text), 0, line.text.size());
    return line;
}

} // namespace

std::vector<FormattedLine> FormatText(std::u16string_view text, UINT format, int maxWidth,
                                      const AdvanceFunction& advances)
{
    const Styled plain = StripPrefixes(text, (format & DT_NOPREFIX) == 0);
    const bool single = (format & DT_SINGLELINE) != 0;
    std::vector<Styled> lines;
    for (const Styled& p : SplitParagraphs(plain, single)) {
        if (!single && (format & DT_WORDBREAK) && !p.text.empty())
            WrapParagraph(p, maxWidth, advances, lines);
        else
            lines.push_back(p);
    }
    std::vector<FormattedLine> out;
    out.reserve(lines.size());
    for (const Styled& s : lines)
        out.push_back(Finish(s, format, maxWidth, advances));
    return out;
}

} // namespace platform::gdi
