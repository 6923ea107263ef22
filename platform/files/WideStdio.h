// The device's CRT file calls for 16-bit paths and text.
//
// _wfopen returns a real C library FILE* (a stream whose reads and writes go
// through the layer's file object), so the C library's own fread, fwrite, fgets,
// fputs, fseek, ftell, fflush, feof and fclose work on it unchanged and system
// code keeps writing `FILE* f = _wfopen(...)`. The calls that the C library has
// only for 32-bit wchar_t are overloads taking char16_t, which cannot clash with
// glibc's: fgetws(char16_t*, int, FILE*) and fputws(const char16_t*, FILE*).
// _fileno and _chsize do not exist in glibc and are ours; _fileno gives a number
// of the layer's own (never a host descriptor) that only _chsize understands.
//
// Modes "r", "w", "a", each with an optional "+", and "b" (binary) or "t"
// (text, the default). Share mode: deny none, as the device's CRT opens.
// - "w" and "w+" are atomic replaces: the new content becomes the file at fclose.
// - Text mode: CR LF reads as LF and LF writes as CR LF (fgets, fputs, fread and
//   fwrite alike); fgetws/fputws convert between UTF-16 and GBK. Binary mode:
//   fgetws/fputws move raw UTF-16LE code units, line ends and a BOM untouched.
// - fgetws(buf, n, f) reads at most n - 1 units and stops after L'\n' (kept), so
//   a line longer than the buffer comes back in pieces exactly as on the device;
//   NULL at end of file with nothing read.
// - ftell and fseek use byte offsets of the file in both modes.
// - The C library is told not to buffer these streams, so ftell is exact and
//   every fwrite reaches the file at once; the layer reads ahead (16 KiB) and
//   drops what it read ahead on the stream's own writes and _chsize.
// Failures set errno (ENOENT, EACCES, EEXIST, ENOSPC) and the last error.
#pragma once

#include <cstdio>
#include <cwchar>

#include "platform/base/Win32Types.h"

FILE* _wfopen(const char16_t* path, const char16_t* mode);
char16_t* fgetws(char16_t* buffer, int count, FILE* stream);
// 0 on success, -1 on failure.
int fputws(const char16_t* text, FILE* stream);
int _fileno(FILE* stream);
// Cuts or extends (with zeros) the file at `size` bytes; 0 or -1 with errno.
int _chsize(int fd, long size);

namespace platform::files
{

// Wraps an open file handle in a stream (CStdioFile uses it); the stream owns the
// handle and fclose commits it. NULL when the handle is not a layer file.
FILE* StreamOverHandle(HANDLE file, bool text, bool append);
// The Win32 code of the last failed read or write on a layer stream.
DWORD StreamLastError(FILE* stream);

} // namespace platform::files
