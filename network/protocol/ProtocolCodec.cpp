/*
 * Builds and reads the collect protocol's frames. Each builder calls PutHeader, which returns
 * where the frame starts; then BeginFrame writes function, control and tag; the fields follow in
 * little-endian order; and FinishFrame, given that start, fills in the length and appends the
 * checksum and end mark. Reading runs FindFrame, then ReadReply, which checks the sum and decodes
 * the body through the bounds-checked CBodyReader into a CReply. TakeReply then publishes that
 * reply to the shared globals the upload thread polls (FSID result, resume list, end-of-session
 * key and result) and advances the protocol state under one process-wide lock.
 */
#include "network/protocol/ProtocolCodec.h"

#include <cstring>
#include <memory>
#include <string>

#include "network/UploadTask.h"
#include "network/protocol/ReplyState.h"
#include "platform/text/Codepage.h"
#include "platform/threads/CriticalSection.h"

namespace
{

// The mark appears twice in a header, at offsets 0 and 5, around two copies of the length;
// FindFrame demands both.
constexpr BYTE kFrameMark = 'H';
constexpr BYTE kFrameEnd = 'T';
constexpr BYTE kFunctionLink = 0x01;
constexpr BYTE kFunctionService = 0xFE;
constexpr int kKeyLength = 32;

// A function-local static is initialised exactly once even when several threads ask at the same
// time, and since it is never deleted, no thread can lock it after destruction at exit.
CRITICAL_SECTION& ProtocolStateLock()
{
    static CRITICAL_SECTION* lock = [] {
        auto* section = new CRITICAL_SECTION; // lives for the process
        InitializeCriticalSection(section);
        return section;
    }();
    return *lock;
}

// Below 0 until a web login is accepted; TakeReply raises it to 0 on login, 1 on a plan list, 2 on
// a file id and 4 on a resume list, and the upload code reads "< 0" as "no web login".
int g_nProtocolState = -1;

void PutU8(std::vector<BYTE>& f, BYTE v)
{
    f.push_back(v);
}

// Low byte first: 0x1234 goes out as 34 12.
void PutU16(std::vector<BYTE>& f, WORD v)
{
    f.push_back(static_cast<BYTE>(v));
    f.push_back(static_cast<BYTE>(v >> 8));
}

void PutU32(std::vector<BYTE>& f, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        f.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// memcpy takes the double's bit pattern without breaking aliasing rules; its eight bytes go out
// low byte first like the integers.
void PutF64(std::vector<BYTE>& f, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i)
        f.push_back(static_cast<BYTE>(bits >> (8 * i)));
}

void PutCounted(std::vector<BYTE>& f, const CStringA& text)
{
    // A longer text would wrap its one-byte count and shift every later field.
    // Written straight from the caller's text: no copy of a password is left behind.
    const std::string& s = text.Str();
    // The cut never splits a two-byte character: for 254 single bytes followed by a lead byte 0x81
    // and its trail byte, the pair would end at 256, so only 254 bytes are written.
    const int n = GbkCutLength(s, 255);
    f.push_back(static_cast<BYTE>(n));
    f.insert(f.end(), s.begin(), s.begin() + n);
}

void PutKey(std::vector<BYTE>& f, const CStringA& key)
{
    // Exactly 32 bytes whatever the caller holds; a short key is padded with NULs.
    const std::string& k = key.Str();
    // A key longer than 32 bytes is cut to its first 32.
    for (int i = 0; i < kKeyLength; ++i)
        f.push_back(i < static_cast<int>(k.size()) ? static_cast<BYTE>(k[i]) : 0);
}

// Reads `count` decimal digits starting at `first`; a position past the end counts as '0' and a
// non-digit as 0, so "12ab" read as four digits gives 1200.
int TimeField(const std::string& time, int first, int count)
{
    int value = 0;
    for (int i = first; i < first + count; ++i) {
        const char c = i < static_cast<int>(time.size()) ? time[i] : '0';
        value = value * 10 + (c >= '0' && c <= '9' ? c - '0' : 0);
    }
    return value;
}

// Reads fields of one body and refuses to step past its end.
class CBodyReader
{
public:
    // m_left only shrinks, and every read checks it before stepping, so a read that returns false
    // leaves the position where it was.
    CBodyReader(const BYTE* body, int length) : m_p(body), m_left(length) {}

