// "BKL1:", the backlight. Control code 0x221828 with 8 bytes {DWORD level 0..100,
// DWORD full} sets the brightness; the last setting is kept in the image
// (".platform/backlight", "<level> <full>") so a desktop run may dim its window
// and tests can read it. [power] bkl_present = 0 makes the open fail.
#pragma once

#include <memory>

#include "platform/base/KernelObject.h"

namespace platform::devices
{

class Backlight : public KernelObject
{
public:
    static constexpr DWORD kIoctlSetLevel = 0x221828;

    static std::shared_ptr<KernelObject> Open();

    BOOL IoControl(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) override;

    // The level last set in this image, -1 when never set.
    static int Level();
};

} // namespace platform::devices
