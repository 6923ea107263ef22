#include "platform/threads/Event.h"

#include <condition_variable>
#include <mutex>

#include "platform/base/KernelObject.h"
#include "platform/base/LastError.h"
#include "platform/threads/VirtualWait.h"

namespace
{

class EventObject : public platform::KernelObject
{
public:
    EventObject(bool manualReset, bool signalled) : m_manualReset(manualReset), m_signalled(signalled) {}

    DWORD Wait(DWORD timeoutMs) override
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!platform::WaitVirtual(m_cv, lock, timeoutMs, [this] { return m_signalled; })) return WAIT_TIMEOUT;
        if (!m_manualReset) m_signalled = false;
        return WAIT_OBJECT_0;
    }

    void Set()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_signalled = true;
        if (m_manualReset)
            m_cv.notify_all();
        else
            m_cv.notify_one();
    }

    void Reset()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_signalled = false;
    }

private:
    const bool m_manualReset;
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_signalled;
};

std::shared_ptr<EventObject> EventFromHandle(HANDLE handle)
{
    auto event = platform::LookupHandleAs<EventObject>(handle);
    if (!event) SetLastError(ERROR_INVALID_HANDLE);
    return event;
}

} // namespace

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCTSTR name)
{
    if (name && *name) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return platform::RegisterHandle(std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event)
{
    auto object = EventFromHandle(event);
    if (!object) return FALSE;
    object->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE event)
{
    auto object = EventFromHandle(event);
    if (!object) return FALSE;
    object->Reset();
    return TRUE;
}
