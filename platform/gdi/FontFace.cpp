#include "platform/gdi/FontFace.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainter>
#include <QThread>
#include <QtEndian>
#include <fontconfig/fontconfig.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/base/DeviceImage.h"

#include "platform/gdi/GdiObjectTable.h"
#include "platform/gdi/GdiQt.h"

namespace platform::gdi {
namespace {

struct SlotSource {
    const char* family;          // the family registered from the files
    std::array<const char*, 4> files;  // regular first; other styles of the same family after it
};

// Debian's packages: fonts-arphic-uming, fonts-wqy-microhei, fonts-liberation2.
const std::array<SlotSource, 3> kSources = {{
    {"AR PL UMing CN", {"truetype/arphic/uming.ttc"}},
    {"WenQuanYi Micro Hei", {"truetype/wqy/wqy-microhei.ttc"}},
    {"Liberation Sans",
     {"truetype/liberation2/LiberationSans-Regular.ttf", "truetype/liberation2/LiberationSans-Bold.ttf",
      "truetype/liberation2/LiberationSans-Italic.ttf", "truetype/liberation2/LiberationSans-BoldItalic.ttf"}},
}};

const std::array<const char*, 2> kFontRoots = {"/usr/share/fonts/", "/usr/local/share/fonts/"};

struct SlotState {
    bool ok = false;
    QString family;
    std::string path;  // the file the family was taken from
    int unitsPerEm = 1000;
    int winAscent = 800;
    int winDescent = 200;
    int avgCharWidth = 500;
};

struct Registry {
    std::mutex lock;
    bool attempted = false;
    std::array<SlotState, 3> states;
    // Faces the UI thread realised, by description: every dialog and control
    // makes its own fonts of the same few descriptions.
    std::vector<std::pair<LOGFONT, std::shared_ptr<const FontFace>>> uiFaces;
    // Their faces and glyphs, by what they are drawn with: descriptions that
    // differ only in what no glyph shows (character set, quality, pitch,
    // underline) load the faces and draw each glyph once between them.
    struct KeptGlyphs {
        std::vector<int> chain;
        int em = 0;
        bool bold = false;
        bool italic = false;
        LONG ascent = 0;
        LONG height = 0;
        std::shared_ptr<FontFace::Glyphs> glyphs;
    };
    std::vector<KeptGlyphs> uiGlyphs;
};

constexpr std::size_t kMaxKeptFaces = 64;

bool SameDescription(const LOGFONT& a, const LOGFONT& b)
{
    if (a.lfHeight != b.lfHeight || a.lfWidth != b.lfWidth || a.lfEscapement != b.lfEscapement ||
        a.lfOrientation != b.lfOrientation || a.lfWeight != b.lfWeight || a.lfItalic != b.lfItalic ||
        a.lfUnderline != b.lfUnderline || a.lfStrikeOut != b.lfStrikeOut || a.lfCharSet != b.lfCharSet ||
        a.lfOutPrecision != b.lfOutPrecision || a.lfClipPrecision != b.lfClipPrecision ||
        a.lfQuality != b.lfQuality || a.lfPitchAndFamily != b.lfPitchAndFamily)
        return false;
    for (std::size_t i = 0; i < LF_FACESIZE; ++i) {
        if (a.lfFaceName[i] != b.lfFaceName[i]) return false;
        if (!a.lfFaceName[i]) return true;
    }
    return true;
}

// Qt's font engines belong to the thread that loaded them, so only the UI
// thread's faces are shared; other threads realise their own, as before.
bool OnUiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}

Registry& TheRegistry()
{
    static Registry* registry = new Registry;
    return *registry;
}

bool HaveGuiApp() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// The file under the usual font roots: at the Debian path, else anywhere below a root.
std::string FindFontFile(const char* relative)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const char* root : kFontRoots) {
        fs::path p = fs::path(root) / relative;
        if (fs::is_regular_file(p, ec))
            return p.string();
    }
    const std::string name = fs::path(relative).filename().string();
    for (const char* root : kFontRoots) {
        for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->path().filename() == name && it->is_regular_file(ec))
                return it->path().string();
        }
        ec.clear();
    }
    return {};
}

