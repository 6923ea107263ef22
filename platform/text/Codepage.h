// Code pages as the device has them: the ANSI code page is 936 (GBK with 0x80 as
// the euro sign). Conversions never fail on content: what cannot be converted
// becomes '?' (to GBK) or U+003F / U+FFFD (from GBK / UTF-8), and conversion goes on.
//
// Trap: GBK trail bytes include 0x5C '\' and 0x7C '|'. Never search or split 8-bit
// GBK text for path separators; the path API takes UTF-16 only.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/Win32Types.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_GBK 936
#define CP_UTF8 65001

namespace platform::text
{

// UTF-16 -> GBK; one '?' per unmappable code point (a lone surrogate too).
std::string WideToGbk(std::u16string_view text, bool* usedDefault = nullptr);
// GBK -> UTF-16; an undecodable byte or pair becomes one U+003F.
std::u16string GbkToWide(std::string_view bytes);
// UTF-16 -> UTF-8; a lone surrogate becomes U+FFFD.
std::string WideToUtf8(std::u16string_view text);
// UTF-8 -> UTF-16; each invalid sequence becomes U+FFFD.
std::u16string Utf8ToWide(std::string_view bytes);

} // namespace platform::text

// Win32 forms. CP_ACP and CP_OEMCP are 936. With cb/cch 0 they return the size
// needed; with a destination too small they return 0 with ERROR_INSUFFICIENT_BUFFER
// and write nothing past the given size. A length of -1 includes the NUL.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int cch, LPSTR dst, int cb, LPCSTR defaultChar,
                        LPBOOL usedDefault);
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int cb, LPWSTR dst, int cch);
