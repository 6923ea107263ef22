// A library whose init refuses, as the keyboard library does without its table.
#include "platform/system/Module.h"

namespace
{
BOOL Init(HMODULE)
{
    return FALSE;
}
} // namespace

R8_MODULE_INIT(Init)

extern "C" __attribute__((visibility("default"))) int TestModule_Refused()
{
    return 1;
}
