// "FPG1:", the acquisition board's stream driver. A 4-byte WriteFile stores the
// thread that the board notifies with WM_SAMPLE_READ after each capture and makes
// this process the board's owner in the image; other sizes fail with
// ERROR_INVALID_PARAMETER. Closing the last handle forgets the thread (if it is
// still the one this handle registered). [acquisition] present = 0 makes the open
// fail with ERROR_FILE_NOT_FOUND.
#pragma once

#include <memory>

#include "platform/base/KernelObject.h"

namespace platform::devices
{

class FpgaDriver : public KernelObject
{
public:
    static std::shared_ptr<KernelObject> Open();

    BOOL Write(const void* buffer, DWORD toWrite, DWORD* written) override;
    void OnClose() override;

private:
    DWORD m_threadId = 0;
};

} // namespace platform::devices
