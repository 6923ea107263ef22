// The raw images of the programs' parameter files ("R8Strength.ini",
// "R8Crack.ini", ...): fields back to back, little-endian whatever the host,
// no header. A program lists its fields once in a template run by both the
// writer and the reader, so the two directions can never disagree on the
// layout. The list names the row (SettingLimits.h) of every number with the
// number, so that a load holds each field to its row (RowKeeper) and a new
// field cannot come without one. Loading also gives names that would become
// path components their defaults; the helpers for that are here too, and so
// are the file steps every block takes the same way (ParamFile).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/OfferedValues.h"
#include "framework/SettingLimits.h"
#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"
#include "platform/files/AtomicFile.h"

namespace paramimage
{

using settinglimits::Setting;

// Writes fields at increasing offsets of a buffer the caller sized.
class ImageWriter
{
public:
    static constexpr bool kReading = false;
    explicit ImageWriter(BYTE* out) : m_out(out) {}
    void Word(WORD v, Setting)
    {
        m_out[m_pos++] = static_cast<BYTE>(v);
        m_out[m_pos++] = static_cast<BYTE>(v >> 8);
    }
    void Float(float v, Setting)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        for (int i = 0; i < 4; ++i)
            m_out[m_pos++] = static_cast<BYTE>(bits >> (8 * i));
    }
    // Text up to its first NUL (or the whole width), NUL-padded.
    template <std::size_t N> void Text(const char (&field)[N])
    {
        const void* nul = std::memchr(field, 0, N);
        std::size_t length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : N;
        std::memcpy(m_out + m_pos, field, length);
        std::memset(m_out + m_pos + length, 0, N - length);
        m_pos += N;
    }
    // Bytes a block keeps as they are, whatever they hold.
    template <std::size_t N> void Bytes(const BYTE (&field)[N])
    {
        std::memcpy(m_out + m_pos, field, N);
        m_pos += N;
    }
    void Reserved(std::size_t n)
    {
        std::memset(m_out + m_pos, 0, n);
        m_pos += n;
    }
    std::size_t Position() const { return m_pos; }

private:
    BYTE* m_out;
    std::size_t m_pos = 0;
};

// A field is taken only when the image holds all of its bytes; from the first
// field cut by the end on, the block keeps its values.
class ImageReader
{
public:
    static constexpr bool kReading = true;
    ImageReader(const BYTE* data, std::size_t size) : m_data(data), m_size(size) {}
    void Word(WORD& v, Setting)
    {
        if (!Take(2)) return;
        v = static_cast<WORD>(m_data[m_pos - 2] | (m_data[m_pos - 1] << 8));
    }
    // A float that is not finite is damage: the field keeps its value, as the
    // defaults at start-up (a clamp that defaults the field gives the same).
    void Float(float& v, Setting)
    {
        if (!Take(4)) return;
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= static_cast<std::uint32_t>(m_data[m_pos - 4 + i]) << (8 * i);
        float read;
        std::memcpy(&read, &bits, 4);
        if (std::isfinite(read)) v = read;
    }
    // Within the field's width; bytes behind the first NUL are cleared.
    template <std::size_t N> void Text(char (&field)[N])
    {
        if (!Take(N)) return;
        const BYTE* src = m_data + m_pos - N;
        const void* nul = std::memchr(src, 0, N);
        std::size_t length = nul ? static_cast<std::size_t>(static_cast<const BYTE*>(nul) - src) : N;
        std::memcpy(field, src, length);
        std::memset(field + length, 0, N - length);
    }
    template <std::size_t N> void Bytes(BYTE (&field)[N])
    {
        if (!Take(N)) return;
        std::memcpy(field, m_data + m_pos - N, N);
    }
    void Reserved(std::size_t n) { Take(n); }

private:
    bool Take(std::size_t n)
    {
        if (m_stopped || m_size - m_pos < n) {
            m_stopped = true;
            return false;
        }
        m_pos += n;
        return true;
    }
    const BYTE* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    bool m_stopped = false;
};