    bool U8(BYTE& v)
    {
        if (m_left < 1) return false;
        v = *m_p;
        Skip(1);
        return true;
    }
    bool I16(SHORT& v)
    {
        if (m_left < 2) return false;
        // Assembled unsigned and then cast, so the bytes FF FF read as -1, which is the "file
        // unknown" count of a resume reply.
        v = static_cast<SHORT>(static_cast<WORD>(m_p[0] | (m_p[1] << 8)));
        Skip(2);
        return true;
    }
    bool U32(DWORD& v)
    {
        if (m_left < 4) return false;
        v = static_cast<DWORD>(m_p[0]) | (static_cast<DWORD>(m_p[1]) << 8) | (static_cast<DWORD>(m_p[2]) << 16) |
            (static_cast<DWORD>(m_p[3]) << 24);
        Skip(4);
        return true;
    }
    bool Bytes(std::string& out, DWORD count)
    {
        if (count > static_cast<DWORD>(m_left)) return false;
        out.assign(reinterpret_cast<const char*>(m_p), count);
        Skip(static_cast<int>(count));
        return true;
    }
    bool Counted(std::string& out)
    {
        BYTE n;
        return U8(n) && Bytes(out, n);
    }
    bool Key(std::string& out) { return Bytes(out, kKeyLength); }
    int Left() const { return m_left; }

private:
    void Skip(int n)
    {
        m_p += n;
        m_left -= n;
    }

    const BYTE* m_p;
    int m_left;
};

} // namespace

// Two decimal digits in two nibbles: 47 becomes 0x47, 123 keeps 23 (0x23), and -5 becomes 0x05.
BYTE ToBcd(int value)
{
    value %= 100;
    if (value < 0) value = -value;
    return static_cast<BYTE>(((value / 10) << 4) | (value % 10));
}

// Out-of-range arguments are clamped rather than refused: a negative first starts at 0, and a
// count past the end stops at the end.
CStringA Substring(const CStringA& text, int first, int count)
{
    const int length = text.GetLength();
    if (first < 0) first = 0;
    if (first >= length || count <= 0) return CStringA();
    if (count > length - first) count = length - first;
    return CStringA(text.GetString() + first, count);
}

int GbkCutLength(const std::string& s, int limit)
{
    if (static_cast<int>(s.size()) <= limit) return static_cast<int>(s.size());
    int end = 0;
    while (end < static_cast<int>(s.size())) {
        const BYTE lead = static_cast<BYTE>(s[end]);
        // Any byte from 0x81 to 0xFE is taken as the lead of a two-byte character, except as the
        // final byte, where it stands alone.
        const int step = (lead >= 0x81 && lead <= 0xFE && end + 1 < static_cast<int>(s.size())) ? 2 : 1;
        if (end + step > limit) break;
        end += step;
    }
    return end;
}

CStringA CutGbk(const CStringA& text, int limit)
{
    return CStringA(text.Str().substr(0, static_cast<std::size_t>(GbkCutLength(text.Str(), limit))));
}

// Writing through a volatile pointer keeps the compiler from dropping the zeroing as stores nobody
// reads.
void WipeSecret(void* data, std::size_t size)
{
    volatile BYTE* p = static_cast<volatile BYTE*>(data);
    for (std::size_t i = 0; i < size; ++i)
        p[i] = 0;
}

