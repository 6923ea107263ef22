#include "network/protocol/ReplyState.h"

#include <mutex>

#include "network/protocol/ProtocolCodec.h"

namespace
{

// One lock for every reply text: the texts are short and their writers rare.
std::mutex& ReplyTextLock()
{
    static auto* lock = new std::mutex; // never destroyed: late threads may still use it
    return *lock;
}

} // namespace

std::atomic<int> g_nServerLoginState{-1};
std::atomic<BYTE> g_byFrameType{0xFF};
std::atomic<int> g_nWsLoginError{0};
std::atomic<int> g_nPlanListReplyMode{0};
CReplyText& g_strWsAnswer = *new CReplyText;
CReplyText& g_strWsLoginResult = *new CReplyText;
CReplyText& g_strPlanListReply = *new CReplyText;
CReplyText& g_strPlanListReplyUtf8 = *new CReplyText;
CReplyText& g_strPlanListResult = *new CReplyText;
CReplyText& g_strFsidResult = *new CReplyText;
CResumeInfo& g_pResumeInfo = *new CResumeInfo;
CReplyText& g_strEndSessionKey = *new CReplyText;
CReplyText& g_strEndSessionResult = *new CReplyText;

CStringA CReplyText::Get() const
{
    std::lock_guard<std::mutex> hold(ReplyTextLock());
    return CStringA(m_text);
}

void CReplyText::Set(const CStringA& text)
{
    std::lock_guard<std::mutex> hold(ReplyTextLock());
    m_text = text.Str();
}

void CReplyText::Empty()
{
    std::lock_guard<std::mutex> hold(ReplyTextLock());
    m_text.clear();
}

BOOL CReplyText::IsEmpty() const
{
    std::lock_guard<std::mutex> hold(ReplyTextLock());
    return m_text.empty();
}

BOOL CReplyText::BeginsWith(const char* prefix) const
{
    std::lock_guard<std::mutex> hold(ReplyTextLock());
    return m_text.starts_with(prefix);
}

ResumeList CResumeInfo::Get() const
{
    std::lock_guard<std::mutex> hold(ReplyTextLock());
    return m_list;
}

void CResumeInfo::Set(ResumeList list)
{
    ResumeList old;
    {
        std::lock_guard<std::mutex> hold(ReplyTextLock());
        old.swap(m_list);
        m_list = std::move(list);
    }
    // `old` is released here, outside the lock; a reader still holding it keeps it.
}

void ResetReplyState()
{
    g_nServerLoginState = -1;
    CProtocolCodec::SetProtocolState(-1);
    g_nWsLoginError = 0;
    g_nPlanListReplyMode = 0;
    for (CReplyText* text : {&g_strWsAnswer, &g_strWsLoginResult, &g_strPlanListReply, &g_strPlanListReplyUtf8,
                             &g_strPlanListResult, &g_strFsidResult, &g_strEndSessionKey, &g_strEndSessionResult}) {
        text->Empty();
    }
    g_pResumeInfo.Discard();
}
