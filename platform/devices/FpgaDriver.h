// "FPG1:", the acquisition board's stream driver. A 4-byte WriteFile stores the
// thread that the board notifies with WM_SAMPLE_READ after each capture and makes
// this process the board's owner in the image; other sizes fail with
// ERROR_INVALID_PARAMETER. Closing the last handle forgets the thread (if it is
// still the one this handle registered). [acquisition] present = 0 makes the open
// fail with ERROR_FILE_NOT_FOUND.
//
// The board serves one process of an image at a time: an open that does not share
// both reading and writing (share 0, as the acquisition thread opens it) fails
// with ERROR_SHARING_VIOLATION while a handle of another process of the image is
// open, and while it is open every other process's open fails the same way. Opens
// that share both may be held by several processes at once. Handles of one process
// never stand in each other's way (the board and its notified thread are the
// process's own).
#pragma once

#include <memory>
#include <string>

#include "platform/base/KernelObject.h"

namespace platform::devices
{

class FpgaDriver : public KernelObject
{
public:
    static std::shared_ptr<KernelObject> Open(DWORD share);

    BOOL Write(const void* buffer, DWORD toWrite, DWORD* written) override;
    void OnClose() override;

private:
    DWORD m_threadId = 0;
    std::string m_holdPath; // the image's holder lock this handle counts in
    bool m_alone = false;
};

} // namespace platform::devices
