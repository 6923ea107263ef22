// A library as the programs load them: an init function and two exports.
#include "platform/system/Module.h"

namespace
{
int g_inits = 0;
HMODULE g_self = nullptr;

BOOL Init(HMODULE self)
{
    ++g_inits;
    g_self = self;
    return TRUE;
}
} // namespace

R8_MODULE_INIT(Init)

extern "C" __attribute__((visibility("default"))) int TestModule_InitCount()
{
    return g_inits;
}

extern "C" __attribute__((visibility("default"))) HMODULE TestModule_Self()
{
    return g_self;
}
