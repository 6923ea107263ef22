// CProtocolCodec: the frames of the collection-server protocol. It builds every
// request the program sends, finds and checks a frame in received bytes, and
// decodes each reply into the process-wide reply state (ReplyState.h).
//
// Frame: 'H', L (uint16), L again, 'H', 0x01, 0x01, the frame-type byte, the
// 5-byte device address, the body, the 8-bit sum of the L bytes from offset 6,
// 'T'. L = body length + 8, so the frame is L + 8 bytes. A body starts with the
// function byte, the control byte 0xD0 | (sequence & 0x0F) and the tag. Numbers
// are little-endian; a counted text is a byte count and at most 255 bytes of
// GBK; a key is the 32 characters of an MD5 key without count.
//
// A codec is short-lived: the callers make one per frame built or parsed. It is
// used by one thread; the reply state it writes has its own locks. Frames and
// their buffers are never logged: the web-service login carries a password.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

class CUploadTask;

// One reply as its frame holds it: read, not yet taken into the reply state.
struct CReply {
    int m_nKind = -1;            // function byte times 256 plus tag
    std::string m_strText;       // web-login answer, plan-list text (UTF-8), or the key of a key answer
    BYTE m_byValue = 0;          // plan-list mode, end-of-session result, transfer status
    std::vector<SHORT> m_resume; // resume answer: the count, then the indices
};

// The reply record of an end-of-session answer or a transfer result.
struct CReplyKeyStatus {
    CStringA m_strKey; // 32 characters
    BYTE m_byStatus = 0;
};

class CProtocolCodec
{
public:
    // Result codes of ParseReply besides -1 (no valid frame) and 0.
    static constexpr int kWsLoginRefused = 0xFE00;
    static constexpr int kPlanListArrived = 0xFE01;
    static constexpr int kEndSessionAnswer = 0xFE25;
    static constexpr int kTransferResult = 0xFE26;

    static constexpr int kHeaderSize = 14;
    static constexpr int kMinFrameLength = 11; // L of a body holding just function, control and tag

    CProtocolCodec() = default;

    // Builders. Each appends one whole frame to `frame` (grown to fit; callers
    // usually pass an empty one) and returns 0. Writing the control word first
    // increments m_bySequence. Counted texts longer than 255 bytes are cut at a
    // GBK character boundary.
    int BuildServerLogin(std::vector<BYTE>& frame, const BYTE address[5], BYTE flagLink, BYTE flagLogin);
    int BuildWsLogin(std::vector<BYTE>& frame, const BYTE address[5], const CStringA& user, const CStringA& password);
    int BuildPlanListRequest(std::vector<BYTE>& frame, const BYTE address[5], const CStringA& answer,
                             const CStringA& keyword);
    // Also sets the task's m_byBlockUnits, m_wBlockCount and m_strWsAnswer.
    int BuildFsidRequest(std::vector<BYTE>& frame, const BYTE address[5], CUploadTask& task);
    int BuildFileChunk(std::vector<BYTE>& frame, const BYTE address[5], const CStringA& key, BYTE blockUnits,
                       SHORT blockIndex, SHORT length, const BYTE* data);
    int BuildResultQuery(std::vector<BYTE>& frame, const BYTE address[5], const CStringA& key);
    int BuildEndSession(std::vector<BYTE>& frame, const BYTE address[5], const CStringA& key);

    // The offset of the first frame in `data`, -1 when there is none. Bytes in
    // front of it are ignored; a frame with L below kMinFrameLength is no frame.
    static int FindFrame(const BYTE* data, int length);
    // The kind of the first frame in `data`: its function byte times 256 plus its
    // tag (kWsLoginAnswer for a web-service login answer); -1 when there is no frame.
    static int FrameKind(const BYTE* data, int length);
    static constexpr int kWsLoginAnswer = 0xFE00;
    // Decodes the first frame in `data` into the reply state (and `record` for
    // the key answers). -1 when no frame is found, its sum is wrong, or a field
    // would run past the frame's end; nothing changes then.
    int ParseReply(const BYTE* data, int length, CReplyKeyStatus& record);
    // The two halves of ParseReply, so that a reply can be judged before it is
    // taken: ReadReply checks the first frame in `data` and reads it into
    // `reply`, changing nothing (-1 as ParseReply, else the code ParseReply
    // gives); TakeReply writes what a reply read so says into the reply state.
    static int ReadReply(const BYTE* data, int length, CReply& reply);
    static int TakeReply(const CReply& reply, CReplyKeyStatus& record);

    static int GetProtocolState();
    static void SetProtocolState(int state);

    BYTE m_bySequence = 0;
    int m_nBlockUnits = 16; // file blocks of 16 x 256 = 4096 bytes

private:
    void BeginFrame(std::vector<BYTE>& frame, BYTE function, BYTE tag);
    static void FinishFrame(std::vector<BYTE>& frame, std::size_t start);
};

// One byte of BCD (tens in the high nibble) for 0 ... 99.
BYTE ToBcd(int value);
// `count` bytes of an 8-bit text from `first`, clamped to the text.
CStringA Substring(const CStringA& text, int first, int count);
// The text cut to at most `limit` bytes without splitting a GBK character.
CStringA CutGbk(const CStringA& text, int limit);
// How many leading bytes of `text` that cut keeps.
int GbkCutLength(const std::string& text, int limit);
// Overwrites memory that held a secret before it is given back.
void WipeSecret(void* data, std::size_t size);
void WipeSecret(CStringA& text);
