// The line a failure's message gets when it failed because something that is
// not a file (a folder, a link, a named pipe, a device) lies where a file is
// read or written: the message names it, so the user knows what to remove.
// Asked right after the failed call, on its thread (the layer keeps the entry
// with the last error).
#pragma once

#include "platform/base/CString.h"

// "<entry>不是文件,请移走!" / "<entry> is not a file. Remove it!" in the system
// language (English with the English edition); "" when the last error had
// another cause.
CString NotAFileLine();
// `message`, then that line on a line of its own when there is one.
CString WithNotAFileLine(const CString& message);
