#include "framework/NotAFileText.h"

#include "framework/SysPara.h"
#include "framework/SystemFacts.h"
#include "platform/base/ErrorEntry.h"
#include "platform/base/LastError.h"

CString NotAFileLine()
{
    const std::u16string entry = GetLastErrorEntry();
    if (entry.empty()) return CString();
    const bool english = g_SysPara.m_nLanguage == 1 || IsEnglishEdition();
    return CString(entry.c_str()) + (english ? u" is not a file. Remove it!" : u"不是文件,请移走!");
}

CString WithNotAFileLine(const CString& message)
{
    const CString line = NotAFileLine();
    if (line.IsEmpty()) return message;
    return message.IsEmpty() ? line : message + u"\n" + line;
}