void WipeSecret(CStringA& text)
{
    const int length = text.GetLength();
    WipeSecret(text.GetBuffer(length), static_cast<std::size_t>(length));
    // A length of 0 leaves the string empty once its bytes have been zeroed.
    text.ReleaseBuffer(0);
}

int CProtocolCodec::GetProtocolState()
{
    EnterCriticalSection(&ProtocolStateLock());
    const int state = g_nProtocolState;
    LeaveCriticalSection(&ProtocolStateLock());
    return state;
}

void CProtocolCodec::SetProtocolState(int state)
{
    EnterCriticalSection(&ProtocolStateLock());
    g_nProtocolState = state;
    LeaveCriticalSection(&ProtocolStateLock());
}

void CProtocolCodec::BeginFrame(std::vector<BYTE>& frame, BYTE function, BYTE tag)
{
    // The sequence goes up before use, and only its low four bits reach the control byte, so the
    // control byte repeats every 16 frames of one codec.
    ++m_bySequence;
    PutU8(frame, function);
    PutU8(frame, static_cast<BYTE>(0xD0 | (m_bySequence & 0x0F)));
    PutU8(frame, tag);
}

void CProtocolCodec::FinishFrame(std::vector<BYTE>& frame, std::size_t start)
{
    // The length counts from offset 6 up to the last field. For a result query, 14 header bytes, 3
    // frame bytes and a 32-byte key make 49, so L = 43 (0x2B), written at offsets 1 and 3 with
    // 0x00 at 2 and 4; the checksum and 'T' then bring the frame to 51 bytes, which is L + 8.
    const std::size_t length = frame.size() - start - 6;
    const WORD l = static_cast<WORD>(length);
    frame[start + 1] = frame[start + 3] = static_cast<BYTE>(l);
    frame[start + 2] = frame[start + 4] = static_cast<BYTE>(l >> 8);
    BYTE sum = 0;
    for (std::size_t i = start + 6; i < frame.size(); ++i)
        sum = static_cast<BYTE>(sum + frame[i]);
    frame.push_back(sum);
    frame.push_back(kFrameEnd);
}

namespace
{

std::size_t PutHeader(std::vector<BYTE>& frame, const BYTE address[5])
{
    const std::size_t start = frame.size();
    // The four zero bytes are placeholders that FinishFrame later fills with the length.
    const BYTE header[9] = {kFrameMark, 0, 0, 0, 0, kFrameMark, 0x01, 0x01, g_byFrameType.load()};
    frame.insert(frame.end(), header, header + 9);
    frame.insert(frame.end(), address, address + 5);
    return start;
}

} // namespace

int CProtocolCodec::BuildServerLogin(std::vector<BYTE>& frame, const BYTE address[5], BYTE flagLink, BYTE flagLogin)
{
    const std::size_t start = PutHeader(frame, address);
    // Any other pair of flags builds a frame with no function, control or tag, just header,
    // checksum and end mark.
    if (flagLink == 1 && (flagLogin == 1 || flagLogin == 0)) {
        // Flags 1, 1 log in; 1, 0 is the heartbeat.
        BeginFrame(frame, kFunctionLink, flagLogin);
        PutU8(frame, 0x00);
    }
    FinishFrame(frame, start);
    return 0;
}

int CProtocolCodec::BuildWsLogin(std::vector<BYTE>& frame, const BYTE address[5], const CStringA& user,
                                 const CStringA& password)
{
    // Room for the whole frame first: a vector that grows would leave a copy of
    // the password in the memory it gives back.
    frame.reserve(frame.size() + 16 + 3 + 2 + static_cast<std::size_t>(user.GetLength() + password.GetLength()));
    const std::size_t start = PutHeader(frame, address);
    BeginFrame(frame, kFunctionService, 0x00);
    PutCounted(frame, user);
    PutCounted(frame, password);
    FinishFrame(frame, start);
    return 0;
}