template <class T> void KeepWithin(T& value, int lowest, int highest, T fallback)
{
    if (static_cast<int>(value) < lowest || static_cast<int>(value) > highest) value = fallback;
}

// The offered sampling values and the checks of a value taken from a file
// (base/OfferedValues.h), which the records use too.
using offeredvalues::IsOfferedInterval;
using offeredvalues::IsOfferedSampleLength;
using offeredvalues::IsOfferedVoltage;
using offeredvalues::IsRegister8Setting;
using offeredvalues::TakeIfUsable;

// A critical value the flaw analysis can use: finite, within (low, high].
bool IsCriticalWithin(float value, float low, float high);

// Whether `field` of a block differs from the same field of `shown`, the block
// as the settings dialog opened with it: a settings OK gives the document only
// the fields changed in the dialog. Without `shown` every field counts as
// changed. A text field compares all its bytes.
template <class Para, class T> bool ChangedSince(const Para& block, const Para* shown, T Para::*field)
{
    if (!shown) return true;
    if constexpr (std::is_array_v<T>)
        return std::memcmp(block.*field, shown->*field, sizeof(T)) != 0;
    else
        return block.*field != shown->*field;
}

// Runs over a block's fields beside the images of two other blocks, `before`
// and `after`: a field the block holds as `before` holds it takes `after`'s
// value; a field that differs from `before` keeps its own. Values a block
// derives from another field are not written back (kReading is false).
class FieldFollower
{
public:
    static constexpr bool kReading = false;
    FieldFollower(const BYTE* before, const BYTE* after) : m_before(before), m_after(after) {}
    void Word(WORD& v, Setting) { Follow(v, 2); }
    void Float(float& v, Setting) { Follow(v, 4); }
    template <std::size_t N> void Text(char (&field)[N]) { Follow(field, N); }
    template <std::size_t N> void Bytes(BYTE (&field)[N]) { Follow(field, N); }
    void Reserved(std::size_t n) { m_pos += n; }

private:
    template <class T> void Follow(T& field, std::size_t n)
    {
        BYTE own[sizeof(T)];
        ImageWriter writer(own);
        Write(writer, field);
        if (std::memcmp(own, m_before + m_pos, n) == 0) {
            ImageReader reader(m_after + m_pos, n);
            Read(reader, field);
        }
        m_pos += n;
    }
    static void Write(ImageWriter& w, const WORD& v) { w.Word(v, settinglimits::kFreeNumber); }
    static void Write(ImageWriter& w, const float& v) { w.Float(v, settinglimits::kFreeNumber); }
    template <std::size_t N> static void Write(ImageWriter& w, const char (&v)[N]) { w.Text(v); }
    template <std::size_t N> static void Write(ImageWriter& w, const BYTE (&v)[N]) { w.Bytes(v); }
    static void Read(ImageReader& r, WORD& v) { r.Word(v, settinglimits::kFreeNumber); }
    static void Read(ImageReader& r, float& v) { r.Float(v, settinglimits::kFreeNumber); }
    template <std::size_t N> static void Read(ImageReader& r, char (&v)[N]) { r.Text(v); }
    template <std::size_t N> static void Read(ImageReader& r, BYTE (&v)[N]) { r.Bytes(v); }

    const BYTE* m_before;
    const BYTE* m_after;
    std::size_t m_pos = 0;
};

