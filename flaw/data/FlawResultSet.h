// CFlawResultSet: the result half of a .QFW file: the flaw components (one in
// practice), the set's batch flag and a reserved block.
//
// UI thread only.
#pragma once

#include <string>

#include "flaw/data/FlawComponent.h"
#include "platform/base/CArray.h"
#include "platform/base/Win32Types.h"

class CArchive;

class CFlawResultSet
{
public:
    CFlawResultSet();
    virtual ~CFlawResultSet() = default;

    // Reads the count and, when it is 1, the component; with a version other
    // than 0 also the batch flag and the reserved block.
    void Read(CArchive& ar, int nVersion);
    // The count, the components held (at most the count), the batch flag and
    // 100 zero bytes.
    void Write(CArchive& ar) const;
    // The set's fields around its components, each number with its row
    // (records/RecordFields.h): the count before them (written as `written`),
    // the batch flag and reserved block behind them.
    template <class Io> void Fields(Io& io, SHORT written);
    template <class Io> void FieldsBehind(Io& io);

    DWORD CountBatchValidPoints() const;
    int CountBatchComponents() const;
    // The components the set counts and holds.
    int HeldComponents() const;

    // The whole text report, as GBK.
    void WriteReport(std::string& out) const;

    SHORT m_nComponentCount;
    CArray<CFlawComponent> m_arrComponents;
    WORD m_nBatchFlag;
};
