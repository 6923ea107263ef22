// CTestMainDlg, storage: folders, free space, the staging folder's removal,
// and the write and read of a data file under the frame lock with the
// program's own archive steps.
#include <cstring>
#include <string>

#include "acquisition/Sample.h"
#include "framework/DataNames.h"
#include "framework/FileHelpers.h"
#include "framework/LangFormat.h"
#include "framework/LangText.h"
#include "framework/NotAFileText.h"
#include "framework/SaveingDlg.h"
#include "framework/TestApp.h"
#include "framework/TestMainDlg.h"
#include "framework/UiState.h"
#include "platform/base/Exceptions.h"
#include "platform/base/LastError.h"
#include "platform/files/Archive.h"
#include "platform/files/CePath.h"
#include "platform/files/File.h"
#include "platform/files/FileApi.h"
#include "platform/files/ShellFileOperation.h"
#include "platform/text/Codepage.h"

namespace
{

// A message of the language file, or of the program's own table when the file
// gives none (it cannot be read, or lost the line): a failed save is never
// shown as an empty box, nor taken for a save that went through.
CString LangMessage(int n)
{
    const CString text = LoadLangMessage(n, g_UiState.m_strLangFile);
    return text.IsEmpty() ? LoadBuiltInLangMessage(n, g_UiState.m_strLangFile) : text;
}

// The staging folder of the upload, emptied at every start.
constexpr const TCHAR* kStagingFolder = u"\\Flash Disk\\Upload\\WL_ADATA";

// TRUE when the CE path names an existing folder that is reached without a
// symbolic link on any component: the staging folder is emptied with
// everything in it, so a link on the way must not carry the deletion elsewhere.
bool ReachedWithoutLinks(const CString& path)
{
    using namespace platform::files;
    const std::u16string& text = path.Str();
    std::size_t start = 0;
    while (start < text.size() && (text[start] == u'\\' || text[start] == u'/'))
        ++start;
    bool any = false;
    for (std::size_t cut = start; cut <= text.size(); ++cut) {
        if (cut < text.size() && text[cut] != u'\\' && text[cut] != u'/') continue;
        if (cut == start) return false;
        CeLocation location;
        if (!ResolveCePath(std::u16string_view(text).substr(0, cut), location) || !location.exists ||
            !location.isDirectory || location.entry != location.host)
            return false;
        any = true;
        start = cut + 1;
    }
    return any;
}

CString WithoutTrailingSeparators(const CString& path)
{
    CString name = path;
    while (name.GetLength() > 1 && (name.Right(1) == u"\\" || name.Right(1) == u"/"))
        name = name.Left(name.GetLength() - 1);
    return name;
}

constexpr int kArchiveBufferSize = 0x800000; // 8 MiB
constexpr int kLoadErrorForeign = 5;
constexpr ULONGLONG kCardSpaceNeeded = 52428800;   // 50 MiB
constexpr ULONGLONG kFlashSpaceNeeded = 157286400; // 150 MiB

} // namespace

CFrameLockHold::CFrameLockHold()
{
    EnterCriticalSection(&theApp.m_csFrame);
}
CFrameLockHold::~CFrameLockHold()
{
    LeaveCriticalSection(&theApp.m_csFrame);
}

BOOL CTestMainDlg::MakeFolder(const CString& folder)
{
    // The file finder does not find a folder named with a trailing "\".
    const CString name = WithoutTrailingSeparators(folder);
    if (FolderExists(name)) return TRUE;
    return CreateDirectory(name, nullptr) || FolderExists(name);
}

BOOL CTestMainDlg::HasFreeSpace(LPCTSTR lpszRoot, ULONGLONG nBytes)
{
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceEx(lpszRoot, &available, nullptr, nullptr)) return FALSE;
    return available.QuadPart >= nBytes;
}

BOOL CTestMainDlg::DeleteDirectory(LPCTSTR lpszPath)
{
    if (!lpszPath) return FALSE;
    const CString path = WithoutTrailingSeparators(CString(lpszPath));
    if (!PathExists(path)) return FALSE;
    if (path.CompareNoCase(kStagingFolder) != 0 || !ReachedWithoutLinks(path)) return FALSE;

    std::u16string from = path.Str();
    from.push_back(u'\0'); // the list ends with a second NUL
    SHFILEOPSTRUCT operation{};
    operation.hwnd = nullptr;
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_SILENT;
    return SHFileOperation(&operation) == 0;
}

