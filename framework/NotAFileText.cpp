#include "framework/NotAFileText.h"

#include "framework/SysPara.h"
#include "framework/SystemFacts.h"
#include "platform/base/LastError.h"

CString NotAFileLine()
{
    // Taken first: the edition's look-up reads a file of its own.
    const std::u16string entry = GetLastErrorEntry();
    if (entry.empty()) return CString();
    return NotAFileLine(entry, g_SysPara.m_nLanguage == 1 || IsEnglishEdition());
}

CString WithNotAFileLine(const CString& message)
{
    const CString line = NotAFileLine();
    if (line.IsEmpty()) return message;
    return message.IsEmpty() ? line : message + u"\n" + line;
}
