#include "platform/gdi/FontFace.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainter>
#include <QThread>
#include <QtEndian>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/base/DeviceImage.h"
#include "platform/base/RegularFile.h"
#include "platform/base/WrittenAside.h"
#include "platform/gdi/GdiObjectTable.h"
#include "platform/gdi/GdiQt.h"

namespace platform::gdi
{
namespace
{

struct SlotSource {
    const char* family;               // the family registered from the files
    std::array<const char*, 4> files; // regular first; other styles of the same family after it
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
    std::string path; // the file the family was taken from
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
        a.lfOutPrecision != b.lfOutPrecision || a.lfClipPrecision != b.lfClipPrecision || a.lfQuality != b.lfQuality ||
        a.lfPitchAndFamily != b.lfPitchAndFamily)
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

bool HaveGuiApp()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// The file under the usual font roots: at the Debian path, else anywhere below a root.
std::string FindFontFile(const char* relative)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const char* root : kFontRoots) {
        fs::path p = fs::path(root) / relative;
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    const std::string name = fs::path(relative).filename().string();
    for (const char* root : kFontRoots) {
        for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->path().filename() == name && it->is_regular_file(ec)) return it->path().string();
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
    if (!raw.isValid()) return false;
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
    for (unsigned char c : s.path + '\n' + s.family.toStdString())
        hash = (hash ^ c) * 1099511628211ull;
    char name[32];
    std::snprintf(name, sizeof name, "/%016" PRIx64 ".txt", hash);
    return dir + name;
}

// A file's device, inode, size and times, as " dev ino size mtime ctime\n": a
// file replaced or touched gives another line.
std::string StatLine(const struct stat& st)
{
    char line[128];
    std::snprintf(line, sizeof line, " %" PRIu64 " %" PRIu64 " %" PRId64 " %" PRId64 ".%09ld %" PRId64 ".%09ld\n",
                  static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                  static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                  static_cast<long>(st.st_mtim.tv_nsec), static_cast<std::int64_t>(st.st_ctim.tv_sec),
                  static_cast<long>(st.st_ctim.tv_nsec));
    return line;
}

// The identity of the face's file with the family, as an entry's first line holds it.
std::string FaceIdentity(const SlotState& s)
{
    struct stat st {
    };
    if (s.path.empty() || ::stat(s.path.c_str(), &st) != 0) return {};
    return "R8FM1" + StatLine(st) + s.family.toStdString() + '\n';
}

bool KeptMetrics(SlotState& s, const std::string& entry, const std::string& identity)
{
    if (entry.empty() || identity.empty()) return false;
    const int fd = platform::OpenRegular(entry, O_RDONLY);
    if (fd < 0) return false;
    char text[1024];
    std::size_t n = 0;
    while (n < sizeof text - 1) {
        const ssize_t got = ::read(fd, text + n, sizeof text - 1 - n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        n += static_cast<std::size_t>(got);
    }
    ::close(fd);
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
    platform::WriteStateFile(entry, text, 0644);
}

// The face's metrics: kept from an earlier start, or read (and kept).
void LoadWinMetrics(SlotState& s)
{
    const std::string entry = KeptMetricsPath(s);
    const std::string identity = entry.empty() ? std::string() : FaceIdentity(s);
    if (KeptMetrics(s, entry, identity)) return;
    if (ReadWinMetrics(s)) KeepMetrics(s, entry, identity);
}

// ---- Glyphs kept between starts ------------------------------------------------------------------
//
// Every start draws the same texts: loading each glyph's advance and drawing its
// pixels through Qt and FreeType was a fifth of a testing program's start. What
// the UI thread measured and drew of a set of faces is kept in the image's layer
// state, one file a set, and read when a start first realises the set again. A
// file holds for the faces' files (as the kept metrics do), the Qt, FreeType and
// fontconfig libraries the process draws with and the font configuration, all
// named in its first part; anything else in it, or a number no drawing gives,
// and the file is not used (the glyphs are drawn again and the file rewritten).

constexpr char kKeptGlyphsMagic[] = "R8GLYPHS1\n";
constexpr std::size_t kMaxKeptGlyphsBytes = 8u << 20;
constexpr std::uint32_t kMaxKeptGlyphs = 65536;

std::atomic<bool> g_glyphsChanged{false};

std::string FileIdentity(const char* path)
{
    struct stat st {
    };
    if (::stat(path, &st) != 0) return std::string("none ") + path + '\n';
    return path + StatLine(st);
}

// The libraries that turn a glyph into pixels, as loaded in this process, and
// the font configuration that steers them. Once per process.
const std::string& DrawingIdentity()
{
    static const std::string identity = [] {
        std::vector<std::string> libraries;
        ::dl_iterate_phdr(
            [](dl_phdr_info* info, std::size_t, void* data) {
                const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
                for (const char* wanted : {"/libQt6Gui.so", "/libfreetype.so", "/libfontconfig.so"})
                    if (name.find(wanted) != std::string_view::npos)
                        static_cast<std::vector<std::string>*>(data)->emplace_back(name);
                return 0;
            },
            &libraries);
        std::sort(libraries.begin(), libraries.end());
        std::string out = std::string("Qt ") + qVersion() + '\n';
        for (const std::string& library : libraries)
            out += FileIdentity(library.c_str());
        for (const char* config : {"/etc/fonts/fonts.conf", "/etc/fonts/conf.d", "/etc/fonts/local.conf"})
            out += FileIdentity(config);
        return out;
    }();
    return identity;
}

template <typename T> bool Take(std::string_view& in, T& value)
{
    if (in.size() < sizeof value) return false;
    std::memcpy(&value, in.data(), sizeof value);
    in.remove_prefix(sizeof value);
    return true;
}

template <typename T> void Put(std::string& out, T value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Reads the set's kept glyphs into it; false (and nothing taken) when there is
// no file for it or the file is not one this process would have written.
bool ReadKeptGlyphs(FontFace::Glyphs& set, int chainSize, int em, int height)
{
    std::string text;
    if (!platform::ReadRegular(set.keptPath, text, nullptr, kMaxKeptGlyphsBytes)) return false;
    std::string_view in = text;
    const std::string head = kKeptGlyphsMagic + set.keptIdentity;
    if (in.substr(0, head.size()) != head) return false;
    in.remove_prefix(head.size());
    // The font's own metrics as Realize derives them, then the glyphs.
    FontFace::Glyphs::FontMetrics metrics;
    if (!Take(in, metrics.maxCharWidth) || !Take(in, metrics.lineThickness) || !Take(in, metrics.underlinePosition) ||
        !Take(in, metrics.halfXHeight))
        return false;
    const int largest = 8 * em + 64;
    if (metrics.maxCharWidth < 0 || metrics.maxCharWidth > largest || metrics.lineThickness < 1 ||
        metrics.lineThickness > largest || metrics.underlinePosition < 1 || metrics.underlinePosition > largest ||
        metrics.halfXHeight < 1 || metrics.halfXHeight > largest)
        return false;
    std::uint32_t count = 0;
    if (!Take(in, count) || count > kMaxKeptGlyphs) return false;
    // What RunsOf can give: rows of its image, three cells high with the pen a
    // cell down, and columns of its width, two ems and two pixels left of the pen.
    const int left = -(2 * em + 2);
    std::unordered_map<char32_t, FontFace::Glyph> glyphs;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t ch = 0, index = 0, runs = 0;
        std::int32_t face = 0, advance = 0;
        std::uint8_t drawn = 0;
        if (!Take(in, ch) || !Take(in, face) || !Take(in, index) || !Take(in, advance) || !Take(in, drawn) ||
            !Take(in, runs))
            return false;
        if (ch > 0x10FFFF || face < -1 || face >= chainSize || advance < 0 || advance > largest || drawn > 1 ||
            (!drawn && runs) || runs > in.size() / (3 * sizeof(std::int32_t)) || glyphs.count(ch))
            return false;
        FontFace::Glyph g;
        g.face = face;
        g.index = index;
        g.advance = advance;
        g.drawn = drawn != 0;
        g.runs.reserve(runs);
        const int right = 2 * em + 2 + advance;
        for (std::uint32_t r = 0; r < runs; ++r) {
            std::int32_t row = 0, from = 0, to = 0;
            Take(in, row);
            Take(in, from);
            Take(in, to);
            if (row < -height || row >= 2 * height || from < left || to > right || from > to) return false;
            g.runs.push_back({row, from, to});
        }
        glyphs.emplace(static_cast<char32_t>(ch), std::move(g));
    }
    if (!in.empty()) return false;
    set.metrics = metrics;
    set.glyphs = std::move(glyphs);
    return true;
}

// Caller holds the set's lock.
void WriteKeptGlyphs(FontFace::Glyphs& set)
{
    set.changed = false;
    std::string out = kKeptGlyphsMagic + set.keptIdentity;
    Put(out, set.metrics.maxCharWidth);
    Put(out, set.metrics.lineThickness);
    Put(out, set.metrics.underlinePosition);
    Put(out, set.metrics.halfXHeight);
    Put(out, static_cast<std::uint32_t>(std::min<std::size_t>(set.glyphs.size(), kMaxKeptGlyphs)));
    std::uint32_t written = 0;
    for (const auto& [ch, g] : set.glyphs) {
        if (written++ == kMaxKeptGlyphs) break;
        Put(out, static_cast<std::uint32_t>(ch));
        Put(out, static_cast<std::int32_t>(g.face));
        Put(out, static_cast<std::uint32_t>(g.index));
        Put(out, static_cast<std::int32_t>(g.advance));
        Put(out, static_cast<std::uint8_t>(g.drawn ? 1 : 0));
        Put(out, static_cast<std::uint32_t>(g.drawn ? g.runs.size() : 0));
        if (!g.drawn) continue;
        for (const FontFace::Run& r : g.runs) {
            Put(out, static_cast<std::int32_t>(r.row));
            Put(out, static_cast<std::int32_t>(r.left));
            Put(out, static_cast<std::int32_t>(r.right));
        }
    }
    // Written aside and renamed into place: a reader finds the old file or the
    // whole new one, and of two starts writing the same set the last one stays.
    platform::WriteStateFile(set.keptPath, out, 0644);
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
    if (r.attempted) return std::any_of(r.states.begin(), r.states.end(), [](const SlotState& s) { return s.ok; });
    if (!HaveGuiApp()) return false;
    r.attempted = true;
    bool any = false;
    for (std::size_t i = 0; i < kSources.size(); ++i) {
        SlotState& s = r.states[i];
        const QString wanted = QString::fromLatin1(kSources[i].family);
        for (const char* file : kSources[i].files) {
            if (!file) continue;
            const std::string path = FindFontFile(file);
            if (path.empty()) continue;
            // A file the host has installed is known already: registering it
            // again would only parse its thousands of glyphs once more.
            QStringList families = InstalledFamiliesOf(path);
            if (families.isEmpty()) {
                const int id = QFontDatabase::addApplicationFont(QString::fromStdString(path));
                if (id < 0) continue;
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
        if (i >= b.size()) return false;
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
        if (x != y) return false;
    }
    return i == b.size();
}

} // namespace

bool RegisterBundledFonts()
{
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    return EnsureRegistered(r);
}

FaceSlot FontFace::SlotForFace(const WCHAR* faceName)
{
    if (SameFace(faceName, u"\u9ED1\u4F53") || SameFace(faceName, u"SimHei")) return FaceSlot::Hei;
    if (SameFace(faceName, u"Arial")) return FaceSlot::Sans;
    // "宋体", "SimSun", the empty name and every other face: the device's default face.
    return FaceSlot::Song;
}

std::shared_ptr<const FontFace> FontFace::Realize(const LOGFONT& lf)
{
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    if (!EnsureRegistered(r)) return nullptr;
    const bool shared = OnUiThread();
    if (shared) {
        for (const auto& [description, kept] : r.uiFaces)
            if (SameDescription(description, lf)) return kept;
    }

    std::vector<int> order = {static_cast<int>(SlotForFace(lf.lfFaceName)), 0, 1, 2};
    std::vector<int> chain;
    for (int s : order) {
        if (r.states[s].ok && std::find(chain.begin(), chain.end(), s) == chain.end()) chain.push_back(s);
    }
    const SlotState& main = r.states[chain.front()];

    // Absurd heights are clamped rather than overflowing the negation.
    int height = std::clamp<LONG>(lf.lfHeight, -2000, 2000);
    if (height == 0) height = 16;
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
        // character first needs them (most texts never do), and with glyphs kept
        // from an earlier start the font too.
        glyphs->faces.reserve(chain.size());
        for (int slot : chain)
            glyphs->fallbacks.push_back(r.states[slot].family);
        face->m_glyphs = glyphs;
        bool kept = false;
        if (shared && r.uiGlyphs.size() < kMaxKeptFaces) {
            const std::string state = platform::PlatformStateDir();
            const std::string dir = state.empty() ? std::string() : state + "/glyphs";
            if (!dir.empty() && (::mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST)) {
                std::string identity = DrawingIdentity();
                for (int slot : chain)
                    identity += FaceIdentity(r.states[slot]);
                char cell[96];
                std::snprintf(cell, sizeof cell, "em %d bold %d italic %d ascent %ld height %ld\n", em, bold ? 1 : 0,
                              italic ? 1 : 0, static_cast<long>(tm.tmAscent), static_cast<long>(tm.tmHeight));
                identity += cell;
                std::uint64_t hash = 14695981039346656037ull;
                for (unsigned char c : identity)
                    hash = (hash ^ c) * 1099511628211ull;
                char name[32];
                std::snprintf(name, sizeof name, "/%016" PRIx64 ".bin", hash);
                glyphs->keptPath = dir + name;
                glyphs->keptIdentity = std::move(identity);
                kept = ReadKeptGlyphs(*glyphs, static_cast<int>(chain.size()), em, static_cast<int>(tm.tmHeight));
            }
        }
        if (!kept) {
            if (!face->HaveFace(0)) return nullptr;
            const QRawFont& raw = glyphs->faces.front();
            Glyphs::FontMetrics& m = glyphs->metrics;
            m.maxCharWidth = static_cast<int>(std::ceil(raw.maxCharWidth()));
            m.lineThickness = std::max(1, static_cast<int>(std::lround(raw.lineThickness())));
            m.underlinePosition = std::max(1, static_cast<int>(std::lround(raw.underlinePosition())));
            m.halfXHeight = std::max(1, static_cast<int>(std::lround(raw.xHeight() / 2)));
            if (!glyphs->keptPath.empty()) {
                glyphs->changed = true;
                g_glyphsChanged.store(true);
            }
        }
        if (shared && r.uiGlyphs.size() < kMaxKeptFaces)
            r.uiGlyphs.push_back({chain, em, bold, italic, tm.tmAscent, tm.tmHeight, glyphs});
    }
    const Glyphs::FontMetrics& metrics = face->m_glyphs->metrics;
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - em);
    tm.tmExternalLeading = 0;
    tm.tmAveCharWidth = std::max(1, ScaleRound(main.avgCharWidth, em, main.unitsPerEm));
    tm.tmMaxCharWidth = metrics.maxCharWidth;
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

    face->m_lineThickness = metrics.lineThickness;
    face->m_underlineOffset = std::min<int>(tm.tmHeight - 1, tm.tmAscent + metrics.underlinePosition);
    face->m_strikeOffset = tm.tmAscent - metrics.halfXHeight;
    if (shared && r.uiFaces.size() < kMaxKeptFaces) r.uiFaces.emplace_back(lf, face);
    return face;
}

QFont FontFace::QtFont(const LOGFONT& lf)
{
    auto face = Realize(lf);
    if (!face) return QFont();
    Registry& r = TheRegistry();
    QString family;
    {
        std::lock_guard guard(r.lock);
        family = r.states[static_cast<int>(SlotForFace(lf.lfFaceName))].family;
        if (family.isEmpty()) {
            std::lock_guard faces(face->m_glyphs->lock);
            if (face->HaveFace(0)) family = face->m_glyphs->faces.front().familyName();
        }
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

bool FontFace::HaveFace(int index) const
{
    while (index >= 0 && static_cast<std::size_t>(index) >= m_glyphs->faces.size() && LoadNextFallback()) {
    }
    return index >= 0 && static_cast<std::size_t>(index) < m_glyphs->faces.size();
}

void KeepDrawnGlyphs()
{
    if (!g_glyphsChanged.exchange(false)) return;
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    for (const auto& kept : r.uiGlyphs) {
        std::lock_guard setGuard(kept.glyphs->lock);
        if (kept.glyphs->changed && !kept.glyphs->keptPath.empty()) WriteKeptGlyphs(*kept.glyphs);
    }
}

const FontFace::Glyph& FontFace::GlyphFor(char32_t ch) const
{
    Glyphs& set = *m_glyphs;
    std::lock_guard guard(set.lock);
    auto it = set.glyphs.find(ch);
    if (it != set.glyphs.end()) return it->second;
    Glyph g;
    const QString s = QString::fromUcs4(&ch, 1);
    for (std::size_t i = 0; i < set.faces.size() || LoadNextFallback(); ++i) {
        if (!set.faces[i].supportsCharacter(ch)) continue;
        const QList<quint32> indexes = set.faces[i].glyphIndexesForString(s);
        if (indexes.isEmpty()) continue;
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
    if (!set.keptPath.empty()) {
        set.changed = true;
        g_glyphsChanged.store(true);
    }
    return set.glyphs.emplace(ch, g).first->second;
}

namespace
{

// The character that starts at text[i], a surrogate pair taken whole: `i` is
// left on its last unit.
char32_t CharAt(std::u16string_view text, std::size_t& i)
{
    if (QChar::isHighSurrogate(text[i]) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1])) {
        const char32_t ch = QChar::surrogateToUcs4(text[i], text[i + 1]);
        ++i;
        return ch;
    }
    return text[i];
}

} // namespace

std::vector<int> FontFace::Advances(std::u16string_view text) const
{
    std::vector<int> out(text.size(), 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t first = i;
        out[first] = GlyphFor(CharAt(text, i)).advance;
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
    if (g.drawn) return g.runs;
    g.drawn = true;
    if (!m_glyphs->keptPath.empty()) {
        m_glyphs->changed = true;
        g_glyphsChanged.store(true);
    }
    if (!HaveFace(g.face)) return g.runs;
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
        const char32_t ch = CharAt(text, i);
        Glyph& g = const_cast<Glyph&>(GlyphFor(ch));
        {
            std::lock_guard guard(m_glyphs->lock);
            for (const Run& r : RunsOf(g))
                out.push_back({r.row, pen + r.left, pen + r.right});
        }
        pen += g.advance;
    }
    for (const auto& [on, offset] :
         {std::pair{m_lf.lfUnderline != 0, m_underlineOffset}, std::pair{m_lf.lfStrikeOut != 0, m_strikeOffset}})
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
        const char32_t ch = CharAt(text, i);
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
        // A glyph kept from an earlier start may be of a fallback not loaded yet.
        HaveFace(static_cast<int>(glyphs.size()) - 1);
        const std::vector<QRawFont>& loaded = m_glyphs->faces;
        faces.assign(loaded.begin(), loaded.begin() + std::min(glyphs.size(), loaded.size()));
    }
    for (std::size_t f = 0; f < faces.size(); ++f) {
        if (glyphs[f].isEmpty()) continue;
        QGlyphRun run;
        run.setRawFont(faces[f]);
        run.setGlyphIndexes(glyphs[f]);
        run.setPositions(positions[f]);
        painter.drawGlyphRun(QPointF(x, y + m_tm.tmAscent), run);
    }
    if (m_lf.lfUnderline) painter.fillRect(QRect(x, y + m_underlineOffset, pen, m_lineThickness), Qt::white);
    if (m_lf.lfStrikeOut) painter.fillRect(QRect(x, y + m_strikeOffset, pen, m_lineThickness), Qt::white);
}

std::shared_ptr<const FontFace> FontData::Face()
{
    std::lock_guard guard(m_lock);
    if (!m_face) m_face = FontFace::Realize(logFont);
    return m_face;
}

} // namespace platform::gdi