QFont MakeQFont(const QString& family, int em, const LOGFONT& lf)
{
    QFont f(family);
    f.setPixelSize(std::max(1, em));
    f.setWeight(lf.lfWeight >= FW_SEMIBOLD ? QFont::Bold : QFont::Normal);
    f.setItalic(lf.lfItalic != 0);
    f.setKerning(false);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging | QFont::PreferMatch));
    // Explicit, so the host's fontconfig hinting settings do not move pixels.
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

bool ReadWinMetrics(SlotState& s)
{
    LOGFONT lf{};
    lf.lfWeight = FW_NORMAL;
    QRawFont raw = QRawFont::fromFont(MakeQFont(s.family, 100, lf));
    if (!raw.isValid())
        return false;
    s.unitsPerEm = std::max(16, static_cast<int>(raw.unitsPerEm()));
    const QByteArray os2 = raw.fontTable("OS/2");
    const QByteArray hhea = raw.fontTable("hhea");
    if (os2.size() >= 78) {
        s.winAscent = qFromBigEndian<quint16>(os2.constData() + 74);
        s.winDescent = qFromBigEndian<quint16>(os2.constData() + 76);
        s.avgCharWidth = qFromBigEndian<qint16>(os2.constData() + 2);
    } else if (hhea.size() >= 8) {
        s.winAscent = qFromBigEndian<qint16>(hhea.constData() + 4);
        s.winDescent = -qFromBigEndian<qint16>(hhea.constData() + 6);
        s.avgCharWidth = s.unitsPerEm / 2;
    }
    if (s.winAscent + s.winDescent <= 0) {
        s.winAscent = s.unitsPerEm * 8 / 10;
        s.winDescent = s.unitsPerEm * 2 / 10;
    }
    return true;
}

// A face's metrics as ReadWinMetrics reads them are kept in the image's layer
// state: reading them loads the face at a size nothing draws with, which at every
// start costs a font match and a face set-up for each of the three faces. An entry
// holds for the file it was read from while the file is the same one (device,
// inode, size, modification and change times: an installed font is replaced,
// not written over) and names the same family.
std::string KeptMetricsPath(const SlotState& s)
{
    const std::string state = platform::PlatformStateDir();
    if (state.empty() || s.path.empty()) return {};
    const std::string dir = state + "/fontmetrics";
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return {};
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : s.path + '\n' + s.family.toStdString()) hash = (hash ^ c) * 1099511628211ull;
    char name[32];
    std::snprintf(name, sizeof name, "/%016" PRIx64 ".txt", hash);
    return dir + name;
}

// The identity of the face's file with the family, as an entry's first line holds it.
std::string FaceIdentity(const SlotState& s)
{
    struct stat st {};
    if (s.path.empty() || ::stat(s.path.c_str(), &st) != 0) return {};
    char line[256];
    std::snprintf(line, sizeof line, "R8FM1 %" PRIu64 " %" PRIu64 " %" PRId64 " %" PRId64 ".%09ld %" PRId64 ".%09ld\n",
                  static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                  static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                  static_cast<long>(st.st_mtim.tv_nsec), static_cast<std::int64_t>(st.st_ctim.tv_sec),
                  static_cast<long>(st.st_ctim.tv_nsec));
    return line + s.family.toStdString() + '\n';
}

bool KeptMetrics(SlotState& s, const std::string& entry, const std::string& identity)
{
    if (entry.empty() || identity.empty()) return false;
    std::FILE* f = std::fopen(entry.c_str(), "rbe");
    if (!f) return false;
    char text[1024];
    const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = 0;
    if (n <= identity.size() || identity.compare(0, std::string::npos, text, identity.size()) != 0) return false;
    int unitsPerEm = 0, winAscent = 0, winDescent = 0, avgCharWidth = 0;
    char end = 0;
    if (std::sscanf(text + identity.size(), "%d %d %d %d%c", &unitsPerEm, &winAscent, &winDescent, &avgCharWidth,
                    &end) != 5 ||
        end != '\n' || unitsPerEm < 16 || unitsPerEm > 65535 || winAscent < -65535 || winAscent > 65535 ||
        winDescent < -65535 || winDescent > 65535 || winAscent + winDescent <= 0 || avgCharWidth < -32768 ||
        avgCharWidth > 32767)
        return false;
    s.unitsPerEm = unitsPerEm;
    s.winAscent = winAscent;
    s.winDescent = winDescent;
    s.avgCharWidth = avgCharWidth;
    return true;
}

