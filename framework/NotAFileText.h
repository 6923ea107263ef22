// The line a failure's message gets when it failed because something that is
// not a file (a folder, a link, a named pipe, a device) lies where a file is
// read or written: the message names it, so the user knows what to remove.
// Asked right after the failed call, on its thread (the layer keeps the entry
// with the last error).
#pragma once

#include <string>

#include "platform/base/CString.h"
#include "platform/base/ErrorEntry.h"

// "<entry>不是文件,请移走!" / "<entry> is not a file. Remove it!" in the system
// language (English with the English edition, or with English stored in the
// system INI when only the share table stands in the way of reading it); ""
// when the last error had another cause.
CString NotAFileLine();
// The line for `entry` in English or in Chinese.
inline CString NotAFileLine(const std::u16string& entry, bool english)
{
    if (entry.empty()) return CString();
    return CString(entry.c_str()) + (english ? u" is not a file. Remove it!" : u"不是文件,请移走!");
}
// The same line in English or in Chinese, for a message whose language is
// chosen apart (the system parameters' own, which asks no global state).
inline CString NotAFileLine(bool english)
{
    return NotAFileLine(GetLastErrorEntry(), english);
}
// `message`, then that line on a line of its own when there is one.
CString WithNotAFileLine(const CString& message);