int CProtocolCodec::BuildPlanListRequest(std::vector<BYTE>& frame, const BYTE address[5], const CStringA& answer,
                                         const CStringA& keyword)
{
    const std::size_t start = PutHeader(frame, address);
    BeginFrame(frame, kFunctionService, 0x01);
    PutCounted(frame, answer);
    PutCounted(frame, keyword);
    FinishFrame(frame, start);
    return 0;
}

int CProtocolCodec::BuildFsidRequest(std::vector<BYTE>& frame, const BYTE address[5], CUploadTask& task)
{
    task.m_byBlockUnits = static_cast<BYTE>(m_nBlockUnits);
    // The task is written as well as read: block units, block count and web answer are stored back
    // into it. With 4 units a block is 1024 bytes, so a 1024-byte file has one block and a
    // 1025-byte file has two.
    const std::int64_t blockSize = static_cast<std::int64_t>(m_nBlockUnits) * 256;
    // Signed division: a file of 0 bytes still counts one block.
    task.m_wBlockCount = static_cast<WORD>((static_cast<std::int64_t>(task.m_nFileLength) - 1) / blockSize + 1);
    task.m_strWsAnswer = g_strWsAnswer.Get();

    const std::size_t start = PutHeader(frame, address);
    BeginFrame(frame, kFunctionService, 0x22);
    PutKey(frame, task.m_strFileKey);
    PutCounted(frame, task.m_strWsAnswer);
    PutU8(frame, task.m_byFlagA);
    PutU8(frame, task.m_byFlagB);
    PutU8(frame, task.m_byBlockUnits);
    PutU16(frame, task.m_wBlockCount);
    PutU8(frame, task.m_byFlagC);
    PutU8(frame, task.m_byFlagD);
    PutU8(frame, task.m_byFlagE);
    PutCounted(frame, task.m_strPlanCode);
    PutCounted(frame, task.m_strFileTitle);
    PutU32(frame, task.m_nFileLength);
    PutCounted(frame, task.m_strFileName);
    const std::string& time = task.m_strFileTime.Str();
    // The century and the year within it go out as separate BCD bytes, followed by four more
    // two-digit fields and a sixth that TimeField reads from positions 12 and 13.
    const int year = TimeField(time, 0, 4);
    PutU8(frame, ToBcd(year / 100));
    PutU8(frame, ToBcd(year % 100));
    PutU8(frame, ToBcd(TimeField(time, 4, 2)));
    PutU8(frame, ToBcd(TimeField(time, 6, 2)));
    PutU8(frame, ToBcd(TimeField(time, 8, 2)));
    PutU8(frame, ToBcd(TimeField(time, 10, 2)));
    PutU8(frame, ToBcd(TimeField(time, 12, 2)));
    PutF64(frame, task.m_dValueA);
    PutF64(frame, task.m_dValueB);
    PutCounted(frame, task.m_strDeviceSerial);
    PutCounted(frame, task.m_strExtra);
    FinishFrame(frame, start);
    return 0;
}

int CProtocolCodec::BuildFileChunk(std::vector<BYTE>& frame, const BYTE address[5], const CStringA& key,
                                   BYTE blockUnits, SHORT blockIndex, SHORT length, const BYTE* data)
{
    const std::size_t start = PutHeader(frame, address);
    BeginFrame(frame, kFunctionService, 0x23);
    PutKey(frame, key);
    PutU8(frame, blockUnits);
    PutU16(frame, static_cast<WORD>(blockIndex));
    PutU16(frame, static_cast<WORD>(length));
    if (length > 0 && data) frame.insert(frame.end(), data, data + length);
    FinishFrame(frame, start);
    return 0;
}

int CProtocolCodec::BuildResultQuery(std::vector<BYTE>& frame, const BYTE address[5], const CStringA& key)
{
    const std::size_t start = PutHeader(frame, address);
    BeginFrame(frame, kFunctionService, 0x24);
    PutKey(frame, key);
    FinishFrame(frame, start);
    return 0;
}