void KeepMetrics(const SlotState& s, const std::string& entry, const std::string& identity)
{
    if (entry.empty() || identity.empty()) return;
    char values[96];
    std::snprintf(values, sizeof values, "%d %d %d %d\n", s.unitsPerEm, s.winAscent, s.winDescent, s.avgCharWidth);
    const std::string text = identity + values;
    // Written aside and renamed into place: a reader finds the old entry or the whole new one.
    const std::string aside = entry + "." + std::to_string(::getpid()) + ".new";
    const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (::close(fd) != 0 || !written || ::rename(aside.c_str(), entry.c_str()) != 0) ::unlink(aside.c_str());
}

// The face's metrics: kept from an earlier start, or read (and kept).
void LoadWinMetrics(SlotState& s)
{
    const std::string entry = KeptMetricsPath(s);
    const std::string identity = entry.empty() ? std::string() : FaceIdentity(s);
    if (KeptMetrics(s, entry, identity)) return;
    if (ReadWinMetrics(s)) KeepMetrics(s, entry, identity);
}

// The families the font configuration already has from this very file (the
// host's installed fonts); empty when the file is not among them.
QStringList InstalledFamiliesOf(const std::string& path)
{
    QStringList families;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = nullptr;
    if (pattern && objects && FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(path.c_str())))
        fonts = FcFontList(nullptr, pattern, objects);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* family = nullptr;
        for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
            families << QString::fromUtf8(reinterpret_cast<const char*>(family));
    }
    if (fonts) FcFontSetDestroy(fonts);
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
    return families;
}

// Registers once; later calls only report. Needs the GUI application.
bool EnsureRegistered(Registry& r)
{
    if (r.attempted)
        return std::any_of(r.states.begin(), r.states.end(), [](const SlotState& s) { return s.ok; });
    if (!HaveGuiApp())
        return false;
    r.attempted = true;
    bool any = false;
    for (std::size_t i = 0; i < kSources.size(); ++i) {
        SlotState& s = r.states[i];
        const QString wanted = QString::fromLatin1(kSources[i].family);
        for (const char* file : kSources[i].files) {
            if (!file)
                continue;
            const std::string path = FindFontFile(file);
            if (path.empty())
                continue;
            // A file the host has installed is known already: registering it
            // again would only parse its thousands of glyphs once more.
            QStringList families = InstalledFamiliesOf(path);
            if (families.isEmpty()) {
                const int id = QFontDatabase::addApplicationFont(QString::fromStdString(path));
                if (id < 0)
                    continue;
                families = QFontDatabase::applicationFontFamilies(id);
            }
            if (!s.ok && !families.isEmpty()) {
                s.family = families.contains(wanted) ? wanted : families.front();
                s.path = path;
                s.ok = true;
            }
        }
        if (s.ok) {
            LoadWinMetrics(s);
            any = true;
        } else {
            qWarning("gdi: no font file for the %s face", kSources[i].family);
        }
    }
    return any;
}

int ScaleRound(long long units, int em, int unitsPerEm)
{
    return static_cast<int>(std::lround(static_cast<double>(units) * em / unitsPerEm));
}

bool SameFace(const WCHAR* a, std::u16string_view b)
{
    std::size_t i = 0;
    for (; i < LF_FACESIZE && a[i]; ++i) {
        if (i >= b.size())
            return false;
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z')
            x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z')
            y = static_cast<char16_t>(y - u'A' + u'a');
        if (x != y)
            return false;
    }
    return i == b.size();
}

}  // namespace

bool RegisterBundledFonts()
{
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    return EnsureRegistered(r);
}

