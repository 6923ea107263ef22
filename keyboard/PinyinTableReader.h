// CPinyinTableReader: turns the bytes of the pinyin table ("\Windows\hanzi.txt")
// into the map from lower-case pinyin to its candidate characters.
//
// The table is 8-bit text in code page 936, a sequence of records each ending
// with '#': blanks, line feeds and carriage returns before the pinyin are
// skipped; the pinyin is the run of letters a-z; every following character up to
// the '#' is a candidate, blanks and line ends left out, in file order. A later
// record with the same pinyin replaces the earlier one; text after the last '#'
// is no record.
//
// Bounded reading: a record of more than MAX_RECORD bytes before its '#' is
// skipped as a whole, up to that '#' (a piece of it would be a bogus record). A
// byte or pair that is no character of the code page, and control characters,
// are left out of the candidates. The reader holds at most one record, whatever
// the size of the input.
#pragma once

#include <cstddef>
#include <string>

#include "platform/base/CMapStringToString.h"

class CPinyinTableReader
{
public:
    enum { MAX_RECORD = 2999 };

    explicit CPinyinTableReader(CMapStringToString& map) : m_map(map) {}

    // Bytes of the table in file order, in pieces of any size.
    void Feed(const char* data, std::size_t size);
    // The input ended: an unfinished record is dropped.
    void Finish();

    int RecordsTaken() const { return m_nTaken; }
    int RecordsSkipped() const { return m_nSkipped; }

private:
    void TakeRecord();

    CMapStringToString& m_map;
    std::string m_record;
    bool m_bOverlong = false;
    int m_nTaken = 0;
    int m_nSkipped = 0;
};

// Reads the table at a CE path into `map` (added to what it holds). FALSE when
// the file cannot be opened; a read that fails ends the table there.
BOOL LoadPinyinTable(LPCTSTR path, CMapStringToString& map);
