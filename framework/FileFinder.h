// CFileFinder: walks the entries of a folder that match a pattern, one at a
// time, over FindFirstFile/FindNextFile, and answers questions about the
// current entry.
//
// Usage: FindFile(pattern), then FindNextFile() once before looking at the first
// entry; keep calling it and stop after the call that returns FALSE, having
// processed the entry that became current in that call. The entry read ahead is
// kept in a second record. Close (also run by the destructor) frees both.
//
// Not thread-safe; one search per object. It derives from the window class as
// the framework's classes do, but never creates a window.
#pragma once

#include <memory>

#include "platform/base/CString.h"
#include "platform/base/CTime.h"
#include "platform/files/FindFile.h"
#include "platform/ui/Wnd.h"

class CFileFinder : public CWnd
{
public:
    CFileFinder() = default;
    ~CFileFinder() override;
    CFileFinder(const CFileFinder&) = delete;
    CFileFinder& operator=(const CFileFinder&) = delete;

    // Closes a running search. Without a pattern the search is "\*.*" in "\".
    BOOL FindFile(LPCTSTR pattern = nullptr);
    BOOL FindNextFile();
    void Close();

    CString GetFileName() const;
    CString GetFilePath() const;
    CString GetRoot() const;
    DWORD GetLength() const;

    BOOL GetCreationTime(FILETIME* time) const;
    BOOL GetCreationTime(CTime& time) const;
    BOOL GetLastAccessTime(FILETIME* time) const;
    BOOL GetLastAccessTime(CTime& time) const;
    BOOL GetLastWriteTime(FILETIME* time) const;
    BOOL GetLastWriteTime(CTime& time) const;

    BOOL MatchesMask(DWORD mask) const;
    BOOL IsDirectory() const { return MatchesMask(0x10); }
    BOOL IsHidden() const { return MatchesMask(0x2); }
    BOOL IsNormal() const { return MatchesMask(0x80); }
    BOOL IsReadOnly() const { return MatchesMask(0x1); }
    BOOL IsSystem() const { return MatchesMask(0x4); }
    BOOL IsTemporary() const { return MatchesMask(0x100); }
    // Only an entry whose attributes are exactly archive (compressed) answers TRUE.
    BOOL IsArchived() const;
    BOOL IsCompressed() const;
    BOOL IsDots() const;

private:
    BOOL GetTime(const FILETIME WIN32_FIND_DATA::*which, FILETIME* time) const;
    BOOL GetTime(const FILETIME WIN32_FIND_DATA::*which, CTime& time) const;

    std::unique_ptr<WIN32_FIND_DATA> m_pFoundInfo; // current entry
    std::unique_ptr<WIN32_FIND_DATA> m_pNextInfo;  // entry read ahead
    CString m_strRoot;
    HANDLE m_hSearch = nullptr;
};
