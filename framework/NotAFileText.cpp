#include "framework/NotAFileText.h"

#include "framework/SysPara.h"
#include "framework/SystemFacts.h"
#include "platform/base/LastError.h"

CString NotAFileLine()
{
    // Taken first: the edition's look-up reads a file of its own.
    const std::u16string entry = GetLastErrorEntry();
    if (entry.empty()) return CString();
    // Before the system parameters are read (start-up binds its libraries
    // first) the file may still tell the language while the share table is
    // in the way.
    int stored = 0;
    const bool english =
        g_SysPara.m_nLanguage == 1 || IsEnglishEdition() || (CSysPara::ReadStoredLanguage(stored) && stored == 1);
    return NotAFileLine(entry, english);
}

CString WithNotAFileLine(const CString& message)
{
    const CString line = NotAFileLine();
    if (line.IsEmpty()) return message;
    return message.IsEmpty() ? line : message + u"\n" + line;
}