FaceSlot FontFace::SlotForFace(const WCHAR* faceName)
{
    if (SameFace(faceName, u"\u9ED1\u4F53") || SameFace(faceName, u"SimHei"))
        return FaceSlot::Hei;
    if (SameFace(faceName, u"Arial"))
        return FaceSlot::Sans;
    // "宋体", "SimSun", the empty name and every other face: the device's default face.
    return FaceSlot::Song;
}

std::shared_ptr<const FontFace> FontFace::Realize(const LOGFONT& lf)
{
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    if (!EnsureRegistered(r))
        return nullptr;
    const bool shared = OnUiThread();
    if (shared) {
        for (const auto& [description, kept] : r.uiFaces)
            if (SameDescription(description, lf)) return kept;
    }

    std::vector<int> order = {static_cast<int>(SlotForFace(lf.lfFaceName)), 0, 1, 2};
    std::vector<int> chain;
    for (int s : order) {
        if (r.states[s].ok && std::find(chain.begin(), chain.end(), s) == chain.end())
            chain.push_back(s);
    }
    const SlotState& main = r.states[chain.front()];

    // Absurd heights are clamped rather than overflowing the negation.
    int height = std::clamp<LONG>(lf.lfHeight, -2000, 2000);
    if (height == 0)
        height = 16;
    const int cell = main.winAscent + main.winDescent;
    const int em = height < 0 ? -height : std::max(1, ScaleRound(height, main.unitsPerEm, cell));

    auto face = std::make_shared<FontFace>();
    face->m_lf = lf;
    face->m_em = em;
    TEXTMETRIC& tm = face->m_tm;
    tm.tmAscent = ScaleRound(main.winAscent, em, main.unitsPerEm);
    tm.tmDescent = ScaleRound(main.winDescent, em, main.unitsPerEm);
    if (height > 0) {
        tm.tmHeight = height;
        tm.tmAscent = std::min<LONG>(tm.tmAscent, height);
        tm.tmDescent = height - tm.tmAscent;
    } else {
        tm.tmHeight = tm.tmAscent + tm.tmDescent;
    }

    // What the glyphs are loaded and drawn with: the faces' fonts (MakeQFont)
    // and the cell a glyph's runs are measured from (RunsOf).
    const bool bold = lf.lfWeight >= FW_SEMIBOLD;
    const bool italic = lf.lfItalic != 0;
    if (shared) {
        for (const auto& kept : r.uiGlyphs)
            if (kept.chain == chain && kept.em == em && kept.bold == bold && kept.italic == italic &&
                kept.ascent == tm.tmAscent && kept.height == tm.tmHeight) {
                face->m_glyphs = kept.glyphs;
                break;
            }
    }
    if (!face->m_glyphs) {
        auto glyphs = std::make_shared<Glyphs>();
        // The first face that loads is the font; the fallbacks are loaded when a
        // character first needs them (most texts never do).
        glyphs->faces.reserve(chain.size());
        for (std::size_t i = 0; i < chain.size(); ++i) {
            const QString& family = r.states[chain[i]].family;
            if (!glyphs->faces.empty()) {
                glyphs->fallbacks.push_back(family);
                continue;
            }
            QRawFont raw = QRawFont::fromFont(MakeQFont(family, em, lf));
            if (raw.isValid())
                glyphs->faces.push_back(raw);
        }
        if (glyphs->faces.empty())
            return nullptr;
        face->m_glyphs = glyphs;
        if (shared && r.uiGlyphs.size() < kMaxKeptFaces)
            r.uiGlyphs.push_back({chain, em, bold, italic, tm.tmAscent, tm.tmHeight, std::move(glyphs)});
    }
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - em);
    tm.tmExternalLeading = 0;
    tm.tmAveCharWidth = std::max(1, ScaleRound(main.avgCharWidth, em, main.unitsPerEm));
    tm.tmMaxCharWidth = static_cast<LONG>(std::ceil(face->m_glyphs->faces.front().maxCharWidth()));
    tm.tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFC;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = lf.lfItalic;
    tm.tmUnderlined = lf.lfUnderline;
    tm.tmStruckOut = lf.lfStrikeOut;
    // Variable pitch (bit 0 set means variable), outline, TrueType.
    tm.tmPitchAndFamily = static_cast<BYTE>((lf.lfPitchAndFamily & 0xF0) | 0x07);
    tm.tmCharSet = lf.lfCharSet;

    const QRawFont& raw = face->m_glyphs->faces.front();
    face->m_lineThickness = std::max(1, static_cast<int>(std::lround(raw.lineThickness())));
    face->m_underlineOffset =
        std::min<int>(tm.tmHeight - 1, tm.tmAscent + std::max(1, static_cast<int>(std::lround(raw.underlinePosition()))));
    face->m_strikeOffset = tm.tmAscent - std::max(1, static_cast<int>(std::lround(raw.xHeight() / 2)));
    if (shared && r.uiFaces.size() < kMaxKeptFaces) r.uiFaces.emplace_back(lf, face);
    return face;
}

