#include <gtest/gtest.h>

#include "platform/base/Exceptions.h"

TEST(Exceptions, ThrownAsPointersAndReleasedByDelete)
{
    // LeakSanitizer reports the heap exceptions if Delete does not free them.
    try {
        AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, u"\\Flash Disk\\a.QSW");
    } catch (CException* e) {
        ASSERT_TRUE(e->IsKindOf(RUNTIME_CLASS(CFileException)));
        auto* f = static_cast<CFileException*>(e);
        EXPECT_EQ(f->m_cause, CFileException::diskFull);
        EXPECT_EQ(f->m_lOsError, ERROR_DISK_FULL);
        e->Delete();
    }
    try {
        AfxThrowArchiveException(CArchiveException::endOfFile);
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
        e->Delete();
    }
    try {
        throw new CUserException;
    } catch (CUserException* e) {
        e->Delete();
    }
    // The memory exception is one shared object: Delete leaves it usable.
    CMemoryException* first = nullptr;
    for (int i = 0; i < 2; ++i) {
        try {
            AfxThrowMemoryException();
        } catch (CMemoryException* e) {
            if (first) {
                EXPECT_EQ(e, first);
            }
            first = e;
            e->Delete();
        }
    }
    CFileException onStack(CFileException::fileNotFound);
    onStack.Delete(); // a stack object is never freed
    EXPECT_EQ(onStack.m_cause, CFileException::fileNotFound);
}

TEST(Exceptions, OsErrorsMapToCauses)
{
    const struct {
        LONG code;
        int cause;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
        {ERROR_PATH_NOT_FOUND, CFileException::badPath},
        {ERROR_ACCESS_DENIED, CFileException::accessDenied},
        {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
        {ERROR_DISK_FULL, CFileException::diskFull},
        {ERROR_HANDLE_EOF, CFileException::endOfFile},
        {12345, CFileException::genericException},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFileException::OsErrorToException(c.code), c.cause) << c.code;
    try {
        CFileException::ThrowOsError(ERROR_SHARING_VIOLATION, u"x.ini");
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::sharingViolation);
        EXPECT_EQ(e->m_lOsError, ERROR_SHARING_VIOLATION);
        EXPECT_EQ(e->m_strFileName, u"x.ini");
        e->Delete();
    }
}

TEST(Exceptions, ErrorMessageIsCutToTheBuffer)
{
    CFileException e(CFileException::fileNotFound, ERROR_FILE_NOT_FOUND, u"myPara.set");
    TCHAR big[128];
    ASSERT_TRUE(e.GetErrorMessage(big, 128));
    CString whole(big);
    EXPECT_NE(whole.Find(u"myPara.set"), -1);
    TCHAR small[6] = {u'#', u'#', u'#', u'#', u'#', u'#'};
    e.GetErrorMessage(small, 5);
    EXPECT_EQ(CString(small), whole.Left(4));
    EXPECT_EQ(small[5], u'#');
}