int CProtocolCodec::BuildEndSession(std::vector<BYTE>& frame, const BYTE address[5], const CStringA& key)
{
    const std::size_t start = PutHeader(frame, address);
    BeginFrame(frame, kFunctionService, 0x25);
    PutKey(frame, key);
    FinishFrame(frame, start);
    return 0;
}

int CProtocolCodec::FindFrame(const BYTE* data, int length)
{
    if (!data) return -1;
    // Needs seven bytes from i to compare both marks and both length copies; the checksum is left
    // to ReadReply.
    for (int i = 0; length - i >= 7; ++i) {
        const BYTE* p = data + i;
        if (p[0] != kFrameMark || p[5] != kFrameMark || p[1] != p[3] || p[2] != p[4]) continue;
        const int l = p[1] | (p[2] << 8);
        // L + 8 bytes must lie within what remains, so the end mark at offset 7 + L can be read; a
        // candidate that fails here is skipped and the scan moves on one byte.
        if (l < kMinFrameLength || l + 8 > length - i) continue;
        if (p[7 + l] == kFrameEnd) return i;
    }
    return -1;
}

int CProtocolCodec::FrameKind(const BYTE* data, int length)
{
    const int start = FindFrame(data, length);
    if (start < 0) return -1;
    // A frame holds at least function, control and tag (L >= kMinFrameLength).
    const BYTE* body = data + start + kHeaderSize;
    // The kind is function times 256 plus tag, so a resume-list reply comes out as 0xFE24.
    return (body[0] << 8) | body[2];
}

int CProtocolCodec::ParseReply(const BYTE* data, int length, CReplyKeyStatus& record)
{
    CReply reply;
    if (ReadReply(data, length, reply) < 0) return -1;
    return TakeReply(reply, record);
}

int CProtocolCodec::ReadReply(const BYTE* data, int length, CReply& reply)
{
    const int start = FindFrame(data, length);
    if (start < 0) return -1;
    const BYTE* frame = data + start;
    const int l = frame[1] | (frame[2] << 8);
    BYTE sum = 0;
    // Same sum FinishFrame computes: every byte from offset 6 up to, but not including, the
    // checksum byte.
    for (int i = 6; i < 6 + l; ++i)
        sum = static_cast<BYTE>(sum + frame[i]);
    if (sum != frame[6 + l]) return -1;

    const BYTE* body = frame + kHeaderSize;
    // L also counts the eight bytes between offset 6 and the body (0x01, 0x01, frame type, five
    // address bytes), which are not part of the body.
    const int bodyLength = l - 8;
    const BYTE function = body[0];
    const BYTE tag = body[2];
    CBodyReader in(body + 3, bodyLength - 3);
    reply = CReply();
    // The kind is set before the function is checked, so a link frame returns 0 with its kind
    // filled in for TakeReply.
    reply.m_nKind = (function << 8) | tag;

    if (function != kFunctionService) return 0;
    switch (tag) {
    case 0x00: {
        if (!in.Counted(reply.m_strText)) return -1;
        // An empty answer is refused exactly as "-1" is.
        return reply.m_strText != "-1" && !reply.m_strText.empty() ? 0 : kWsLoginRefused;
    }
    case 0x01: {
        DWORD count = 0;
        // A 32-bit byte count follows the mode byte; Bytes refuses any count larger than the body
        // has left.
        if (!in.U8(reply.m_byValue) || !in.U32(count) || !in.Bytes(reply.m_strText, count)) return -1;
        return kPlanListArrived;
    }
    case 0x22: {
        BYTE fileId = 0;
        return in.U8(fileId) ? 0 : -1;
    }
    case 0x24: {
        BYTE units = 0;
        SHORT count = 0;
        if (!in.U8(units) || !in.I16(count)) return -1;
        // -1 (file unknown) <= n, and n indices must lie inside the frame.
        if (count < -1 || count > in.Left() / 2) return -1;
        // Slot 0 holds the count itself, and each wanted block index follows it; the upload reads
        // 0 in slot 0 as "complete" and -1 as "ask for a new file id".
        reply.m_resume.reserve(static_cast<std::size_t>(count > 0 ? count : 0) + 1);
        reply.m_resume.push_back(count);
        for (int i = 0; i < count; ++i) {
            SHORT index = 0;
            in.I16(index); // within the frame: the count was checked against what is left
            reply.m_resume.push_back(index);
        }
        return 0;
    }
    case 0x25:
        if (!in.Key(reply.m_strText) || !in.U8(reply.m_byValue)) return -1;
        return kEndSessionAnswer;
    case 0x26:
        if (!in.Key(reply.m_strText) || !in.U8(reply.m_byValue)) return -1;
        return kTransferResult;
    default:
        // Other tags would go to a registered request; nothing registers one.
        return 0;
    }
}

