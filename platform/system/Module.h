// Libraries loaded at run time: LoadLibrary over dlopen.
//
// A library is named by its absolute CE path in the image
// ("\Flash Disk\V8Uzoz\V8Uzidar\KeyBoard.dll"; the installed files keep their
// ".dll" names). Safe form: a library is loaded only when the file and every
// folder from the image root down to it are owned by this user or root, are not
// writable by group or others, and are no symbolic links; anything else fails
// exactly as a missing library does (NULL, ERROR_MOD_NOT_FOUND), so nobody but
// the owner can place code into a program.
//
// After loading, the library's init function runs (the extern "C" symbol
// R8ModuleInit, defined with R8_MODULE_INIT; the window system uses it to run the
// library's application object's InitInstance). FALSE unloads the library and
// LoadLibrary fails with ERROR_DLL_INIT_FAILED. A library loaded again gives the
// same handle and runs no init; FreeLibrary unloads it after as many calls.
//
// "coredll.dll" is built in: GetProcAddress finds "GetThreadCallStack" by name and
// the crash handler registration at ordinal 2546 (CrashHandler.h). Ordinals do
// not exist for other libraries; their exports are looked up by name, and only
// the library's own symbols count (never one of a library it depends on).
//
// GetModuleFileName (files/FileApi.h) answers for these handles through the
// lookup this module registers: a library's CE path as LoadLibrary was given it
// ("\" separators), the running program's CE path for GetModuleHandle(NULL), and
// "\Windows\coredll.dll" for the built-in module.
//
// Module handles come from the kernel handle table: unique for the life of the
// process, never reused.
#pragma once

#include <string>

#include "platform/base/Win32Types.h"

#ifndef ERROR_MOD_NOT_FOUND
#define ERROR_MOD_NOT_FOUND 126L
#endif
#ifndef ERROR_PROC_NOT_FOUND
#define ERROR_PROC_NOT_FOUND 127L
#endif
#ifndef ERROR_BAD_EXE_FORMAT
#define ERROR_BAD_EXE_FORMAT 193L
#endif

// Callers always cast it to the function's own type; a pointer to a function of
// no arguments returning void converts to and from any function pointer without
// a warning from either compiler.
using FARPROC = void (*)();

// The init function a library exports; TRUE lets the load succeed.
using R8MODULEINITPROC = BOOL (*)(HMODULE module);
#define R8_MODULE_INIT_SYMBOL "R8ModuleInit"
// In one source file of a library: R8_MODULE_INIT(MyInit), with
// BOOL MyInit(HMODULE self).
#define R8_MODULE_INIT(function)                                                                                       \
    extern "C" __attribute__((visibility("default"))) BOOL R8ModuleInit(HMODULE r8ModuleSelf)                          \
    {                                                                                                                  \
        return (function)(r8ModuleSelf);                                                                               \
    }

HMODULE LoadLibrary(LPCTSTR fileName);
BOOL FreeLibrary(HMODULE module);
// By exported name (8-bit or 16-bit text) or, for "coredll.dll", by ordinal
// (MAKEINTRESOURCE). NULL with ERROR_PROC_NOT_FOUND when absent.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
FARPROC GetProcAddress(HMODULE module, LPCWSTR procName);
// NULL: the running program's module. A name: a loaded library by file name
// ("KeyBoard.dll", case-insensitive) or "coredll.dll"; NULL with ERROR_MOD_NOT_FOUND.
HMODULE GetModuleHandle(LPCTSTR moduleName);

namespace platform
{

// The CE path GetModuleFileName reports for a module handle; false for a handle
// that names no module.
bool ModuleCePath(HMODULE module, std::u16string& cePath);

} // namespace platform