QFont FontFace::QtFont(const LOGFONT& lf)
{
    auto face = Realize(lf);
    if (!face)
        return QFont();
    Registry& r = TheRegistry();
    QString family;
    {
        std::lock_guard guard(r.lock);
        family = r.states[static_cast<int>(SlotForFace(lf.lfFaceName))].family;
        if (family.isEmpty())
            family = face->m_glyphs->faces.front().familyName();
    }
    QFont f = MakeQFont(family, face->m_em, lf);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    return f;
}

bool FontFace::LoadNextFallback() const
{
    Glyphs& set = *m_glyphs;
    while (!set.fallbacks.empty()) {
        QRawFont raw = QRawFont::fromFont(MakeQFont(set.fallbacks.front(), m_em, m_lf));
        set.fallbacks.erase(set.fallbacks.begin());
        if (raw.isValid()) {
            set.faces.push_back(raw);
            return true;
        }
    }
    return false;
}

const FontFace::Glyph& FontFace::GlyphFor(char32_t ch) const
{
    Glyphs& set = *m_glyphs;
    std::lock_guard guard(set.lock);
    auto it = set.glyphs.find(ch);
    if (it != set.glyphs.end())
        return it->second;
    Glyph g;
    const QString s = QString::fromUcs4(&ch, 1);
    for (std::size_t i = 0; i < set.faces.size() || LoadNextFallback(); ++i) {
        if (!set.faces[i].supportsCharacter(ch))
            continue;
        const QList<quint32> indexes = set.faces[i].glyphIndexesForString(s);
        if (indexes.isEmpty())
            continue;
        g.face = static_cast<int>(i);
        g.index = indexes.front();
        break;
    }
    if (g.face < 0 && ch >= 0x20) {
        // The face's missing-glyph box, as the original shows an unknown character.
        g.face = 0;
        g.index = 0;
    }
    if (g.face >= 0) {
        const QList<QPointF> adv = set.faces[g.face].advancesForGlyphIndexes(QList<quint32>{g.index});
        g.advance = adv.isEmpty() ? 0 : static_cast<int>(std::lround(adv.front().x()));
    }
    return set.glyphs.emplace(ch, g).first->second;
}

std::vector<int> FontFace::Advances(std::u16string_view text) const
{
    std::vector<int> out(text.size(), 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t ch = text[i];
        if (QChar::isHighSurrogate(text[i]) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1])) {
            ch = QChar::surrogateToUcs4(text[i], text[i + 1]);
            out[i] = GlyphFor(ch).advance;
            ++i;
            continue;
        }
        out[i] = GlyphFor(ch).advance;
    }
    return out;
}

int FontFace::TextWidth(std::u16string_view text) const
{
    int w = 0;
    for (int a : Advances(text))
        w += a;
    return w;
}

