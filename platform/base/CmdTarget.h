// CCmdTarget and message maps: one table per class, declared once with the
// BEGIN_MESSAGE_MAP ... END_MESSAGE_MAP macros, searched from the most derived
// class to its bases. An entry holds a thunk instantiated for the class and its
// handler, so a handler is called with the signature its macro promises.
//
// This header has the core and the thread-message entries; the window system
// adds its ON_WM_*, ON_COMMAND, ON_NOTIFY ... macros on the same entry type.
#pragma once

#include "platform/base/Object.h"

class CCmdTarget;

struct AFX_MSGMAP_ENTRY {
    UINT nMessage; // message number; an entry with a null thunk ends the table
    UINT nCode;    // control notification code (WM_COMMAND, WM_NOTIFY)
    UINT nID;      // first control id
    UINT nLastID;  // last control id (ranges), nID otherwise
    LRESULT (*pfnThunk)(CCmdTarget* target, UINT message, WPARAM wParam, LPARAM lParam, const AFX_MSGMAP_ENTRY* entry);
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

class CCmdTarget : public CObject
{
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    ~CCmdTarget() override;

    // Finds the first entry, walking base maps, whose message matches and whose
    // code and id range match (code and id are ignored for entries of other
    // messages than WM_COMMAND and WM_NOTIFY). NULL when none.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message, UINT code, UINT id) const;

    // Calls the handler of a matching entry. TRUE when one was found.
    BOOL DispatchMapEntry(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    // The wait-cursor calls exist for the system's symmetry; the device shows no cursor.
    void BeginWaitCursor() { ++m_waitCursor; }
    void EndWaitCursor()
    {
        if (m_waitCursor > 0) --m_waitCursor;
    }
    void RestoreWaitCursor() {}
    int WaitCursorDepth() const { return m_waitCursor; }

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

private:
    int m_waitCursor = 0;
};

#define DECLARE_MESSAGE_MAP()                                                                                          \
protected:                                                                                                             \
    static const AFX_MSGMAP* GetThisMessageMap();                                                                      \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                         \
    const AFX_MSGMAP* theClass::GetMessageMap() const                                                                  \
    {                                                                                                                  \
        return GetThisMessageMap();                                                                                    \
    }                                                                                                                  \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                                    \
    {                                                                                                                  \
        using ThisClass = theClass;                                                                                    \
        using TheBaseClass = baseClass;                                                                                \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                                              \
    {                                                                                                                  \
        0, 0, 0, 0, nullptr                                                                                            \
    }                                                                                                                  \
    }                                                                                                                  \
    ;                                                                                                                  \
    static_assert(sizeof(ThisClass) > 0);                                                                              \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]};                      \
    return &messageMap;                                                                                                \
    }

namespace platform::msgmap
{

// void Handler(WPARAM, LPARAM): thread messages.
template <class T, auto Fn>
LRESULT ThreadMessage(CCmdTarget* target, UINT, WPARAM wParam, LPARAM lParam, const AFX_MSGMAP_ENTRY*)
{
    (static_cast<T*>(target)->*Fn)(wParam, lParam);
    return 0;
}

// LRESULT Handler(WPARAM, LPARAM): ON_MESSAGE and registered messages.
template <class T, auto Fn>
LRESULT Message(CCmdTarget* target, UINT, WPARAM wParam, LPARAM lParam, const AFX_MSGMAP_ENTRY*)
{
    return (static_cast<T*>(target)->*Fn)(wParam, lParam);
}

} // namespace platform::msgmap

#define ON_THREAD_MESSAGE(message, memberFxn)                                                                          \
    {static_cast<UINT>(message), 0, 0, 0, &::platform::msgmap::ThreadMessage<ThisClass, &ThisClass::memberFxn>},

#define ON_MESSAGE(message, memberFxn)                                                                                 \
    {static_cast<UINT>(message), 0, 0, 0, &::platform::msgmap::Message<ThisClass, &ThisClass::memberFxn>},
