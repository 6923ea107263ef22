// Starting another program of the image: ShellExecuteEx with the "open" verb.
//
// lpFile is the CE path of an installed program (for example
// "\Flash Disk\V8Uzoz\R8X00Flaw\R8X00Flaw.exe"), found case-insensitively, never
// through a symbolic link.
// The program starts as a new process of the same image through posix_spawn with
// an argument vector, never a shell: argv[0] is the host path, argv[1] the whole
// lpParameters text as one argument (none when it is NULL or empty). Its
// environment is this process's with R8_DEVICE_ROOT (the image) and R8_CE_PATH
// (lpFile with "\" separators), from which the child's GetModuleFileName(NULL)
// answers. lpDirectory is ignored: CE has no current folder.
//
// TRUE with hInstApp > 32 and, with SEE_MASK_NOCLOSEPROCESS, hProcess: a handle
// that WaitForSingleObject waits on until the program ends; closing it does not
// touch the program. Every started program is reaped when it ends, whether anyone
// waits or not, and is listed by the process snapshot (Toolhelp.h) while it runs.
// Failure: FALSE with ERROR_FILE_NOT_FOUND for a missing program or folder,
// ERROR_ACCESS_DENIED for a file that is not an executable regular file,
// ERROR_NOT_SUPPORTED for a verb other than "open", ERROR_INVALID_PARAMETER for
// a cbSize that is neither sizeof(SHELLEXECUTEINFO) nor the device's 60.
#pragma once

#include <vector>

#include <string>

#include "platform/base/Win32Types.h"

#define SEE_MASK_NOCLOSEPROCESS 0x00000040
#define SEE_MASK_FLAG_NO_UI 0x00000400
#ifndef SW_HIDE
#define SW_HIDE 0
#endif
#ifndef SW_SHOWNORMAL
#define SW_SHOWNORMAL 1
#endif
#ifndef SW_SHOW
#define SW_SHOW 5
#endif

struct SHELLEXECUTEINFO {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCTSTR lpVerb;
    LPCTSTR lpFile;
    LPCTSTR lpParameters;
    LPCTSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    LPVOID lpIDList;
    LPCTSTR lpClass;
    HKEY hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess;
};
using LPSHELLEXECUTEINFO = SHELLEXECUTEINFO*;

// The structure's size on the device, which programs may still pass.
#define SHELLEXECUTEINFO_DEVICE_SIZE 60

BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info);

namespace platform::shell
{
// The build's programs run under user-mode emulation on a host of another
// processor (the armhf build on an x86-64 machine, with no binfmt hook to start
// them): whoever starts the first program through the emulator names it in
// this variable, and every program start then goes through it. Unset on the
// device and wherever the build runs natively; children inherit it.
inline constexpr const char* kEmulatorVariable = "R8_EMULATOR";
// The emulator's path, "" when programs start directly.
std::string Emulator();
// The argument vector (null-terminated) that starts the program `hostPath` with
// `argv` through the emulator, argv[0] kept ("EMULATOR -0 ARGV0 PROGRAM ARGS");
// empty when it starts as it is: no emulator named, or a file that is no
// program of this build's processor (a script, a host program). `storage`
// holds the texts it points at.
std::vector<char*> EmulatedArguments(const std::string& hostPath, char* const* argv, std::vector<std::string>& storage);
// Starts `hostPath` as a program is started on the device: no blocked signals
// and default actions in the child (a crash handler or an ignored SIGPIPE of
// this process must not leak into it), through the emulator when one is named.
// `argv` and `envp` end with a null entry. 0 and the child's pid, or the
// spawn's error number.
int SpawnClean(const std::string& hostPath, const std::vector<char*>& argv, const std::vector<char*>& envp, long& pid);
// ShellExecuteEx's start once info->lpFile has been found: runs the file at
// `runPath` with `hostPath` as argv[0] and info->lpFile as the program's CE path.
// `removeWhenEnded` (when not empty) is deleted once the program has ended, or at
// once when it could not start; `closeWhenEnded` (when not -1) is a descriptor
// closed then, after the deletion.
BOOL Launch(LPSHELLEXECUTEINFO info, std::string hostPath, const std::string& runPath,
            const std::string& removeWhenEnded, int closeWhenEnded = -1);
// Called on the reaping thread with the process id of each program started by
// ShellExecuteEx once it has ended and been reaped (the window system gives the
// keys back to the starter's screen). NULL: none.
void SetProgramEndedListener(void (*listener)(long pid));
// Called on the starting thread with the process id of each program started by
// ShellExecuteEx, right after its start and before its end can be reported (on
// the framebuffer the starter leaves the screen to it). NULL: none.
void SetProgramStartedListener(void (*listener)(long pid));
} // namespace platform::shell