const std::vector<FontFace::Run>& FontFace::RunsOf(Glyph& g) const
{
    if (g.drawn)
        return g.runs;
    g.drawn = true;
    if (g.face < 0)
        return g.runs;
    // Room for two ems on either side of the pen and a cell above and below:
    // more than any glyph reaches, and the text's box is narrower.
    const int h = std::max(1, static_cast<int>(m_tm.tmHeight));
    const QPoint pen(2 * m_em + 2, h);
    QImage image(4 * m_em + 4 + std::max(0, g.advance), 3 * h, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.setPen(Qt::white);
        QGlyphRun run;
        run.setRawFont(m_glyphs->faces[g.face]);
        run.setGlyphIndexes(QList<quint32>{g.index});
        run.setPositions(QList<QPointF>{QPointF(0, 0)});
        p.drawGlyphRun(QPointF(pen.x(), pen.y() + m_tm.tmAscent), run);
    }
    // Every glyph drawn at start is scanned here, several thousand pixels each:
    // the image's size and rows are asked of Qt once, not at every pixel.
    const int width = image.width();
    const int height = image.height();
    const qsizetype stride = image.bytesPerLine();
    const uchar* rows = image.constBits();
    for (int y = 0; y < height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rows + y * stride);
        for (int x = 0; x < width;) {
            if (qAlpha(line[x]) < 128) {
                ++x;
                continue;
            }
            const int left = x;
            while (x < width && qAlpha(line[x]) >= 128)
                ++x;
            g.runs.push_back({y - pen.y(), left - pen.x(), x - 1 - pen.x()});
        }
    }
    return g.runs;
}

void FontFace::Runs(std::u16string_view text, std::vector<Run>& out) const
{
    // Glyphs at whole-pixel pen positions: each glyph's pixels are the same
    // wherever it stands, so the line is its glyphs' kept runs side by side.
    int pen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t ch = text[i];
        if (QChar::isHighSurrogate(text[i]) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1])) {
            ch = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        Glyph& g = const_cast<Glyph&>(GlyphFor(ch));
        {
            std::lock_guard guard(m_glyphs->lock);
            for (const Run& r : RunsOf(g))
                out.push_back({r.row, pen + r.left, pen + r.right});
        }
        pen += g.advance;
    }
    for (const auto& [on, offset] : {std::pair{m_lf.lfUnderline != 0, m_underlineOffset},
                                     std::pair{m_lf.lfStrikeOut != 0, m_strikeOffset}})
        if (on && pen > 0)
            for (int row = 0; row < m_lineThickness; ++row)
                out.push_back({offset + row, 0, pen - 1});
}

void FontFace::Draw(QPainter& painter, int x, int y, std::u16string_view text) const
{
    std::vector<QList<quint32>> glyphs;
    std::vector<QList<QPointF>> positions;
    int pen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t ch = text[i];
        if (QChar::isHighSurrogate(text[i]) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1])) {
            ch = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const Glyph& g = GlyphFor(ch);
        if (g.face >= 0) {
            if (glyphs.size() <= static_cast<std::size_t>(g.face)) {
                glyphs.resize(g.face + 1);
                positions.resize(g.face + 1);
            }
            glyphs[g.face].append(g.index);
            positions[g.face].append(QPointF(pen, 0));
        }
        pen += g.advance;
    }
    // Another thread may be loading a fallback meanwhile.
    std::vector<QRawFont> faces;
    {
        std::lock_guard guard(m_glyphs->lock);
        const std::vector<QRawFont>& loaded = m_glyphs->faces;
        faces.assign(loaded.begin(), loaded.begin() + std::min(glyphs.size(), loaded.size()));
    }
    for (std::size_t f = 0; f < faces.size(); ++f) {
        if (glyphs[f].isEmpty())
            continue;
        QGlyphRun run;
        run.setRawFont(faces[f]);
        run.setGlyphIndexes(glyphs[f]);
        run.setPositions(positions[f]);
        painter.drawGlyphRun(QPointF(x, y + m_tm.tmAscent), run);
    }
    if (m_lf.lfUnderline)
        painter.fillRect(QRect(x, y + m_underlineOffset, pen, m_lineThickness), Qt::white);
    if (m_lf.lfStrikeOut)
        painter.fillRect(QRect(x, y + m_strikeOffset, pen, m_lineThickness), Qt::white);
}

std::shared_ptr<const FontFace> FontData::Face()
{
    std::lock_guard guard(m_lock);
    if (!m_face)
        m_face = FontFace::Realize(logFont);
    return m_face;
}

}  // namespace platform::gdi
