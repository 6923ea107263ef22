// A CString in GoogleTest's messages: the UTF-8 text it holds, quoted. Found by
// argument-dependent lookup (CString is in the global namespace), so one
// definition serves every test unit of a program, also built as one unit.
#pragma once

#include <ostream>

#include "platform/base/CString.h"
#include "platform/text/Codepage.h"

inline void PrintTo(const CString& text, std::ostream* out)
{
    *out << '"' << platform::text::WideToUtf8(text.Str()) << '"';
}