int CProtocolCodec::TakeReply(const CReply& reply, CReplyKeyStatus& record)
{
    const BYTE function = static_cast<BYTE>(reply.m_nKind >> 8);
    const BYTE tag = static_cast<BYTE>(reply.m_nKind);
    if (function == kFunctionLink) {
        // Only the login answer (tag 0x01) marks the server login; the heartbeat answer leaves it
        // unchanged.
        if (tag == 0x01) g_nServerLoginState = 0;
        return 0;
    }
    if (function != kFunctionService) return 0;

    switch (tag) {
    case 0x00: {
        const std::string& answer = reply.m_strText;
        g_nWsLoginError = 0;
        // The answer is stored even when refused, and BuildFsidRequest copies whatever was last
        // stored into each request.
        g_strWsAnswer.Set(CStringA(answer));
        if (answer == "-1") g_nWsLoginError = kWsLoginRefused;
        if (answer != "-1" && !answer.empty()) {
            SetProtocolState(0);
            g_strWsLoginResult.Set("get");
            return 0;
        }
        g_strWsLoginResult.Set("error");
        return kWsLoginRefused;
    }
    case 0x01: {
        const std::string& utf8 = reply.m_strText;
        // Kept both as received in UTF-8 and converted to GBK through wide characters; the result
        // is taken from the GBK text.
        const std::string ansi = platform::text::WideToGbk(platform::text::Utf8ToWide(utf8));
        g_nPlanListReplyMode = reply.m_byValue;
        g_strPlanListReplyUtf8.Set(CStringA(utf8));
        g_strPlanListReply.Set(CStringA(ansi));
        g_strPlanListResult.Set(ansi.starts_with("-1") ? "error" : "get");
        SetProtocolState(1);
        return kPlanListArrived;
    }
    case 0x22:
        g_strFsidResult.Set("get");
        SetProtocolState(2);
        return 0;
    case 0x24:
        // An immutable, shared copy: a reader still holding the previous list, as SendFileData
        // does while it walks the blocks, keeps that list alive after this one replaces it.
        g_pResumeInfo.Set(std::make_shared<const std::vector<SHORT>>(reply.m_resume));
        SetProtocolState(4);
        return 0;
    case 0x25:
        // The result before the key: the upload reads the result once the key
        // names its file, and must never read the result of the answer before.
        g_strEndSessionResult.Set(reply.m_byValue == 0 ? "get" : "error");
        g_strEndSessionKey.Set(CStringA(reply.m_strText));
        record.m_strKey = CStringA(reply.m_strText);
        // An end-of-session answer always marks the record with status 8, whatever byte the server
        // sent; only the global result reflects that byte.
        record.m_byStatus = 8;
        return kEndSessionAnswer;
    case 0x26:
        record.m_strKey = CStringA(reply.m_strText);
        record.m_byStatus = reply.m_byValue;
        return kTransferResult;
    default:
        return 0;
    }
}
