// CStdioFile: a CFile over a CRT stream (WideStdio.h), text mode by default.
//
// Text mode stores wide text as GBK ('?' for what GBK cannot hold) and "\n" as
// CR LF. ReadString(CString&) reads one line and drops its line end; FALSE at the
// end of the file with nothing read. ReadString(LPTSTR, nMax) reads at most
// nMax - 1 characters and keeps the "\n" (as fgetws does); NULL at the end.
// modeCreate | modeNoTruncate | modeWrite then SeekToEnd appends; modeCreate
// alone is an atomic replace, as for CFile. typeBinary gives raw bytes.
//
// Lifecycle as CFile: the destructor closes the stream (aborting while an
// exception unwinds). One thread at a time per object.
#pragma once

#include <cstdio>

#include "platform/files/File.h"

class CStdioFile : public CFile
{
    DECLARE_DYNAMIC(CStdioFile)
public:
    CStdioFile();
    // Throws CFileException* when the file cannot be opened.
    CStdioFile(LPCTSTR path, UINT openFlags);
    ~CStdioFile() override;

    BOOL Open(LPCTSTR path, UINT openFlags, CFileException* error = nullptr) override;
    virtual void WriteString(LPCTSTR text);
    virtual LPTSTR ReadString(LPTSTR buffer, UINT max);
    virtual BOOL ReadString(CString& text);

    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override;
    void Flush() override;
    void Close() override;
    void Abort() override;

    FILE* m_pStream;

private:
    [[noreturn]] void ThrowStreamError() const;
};
