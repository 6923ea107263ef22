// The field list of a data file's record: every record lists its fixed part
// once, in file order, in a template run by the reader, the writer, the row
// check of every load and the lister the tests walk, so that the layout, what
// is read and what is checked cannot disagree. Each number names its row
// (base/SettingRows.h) and what a value outside the row is:
//   Damaged  every read refuses the file as damaged, as a count that cannot
//            be right (it sizes what follows, or every point hangs on it);
//   Fetched  the program refuses the file as damaged when it takes the
//            component up (the FetchFromDocument of each block, the same
//            refusal): the sampling values and grid the points were measured
//            with, which the shared readers also read for files no program
//            opens (a record read alone, a count beyond the measuring limits);
//   Shown    the record keeps it, so that the file keeps every byte, and the
//            settings show and the evaluation take the record's default in
//            its place (settinglimits::ShownWithinRow where it is used, or
//            the record's own reading of fields that make one setting
//            together, as a strength curve's), or, for a value nothing
//            evaluates, the settings keep the block's own;
//   Kept     a point's mark no settings page shows (valid, picked, flagged):
//            kept as read, and read where it is used as the file holds it.
// A number nothing limits (a measured time or amplitude, a result the next
// evaluation replaces, a spare word kept for the file) names kFreeNumber; a
// float that is not finite is damage whatever its row (RecordReader).
//
// A record gives
//     template <class Io> void Fields(Io& io, ...);
// in which Io::Num(field, row[, outside]) lists a number, Io::Written(field,
// written, row[, outside]) a number the writer stores as `written` (a count
// that must describe what follows), Io::Text(field, width) a text and
// Io::Skip(n) reserved bytes.
#pragma once

#include <cstddef>
#include <vector>

#include "base/SettingRows.h"
#include "platform/base/Win32Types.h"
#include "records/RecordIo.h"

namespace recordfields
{

using settinglimits::Setting;

enum class Outside {
    Damaged, // the file is refused by every read
    Fetched, // the file is refused when the program takes the component up
    Shown,   // kept; shown and evaluated as the record's default
    Kept,    // a point's mark, kept as read
};

// Reads the fields from the archive.
class In
{
public:
    explicit In(CArchive& ar) : m_ar(ar) {}
    template <class T> void Num(T& v, Setting, Outside = Outside::Damaged) { m_ar >> v; }
    template <class T> void Written(T& v, T, Setting, Outside = Outside::Damaged) { m_ar >> v; }
    void Text(char* field, std::size_t width) { recordio::ReadText(m_ar, field, width); }
    void Skip(std::size_t n) { recordio::SkipBytes(m_ar, n); }

private:
    recordio::RecordReader m_ar;
};

// Writes them (the record is not changed: the list runs on a const record
// through a cast).
class Out
{
public:
    explicit Out(CArchive& ar) : m_ar(ar) {}
    template <class T> void Num(T& v, Setting, Outside = Outside::Damaged) { m_ar << v; }
    template <class T> void Written(T&, T written, Setting, Outside = Outside::Damaged) { m_ar << written; }
    void Text(char* field, std::size_t width) { recordio::WriteText(m_ar, field, width); }
    void Skip(std::size_t n) { recordio::WriteZeros(m_ar, n); }

private:
    CArchive& m_ar;
};

// Whether every number whose row refuses the file lies within its row.
class RowCheck
{
public:
    template <class T> void Num(T& v, Setting row, Outside outside = Outside::Damaged)
    {
        if (outside == Outside::Damaged && !settinglimits::Holds(row, static_cast<double>(v))) m_holds = false;
    }
    template <class T> void Written(T& v, T, Setting row, Outside outside = Outside::Damaged) { Num(v, row, outside); }
    void Text(char*, std::size_t) {}
    void Skip(std::size_t) {}
    bool m_holds = true;
};

// One field of a record as its list names it.
struct Field {
    std::size_t offset;
    std::size_t width;
    bool number;
    bool isFloat;
    bool isSigned;
    Setting row;
    Outside outside;
};

// Lists the fields of a record's fixed part with their rows, in file order.
class Lister
{
public:
    template <class T> void Num(T&, Setting row, Outside outside = Outside::Damaged)
    {
        Add(sizeof(T), true, static_cast<T>(0.5) != 0, static_cast<T>(-1) < 0, row, outside);
    }
    template <class T> void Written(T& v, T, Setting row, Outside outside = Outside::Damaged) { Num(v, row, outside); }
    void Text(char*, std::size_t width) { Add(width, false, false, false, settinglimits::kFreeNumber, Outside::Shown); }
    void Skip(std::size_t n) { m_pos += n; }
    std::size_t Size() const { return m_pos; }
    std::vector<Field> m_fields;

private:
    void Add(std::size_t width, bool number, bool isFloat, bool isSigned, Setting row, Outside outside)
    {
        m_fields.push_back({m_pos, width, number, isFloat, isSigned, row, outside});
        m_pos += width;
    }
    std::size_t m_pos = 0;
};

// After a record's fixed part is read, a number outside a row that refuses
// the file throws the archive's damaged-file error (what the programs show as
// MSG_155).
template <class Record, class... Args> void RequireRows(CArchive& ar, Record& record, const Args&... args)
{
    RowCheck check;
    record.Fields(check, args...);
    if (!check.m_holds) recordio::ThrowDamaged(ar);
}

} // namespace recordfields
