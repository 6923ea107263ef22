// The resources of each module (the program, each shared library, the layer's
// own texts), registered under the module's handle and looked up by
// (module, type, id).
//
// A module handle is the load address of the module, as on the device, so that
// code finds the module it belongs to from any of its own addresses (ModuleOf).
// The layer's own texts live in a module of their own (LayerModule), apart from
// the program's ids.
//
// Lifecycle: a module's resources are registered while it loads (a static object
// made by r8_add_resources) and stay for the life of the process, so pointers
// into them never dangle, also after a library is unloaded.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "platform/resources/DialogTemplate.h"

namespace platform::res
{

struct EmbeddedFile {
    const char* name;
    const unsigned char* begin;
    const unsigned char* end;
};

// The module whose code or data holds `address` (the main program when the
// address is on the heap or unknown).
HINSTANCE ModuleOf(const void* address);
HINSTANCE ProgramModule();
// Whether `address` lies in the program's own image (mapped for the life of the
// process), not on the heap or in a library that may be unloaded: resources
// embedded there are used where they lie, others are copied.
bool InProgramImage(const void* address);
HINSTANCE LayerModule();

// Another handle for the same module (the loader's handle of a library or of
// the program): lookups by either find the module's resources.
void AliasModule(HINSTANCE alias, HINSTANCE module);
HINSTANCE CanonicalModule(HINSTANCE handle);

// Registration by the generated code of a module. A script that does not parse,
// or names a file that was not embedded, is reported on stderr; what parsed is kept.
void RegisterEmbedded(const void* anchorInModule, const char* scriptBegin, const char* scriptEnd,
                      const EmbeddedFile* files, std::size_t fileCount);
void RegisterEmbeddedAs(HINSTANCE module, const char* scriptBegin, const char* scriptEnd, const EmbeddedFile* files,
                        std::size_t fileCount);
// Registration from memory (tests, tools): false with *error when the script fails.
bool RegisterScript(HINSTANCE module, std::string_view script, const std::map<std::string, std::string>& files,
                    std::string* error);

// Lookups; NULL when the module or the resource is missing.
const DialogTemplate* FindDialogTemplate(HINSTANCE module, UINT id);
const CString* FindStringResource(HINSTANCE module, UINT id);
// Data of a resource by type: "BITMAP", "ICON" or a DATA type name; the bytes
// of the authored file, unchanged, where they stay for the life of the process.
const std::string_view* FindData(HINSTANCE module, std::u16string_view type, UINT id);

} // namespace platform::res
