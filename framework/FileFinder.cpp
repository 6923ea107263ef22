/*
 * Walks the entries of a folder that match a pattern, using the find-first and find-next calls,
 * and keeps two records: the one the caller reads (m_pFoundInfo) and the one already fetched ahead
 * (m_pNextInfo). FindFile fetches the first entry into the read-ahead record only, so each
 * FindNextFile swaps that entry into the current slot and fetches the next one. Every getter
 * answers from the current record, and returns empty, zero or FALSE before the first FindNextFile
 * or after Close.
 */
#include "framework/FileFinder.h"

CFileFinder::~CFileFinder()
{
    Close();
}

BOOL CFileFinder::FindFile(LPCTSTR pattern)
{
    Close();
    CString search = pattern ? CString(pattern) : CString(u"\\*.*");
    if (!pattern) {
        m_strRoot = u"\\";
    } else {
        int slash = search.ReverseFind(u'\\');
        // The root is the pattern up to its last backslash: "\Data\*.txt" gives "\Data", "\*.*"
        // gives "\" (slash at 0), and "*.txt", with no backslash, gives an empty root.
        m_strRoot = slash == 0 ? CString(u"\\") : (slash > 0 ? search.Left(slash) : CString());
    }
    m_pNextInfo = std::make_unique<WIN32_FIND_DATA>();
    m_hSearch = ::FindFirstFile(search, m_pNextInfo.get());
    if (m_hSearch == INVALID_HANDLE_VALUE) {
        Close();
        return FALSE;
    }
    return TRUE;
}

BOOL CFileFinder::FindNextFile()
{
    // After Close the handle is null, so a call with no running search returns FALSE and leaves no
    // current entry.
    if (m_hSearch == nullptr || m_hSearch == INVALID_HANDLE_VALUE || !m_pNextInfo) return FALSE;
    if (!m_pFoundInfo) m_pFoundInfo = std::make_unique<WIN32_FIND_DATA>();
    std::swap(m_pFoundInfo, m_pNextInfo);
    // The swap makes the fetched entry current and reuses the old current record as the buffer for
    // the next fetch. FALSE means nothing further was fetched, but the entry just made current is
    // still valid.
    return ::FindNextFile(m_hSearch, m_pNextInfo.get());
}

void CFileFinder::Close()
{
    m_pFoundInfo.reset();
    m_pNextInfo.reset();
    if (m_hSearch != nullptr && m_hSearch != INVALID_HANDLE_VALUE) ::FindClose(m_hSearch);
    m_hSearch = nullptr;
}

CString CFileFinder::GetFileName() const
{
    return m_pFoundInfo ? CString(m_pFoundInfo->cFileName) : CString();
}

CString CFileFinder::GetFilePath() const
{
    if (!m_pFoundInfo) return CString();
    CString path = m_strRoot;
    // An empty root also gets the backslash, so a pattern with no folder gives "\name".
    if (path.IsEmpty() || path[path.GetLength() - 1] != u'\\') path += u'\\';
    return path + m_pFoundInfo->cFileName;
}

CString CFileFinder::GetRoot() const
{
    return m_pFoundInfo ? m_strRoot : CString();
}

DWORD CFileFinder::GetLength() const
{
    return m_pFoundInfo ? m_pFoundInfo->nFileSizeLow : 0;
}

BOOL CFileFinder::GetTime(const FILETIME WIN32_FIND_DATA::*which, FILETIME* time) const
{
    if (!m_pFoundInfo || !time) return FALSE;
    *time = (*m_pFoundInfo).*which;
    return TRUE;
}

BOOL CFileFinder::GetTime(const FILETIME WIN32_FIND_DATA::*which, CTime& time) const
{
    if (!m_pFoundInfo) return FALSE;
    // Converted to local time; a year before 1900 gives 0 and a file time that
    // cannot be converted throws the invalid-argument error.
    time = CTime((*m_pFoundInfo).*which, -1);
    return TRUE;
}

BOOL CFileFinder::GetCreationTime(FILETIME* time) const
{
    return GetTime(&WIN32_FIND_DATA::ftCreationTime, time);
}
BOOL CFileFinder::GetCreationTime(CTime& time) const
{
    return GetTime(&WIN32_FIND_DATA::ftCreationTime, time);
}
BOOL CFileFinder::GetLastAccessTime(FILETIME* time) const
{
    return GetTime(&WIN32_FIND_DATA::ftLastAccessTime, time);
}
BOOL CFileFinder::GetLastAccessTime(CTime& time) const
{
    return GetTime(&WIN32_FIND_DATA::ftLastAccessTime, time);
}
BOOL CFileFinder::GetLastWriteTime(FILETIME* time) const
{
    return GetTime(&WIN32_FIND_DATA::ftLastWriteTime, time);
}
BOOL CFileFinder::GetLastWriteTime(CTime& time) const
{
    return GetTime(&WIN32_FIND_DATA::ftLastWriteTime, time);
}

BOOL CFileFinder::MatchesMask(DWORD mask) const
{
    return m_pFoundInfo && (m_pFoundInfo->dwFileAttributes & mask) != 0 ? TRUE : FALSE;
}

BOOL CFileFinder::IsArchived() const
{
    return m_pFoundInfo && m_pFoundInfo->dwFileAttributes == 0x20 ? TRUE : FALSE;
}

BOOL CFileFinder::IsCompressed() const
{
    return m_pFoundInfo && m_pFoundInfo->dwFileAttributes == 0x800 ? TRUE : FALSE;
}

BOOL CFileFinder::IsDots() const
{
    if (!IsDirectory()) return FALSE;
    CString name = m_pFoundInfo->cFileName;
    return (name == u"." || name == u"..") ? TRUE : FALSE;
}
