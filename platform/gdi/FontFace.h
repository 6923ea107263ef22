// Internal: a LOGFONT realised on one of the bundled faces, with the metrics the
// way the original platform derives them from the face's tables, and text drawn
// glyph by glyph at whole-pixel advances (no kerning, no anti-aliasing) so that
// layouts are the same on every host.
//
// Heights: a negative lfHeight is the em size in pixels; a positive one is the cell
// height (ascent + descent from the face's Windows metrics), so the em size is
// lfHeight * unitsPerEm / (winAscent + winDescent), rounded, and tmHeight is
// exactly lfHeight. 0 means a 16-pixel cell.
//
// Characters missing in the requested face are taken from the other bundled faces
// (song, hei, sans, in that order) at the same em size.
//
// Needs the GUI application; used on the UI thread.
#pragma once

#include <QFont>
#include <QRawFont>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gdi/GdiTypes.h"

class QPainter;

namespace platform::gdi
{

enum class FaceSlot { Song, Hei, Sans, Count };

class FontFace
{
public:
    // NULL when no GUI application exists or no bundled face could be registered.
    static std::shared_ptr<const FontFace> Realize(const LOGFONT& lf);
    // The Qt font matching what Realize draws (for Qt widgets).
    static QFont QtFont(const LOGFONT& lf);
    static FaceSlot SlotForFace(const WCHAR* faceName);

    const TEXTMETRIC& Metrics() const { return m_tm; }
    int EmPixels() const { return m_em; }
    // Whole-pixel advance of one UTF-16 code unit sequence (surrogate pairs joined).
    int TextWidth(std::u16string_view text) const;
    // Advance of each code unit: the second unit of a surrogate pair advances 0.
    std::vector<int> Advances(std::u16string_view text) const;
    // Draws the text (white) into an ARGB32 mask with its cell's top-left at (x, y),
    // plus the font's underline and strike-out.
    void Draw(QPainter& painter, int x, int y, std::u16string_view text) const;
    // The pixels Draw covers (alpha 128 and more), as runs of a row: `row` below
    // the cell's top, columns [left, right] from its left. Each glyph is drawn
    // once by Qt and its runs kept; a run may overlap another's.
    struct Run {
        int row, left, right;
    };
    void Runs(std::u16string_view text, std::vector<Run>& out) const;
    // Underline row below the cell top and its thickness.
    int UnderlineOffset() const { return m_underlineOffset; }
    int UnderlineThickness() const { return m_lineThickness; }

    // The faces and glyphs of one size, weight, slant and cell (internal): the
    // UI thread's faces of descriptions that differ in nothing drawn share them.
    struct Glyphs;
    struct Glyph {
        int face = -1; // index into the faces; -1 draws nothing
        quint32 index = 0;
        int advance = 0;
        bool drawn = false;    // `runs` made
        std::vector<Run> runs; // from the pen position at the cell's top
    };

private:
    const Glyph& GlyphFor(char32_t ch) const;
    // The glyph's runs, drawn by Qt the first time. Under the glyphs' lock.
    const std::vector<Run>& RunsOf(Glyph& g) const;
    // Loads the next fallback face that can be loaded; false when none is left. Under the glyphs' lock.
    bool LoadNextFallback() const;
    // Whether face `index` is loaded, loading the fallbacks up to it (a glyph
    // kept from an earlier start may be of a fallback not loaded yet). Under the glyphs' lock.
    bool HaveFace(int index) const;

    LOGFONT m_lf{};
    int m_em = 0;
    TEXTMETRIC m_tm{};
    int m_underlineOffset = 0;
    int m_lineThickness = 1;
    int m_strikeOffset = 0;
    std::shared_ptr<Glyphs> m_glyphs;
};

struct FontFace::Glyphs {
    // The requested face first, then the fallbacks loaded so far (never more
    // than reserved at the start, so the first face never moves); the families
    // not loaded yet, in order (the first among them too while every glyph
    // drawn came from a file kept by an earlier start). Guarded by `lock` once
    // the face is shared.
    std::vector<QRawFont> faces;
    std::vector<QString> fallbacks;
    // What Realize takes from the first face, in whole pixels.
    struct FontMetrics {
        std::int32_t maxCharWidth = 0;
        std::int32_t lineThickness = 1;
        std::int32_t underlinePosition = 1;
        std::int32_t halfXHeight = 1;
    } metrics;
    std::mutex lock;
    std::unordered_map<char32_t, Glyph> glyphs;
    // Where the glyphs are kept between starts (the UI thread's only; empty
    // otherwise), what the file must begin with, and whether glyphs were added
    // since it was read or written.
    std::string keptPath;
    std::string keptIdentity;
    bool changed = false;
};

// Writes the UI thread's glyphs drawn or measured since the last call to the
// image's layer state, for the next start to draw its texts from; called when
// the UI thread goes idle. Cheap when nothing was added.
void KeepDrawnGlyphs();

} // namespace platform::gdi