char* CTestMainDlg::NewGbkText(const CString& text)
{
    std::string bytes = platform::text::WideToGbk(text.Str());
    char* copy = new char[bytes.size() + 1];
    std::memcpy(copy, bytes.c_str(), bytes.size() + 1);
    return copy;
}

void CTestMainDlg::ShowSavingNotice(BOOL bShow)
{
    if (!m_pSavingNotice || !m_pSavingNotice->GetSafeHwnd()) return;
    if (bShow)
        m_pSavingNotice->ShowNow();
    else
        m_pSavingNotice->ShowWindow(SW_HIDE);
}

BOOL CTestMainDlg::CheckStorageSpace(WORD& nStorage)
{
    nStorage = MakeFolder(GetStorageDataRoot(0)) ? 0 : 1;
    return HasRoomOn(nStorage);
}

BOOL CTestMainDlg::HasRoomOn(WORD nStorage)
{
    return nStorage == 0 ? HasFreeSpace(GetStorageDrive(0), kCardSpaceNeeded)
                         : HasFreeSpace(GetStorageDrive(1), kFlashSpaceNeeded);
}

BOOL CTestMainDlg::WriteDataFile(const CString& dataRoot, const CString& programRoot, const CString& projectFolder,
                                 const CString& path, const std::function<void(CArchive&)>& save,
                                 const SaveFailureTexts& texts)
{
    if (!MakeFolder(dataRoot) || !MakeFolder(programRoot)) {
        ShowMessage(LangMessage(156));
        return FALSE;
    }
    if (!MakeFolder(projectFolder)) {
        ShowMessage(LangMessage(157));
        return FALSE;
    }
    ShowSavingNotice(TRUE);
    // modeCreate without modeNoTruncate replaces the file atomically: until the
    // close has made the new content the file, the previous version stays.
    CFile file;
    CString failure;
    bool failed = false;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite)) {
        failed = true;
        failure = WithNotAFileLine(texts.openFailed.IsEmpty() ? LangMessage(158) : texts.openFailed);
    } else {
        try {
            CFrameLockHold lock;
            CArchive archive(&file, CArchive::store, kArchiveBufferSize);
            save(archive);
            archive.Close();
            file.Close();
        } catch (CMemoryException* e) {
            e->Delete();
            failed = true;
            failure = texts.memoryFailed;
        } catch (CException* e) {
            // A file or archive error while writing, or a new content that
            // could not be made the file at the close.
            e->Delete();
            failed = true;
            failure = WithNotAFileLine(LangMessage(158));
        }
        if (failed) file.Abort();
    }
    if (failed && texts.bOverNotice) ShowMessage(failure);
    ShowSavingNotice(FALSE);
    if (failed) {
        if (!texts.bOverNotice) ShowMessage(failure);
        return FALSE;
    }
    g_UiState.m_bModified = 0;
    return TRUE;
}

BOOL CTestMainDlg::CopyToStagingFolder(const CString& source, const CString& target)
{
    if (!MakeFolder(u"\\Flash Disk\\Upload\\")) {
        ShowMessage(u"文件上传失败1!");
        return FALSE;
    }
    if (!MakeFolder(kUploadStagingFolder)) {
        ShowMessage(u"文件上传失败2!");
        return FALSE;
    }
    // A copy that fails is reported to the caller, though not to the user.
    return CopyFile(source, target, FALSE);
}

BOOL CTestMainDlg::ReadDataFile(const CString& path, const std::function<BOOL(CArchive&, int&)>& load,
                                const std::function<int()>& fetch, int& fetched)
{
    fetched = 0;
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        const int code = error.m_lOsError >= 0 ? static_cast<int>(error.m_lOsError) : static_cast<int>(GetLastError());
        ShowMessage(FormatLangMessage(154, g_UiState.m_strLangFile, u"%d", code));
        return FALSE;
    }
    BOOL loaded = FALSE;
    {
        CFrameLockHold lock;
        try {
            int loadError = 0;
            CArchive archive(&file, CArchive::load, kArchiveBufferSize);
            loaded = load(archive, loadError);
            archive.Close();
            file.Close();
            g_UiState.m_nLoadError = loadError;
        } catch (CException* e) {
            // A file cut short, a damaged count, a size that cannot be allocated.
            e->Delete();
            loaded = FALSE;
        }
        if (loaded && g_UiState.m_nLoadError != kLoadErrorForeign) fetched = fetch();
    }
    if (file.m_hFile != CFile::hFileNull) file.Abort();
    if (!loaded || g_UiState.m_nLoadError == kLoadErrorForeign || fetched < 0) {
        ShowMessage(LangMessage(155));
        return FALSE;
    }
    return TRUE;
}
