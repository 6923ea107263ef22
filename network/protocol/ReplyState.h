// The process-wide reply state of the collection-server protocol: what the last
// replies said. The receive thread writes it while it decodes replies; the UI
// thread, the upload worker and the connection keeper poll it.
//
// The values are never destroyed: threads that outlive main may still read them.
//
// Threading: the 8-bit texts share one lock (CReplyText), the protocol state has
// its own (ProtocolStateLock, through GetProtocolState/SetProtocolState), the
// numbers are atomics. The resume list is an immutable array that a new answer
// replaces; a reader keeps the array it took alive for as long as it walks it.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

// An 8-bit reply text that several threads read and write.
class CReplyText
{
public:
    CStringA Get() const;
    void Set(const CStringA& text);
    void Empty();
    BOOL IsEmpty() const;
    // TRUE when the text starts with `prefix` (an empty prefix always matches).
    BOOL BeginsWith(const char* prefix) const;

private:
    std::string m_text;
};

// Element 0 is the count n (0: the server holds the whole file; -1: it does not
// know the file), then the n block indices the server still lacks.
using ResumeList = std::shared_ptr<const std::vector<SHORT>>;

class CResumeInfo
{
public:
    ResumeList Get() const;
    void Set(ResumeList list);
    void Discard() { Set(nullptr); }

private:
    ResumeList m_list;
};

// ProtocolState: -1 reset or link broken, 0 web-service login accepted, 1 plan
// list received, 2 file id received, 4 resume information received.
extern std::atomic<int> g_nServerLoginState; // -2 link broken, -1 not logged in, 0 logged in
extern std::atomic<BYTE> g_byFrameType;      // byte 8 of every frame header
extern std::atomic<int> g_nWsLoginError;     // 0xFE00 after a refused web-service login
extern std::atomic<int> g_nPlanListReplyMode;
extern CReplyText& g_strWsAnswer;          // the web service's answer; sent again with plan-list and file-id requests
extern CReplyText& g_strWsLoginResult;     // "get" or "error"
extern CReplyText& g_strPlanListReply;     // plan-list text in the ANSI code page
extern CReplyText& g_strPlanListReplyUtf8; // the same text as it arrived, UTF-8, for the plan dialogs
extern CReplyText& g_strPlanListResult;    // "error" when the text begins with "-1", else "get"
extern CReplyText& g_strFsidResult;        // "get" once a file-id answer arrived
extern CResumeInfo& g_pResumeInfo;
extern CReplyText& g_strEndSessionKey;
extern CReplyText& g_strEndSessionResult; // "get" when the server ended the session well, else "error"

// Back to the values the process starts with (the tests run several exchanges
// in one process).
void ResetReplyState();