// Runs over a block's fields beside the image of the block's defaults: a
// number outside its row takes the default's value (a row's list and bounds,
// the block's own default). Values a block derives from another field are not
// written back (kReading is false).
class RowKeeper
{
public:
    static constexpr bool kReading = false;
    explicit RowKeeper(const BYTE* defaults) : m_defaults(defaults) {}
    void Word(WORD& v, Setting row)
    {
        if (!settinglimits::Holds(row, v)) ImageReader(m_defaults + m_pos, 2).Word(v, row);
        m_pos += 2;
    }
    void Float(float& v, Setting row)
    {
        if (!settinglimits::Holds(row, v)) ImageReader(m_defaults + m_pos, 4).Float(v, row);
        m_pos += 4;
    }
    template <std::size_t N> void Text(char (&)[N]) { m_pos += N; }
    template <std::size_t N> void Bytes(BYTE (&)[N]) { m_pos += N; }
    void Reserved(std::size_t n) { m_pos += n; }

private:
    const BYTE* m_defaults;
    std::size_t m_pos = 0;
};

// One field of a block's image as its list names it: where it lies, whether
// it is a number, and the number's row.
struct FieldRow {
    std::size_t offset;
    std::size_t width;
    bool number;
    Setting row;
};

// The number a field's bytes hold in an image: a word, or a float.
inline double NumberIn(const BYTE* image, const FieldRow& f)
{
    if (f.width == 2) return static_cast<double>(image[f.offset] | image[f.offset + 1] << 8);
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<std::uint32_t>(image[f.offset + i]) << (8 * i);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// Lists the fields of a block's image with their rows, in file order.
class RowLister
{
public:
    static constexpr bool kReading = false;
    void Word(WORD&, Setting row) { Add(2, true, row); }
    void Float(float&, Setting row) { Add(4, true, row); }
    template <std::size_t N> void Text(char (&)[N]) { Add(N, false, settinglimits::kFreeNumber); }
    template <std::size_t N> void Bytes(BYTE (&)[N]) { Add(N, false, settinglimits::kFreeNumber); }
    void Reserved(std::size_t n) { m_pos += n; }
    std::vector<FieldRow> m_fields;

private:
    void Add(std::size_t width, bool number, Setting row)
    {
        m_fields.push_back({m_pos, width, number, row});
        m_pos += width;
    }
    std::size_t m_pos = 0;
};

// Reads at most `size` bytes from the start of the file (what follows is never
// read). FALSE when the file cannot be opened or read.
BOOL ReadImageFile(LPCTSTR path, BYTE* image, std::size_t size, std::size_t& got);

// A name that fails the data-name check becomes `fallback`.
void KeepValidName(char* field, std::size_t width, const char* fallback);
template <std::size_t N> void KeepValidName(char (&field)[N], const char* fallback)
{
    KeepValidName(field, N, fallback);
}

// An ASCII text into a field, NUL-padded.
void SetAscii(char* field, std::size_t width, const char* text);
template <std::size_t N> void SetAscii(char (&field)[N], const char* text)
{
    SetAscii(field, N, text);
}

// The instrument model class of a device type text, compared exactly; FALSE
// (and `modelClass` unchanged) for a type the table does not list.
BOOL LookupModelClass(const CString& deviceType, WORD& modelClass);

// What a program's parameter block does with its file, the same steps for the
// three programs: its image of `Size` bytes written and read through the one
// list of its fields, a load that takes what a short file holds and then
// clamps, a save that replaces the file in one step. The block (`Para`) gives
//     template <class Io> void TransferFields(Io& io);  its fields in file order,
//                                                       each number with its row
//     void ClampNumbers(); void ClampNames();           its load clamp (KeepRows and
//                                                       what holds fields together)
//     WORD m_nModelClass, m_nChannel;                   set by the model table
// and instantiates TransferFields for ImageWriter, ImageReader, FieldFollower,
// RowKeeper and RowLister next to its definition. The writer only reads the fields, so the list runs on a const
// block too.
template <class Para, std::size_t Size> class ParamFile
{
public:
    static constexpr int kImageSize = static_cast<int>(Size);

    // The raw image: fields in file order, little-endian, reserved bytes zero.
    void WriteImage(BYTE* image) const
    {
        ImageWriter writer(image);
        const_cast<Para&>(Self()).TransferFields(writer);
    }
    // Takes the complete fields of the first `size` bytes, then clamps. A
    // block that decides its storage flag anew wraps this.
    void ReadImage(const BYTE* data, std::size_t size)
    {
        Para& para = Self();
        ImageReader reader(data, size);
        para.TransferFields(reader);
        para.ClampNumbers();
        para.ClampNames();
    }
    // Every number outside its row takes the value of the block's defaults:
    // what a load does with every field, whatever else the block checks.
    void KeepRows()
    {
        BYTE defaults[Size];
        Para().WriteImage(defaults);
        RowKeeper keeper(defaults);
        Self().TransferFields(keeper);
    }
    // A copy of `other` that writes the same image: the block's assignment,
    // then every field of the image as `other` holds it, without the load's
    // clamps. The assignment copies the settings only and leaves out fields
    // no settings page shows (the model class start-up fits to the device,
    // the baseline the acquisition measured, spare words).
    void CopyWholeImage(const Para& other)
    {
        Para& para = Self();
        para = other;
        BYTE image[Size];
        other.WriteImage(image);
        ImageReader reader(image, Size);
        para.TransferFields(reader);
    }
    // Whether `other` writes the same image: every field the same bytes.
    bool SameImage(const Para& other) const
    {
        BYTE mine[Size];
        BYTE theirs[Size];
        Self().WriteImage(mine);
        other.WriteImage(theirs);
        return std::memcmp(mine, theirs, Size) == 0;
    }
    // The fields of the image with their rows, in file order.
    std::vector<FieldRow> FieldRows() const
    {
        RowLister lister;
        const_cast<Para&>(Self()).TransferFields(lister);
        return lister.m_fields;
    }
    // FALSE when the file cannot be opened (the block keeps its values). A
    // short file leaves the fields behind its end as they were; a field cut by
    // the end is not taken. `args` go on to the block's ReadImage.
    template <class... Args> BOOL Load(LPCTSTR path, Args... args)
    {
        BYTE image[Size];
        std::size_t got = 0;
        if (!ReadImageFile(path, image, Size, got)) return FALSE;
        Self().ReadImage(image, got, args...);
        return TRUE;
    }
    // FALSE when the file cannot be replaced (the old one stays); the caller
    // shows the program's "Write ... error!".
    BOOL Save(LPCTSTR path) const
    {
        BYTE image[Size];
        Self().WriteImage(image);
        return ReplaceFileContents(path, std::string_view(reinterpret_cast<const char*>(image), Size));
    }
    // Every field still as `before` holds it takes `after`'s value. The
    // settings dialogs keep with it the block as their pages show it: a page's
    // fill that shows a value other than the block's (a row for a value no row
    // has, a value rounded to the digits of its field) is no change of the
    // user's, but a field the user already changed stays changed.
    void FollowUnchangedFields(const Para& before, const Para& after)
    {
        BYTE beforeImage[Size];
        BYTE afterImage[Size];
        before.WriteImage(beforeImage);
        after.WriteImage(afterImage);
        FieldFollower follower(beforeImage, afterImage);
        Self().TransferFields(follower);
    }
    // The model class from the device type text by the model table; kept when
    // no entry matches.
    void ApplyModelTable(const CString& strDeviceType) { LookupModelClass(strDeviceType, Self().m_nModelClass); }
    // The "V8100" has one channel and model class 1; every other device type
    // is never class 1. TRUE when the block changed (the caller saves it).
    BOOL FitModelClass(const CString& strDeviceType)
    {
        Para& para = Self();
        const bool single = strDeviceType == u"V8100";
        if (single == (para.m_nModelClass == 1)) return FALSE;
        para.m_nModelClass = single ? 1 : 2;
        if (single) para.m_nChannel = 1;
        return TRUE;
    }

private:
    Para& Self() { return static_cast<Para&>(*this); }
    const Para& Self() const { return static_cast<const Para&>(*this); }
};

} // namespace paramimage
