/*
 * Runs a loopback TCP server that plays the collecting side of a framed upload protocol in tests:
 * it accepts connections, checks each frame's head, checksum, type and device address, handles
 * logins, plan lists, file announcements, data blocks, resume queries and session ends, and
 * records what arrived. The constructor starts an accept thread, which starts one Serve thread per
 * connection; Serve loops ReadFrame then Handle, and Handle builds answers with Frame and sends
 * them through Answer or, when they are late, through AnswerAside's sender thread for that
 * connection. All shared state sits behind m_lock, and readers such as Received or File copy it
 * out under that lock. Setters arm faults beforehand (silences, delays, stalls, spoiled checksums,
 * cuts, drops, garbage); silences, spoils, delays and stalls are counts used up as matching
 * messages arrive, and a negative count never runs out.
 */
#include "tests/network/CollectServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

#include "platform/base/VirtualClock.h"

namespace r8test
{

// One accepted link. It is shared between its Serve thread, the server's list and any AnswerAside
// thread, so it outlives whichever of them finishes first.
struct CollectServer::Connection {
    int fd = -1;
    bool closed = false; // under the server's lock: fd is closed and its number may be another's
    // Bytes read on this link so far; DropAfter measures from this value.
    long received = 0;
    long dropAt = -1; // cut when `received` reaches it
    // Answers held back behind a late one, in the order asked, each with the
    // virtual time it is due and its receipt; `answering` while a thread sends them.
    struct Held {
        // Virtual time in ms from platform::clock::TickMs at which these frames may leave.
        std::uint64_t due;
        std::vector<std::string> frames;
        // Index into m_received whose `answered` time is filled in when these frames go out.
        std::size_t receipt;
    };
    std::deque<Held> held;
    bool answering = false;
};

namespace
{

// Size of one data block; files are split into blocks of this many bytes, and only the last one
// may be shorter.
constexpr int kBlockSize = 4096;

// Writers for the wire format: integers go little-endian, so U16(0x1234) gives the bytes 0x34,
// 0x12.
std::string U8(std::uint8_t v)
{
    return std::string(1, static_cast<char>(v));
}

std::string U16(std::uint16_t v)
{
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

std::string U32(std::uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

// A text prefixed by its length in one byte, as Fields::Counted reads it back.
std::string Counted(const std::string& text)
{
    return U8(static_cast<std::uint8_t>(text.size())) + text;
}

// Strict field reader: any read past the end, or bytes left at the end, is an error.
struct Fields {
    const std::string& s;
    std::size_t p = 0;
    bool ok = true;

    // Once a read has failed, `ok` stays false and every later read returns 0 or empty, so a
    // caller can read all fields and check Done once. `p` never passes the size, which keeps the
    // subtraction from wrapping.
    bool Need(std::size_t n)
    {
        if (!ok || s.size() - p < n) ok = false;
        return ok;
    }
    std::uint8_t U8()
    {
        if (!Need(1)) return 0;
        return static_cast<std::uint8_t>(s[p++]);
    }
    std::uint16_t U16()
    {
        if (!Need(2)) return 0;
        const std::uint16_t v = static_cast<std::uint8_t>(s[p]) | (static_cast<std::uint8_t>(s[p + 1]) << 8);
        p += 2;
        return v;
    }
    std::uint32_t U32()
    {
        std::uint32_t v = 0;
        if (!Need(4)) return 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[p + i])) << (8 * i);
        p += 4;
        return v;
    }
    // Rebuilds the 8 little-endian bytes as an integer and copies its bits into a double, so the
    // value read is exactly the value sent.
    double F64()
    {
        std::uint64_t bits = 0;
        if (!Need(8)) return 0;
        for (int i = 0; i < 8; ++i)
            bits |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(s[p + i])) << (8 * i);
        p += 8;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    std::string Bytes(std::size_t n)
    {
        if (!Need(n)) return {};
        std::string v = s.substr(p, n);
        p += n;
        return v;
    }
    // The length byte comes first; if it is missing, Bytes(0) still succeeds, but `ok` is already
    // false.
    std::string Counted() { return Bytes(U8()); }
    bool Done() const { return ok && p == s.size(); }
};

// A key is 32 uppercase hex digits, the form Md5Hex produces, since EndSession compares the key
// with the digest of the received content.
bool IsKey(const std::string& key)
{
    if (key.size() != 32) return false;
    for (char c : key) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

// The block count a file-id request must announce. It rounds up but counts at least one: length 0
// gives (0 - 1) / 4096 + 1 = 0 + 1 = 1, because the division truncates toward zero, and length
// 4097 gives 4096 / 4096 + 1 = 2.
int BlocksOf(std::uint32_t length)
{
    return static_cast<int>((static_cast<std::int64_t>(length) - 1) / kBlockSize + 1);
}

// The blocks a file of this length is made of (a file of 0 bytes has none to send).
int DataBlocksOf(std::uint32_t length)
{
    // Unlike BlocksOf, length 0 gives 0 here, and 4097 gives 2.
    return static_cast<int>((static_cast<std::int64_t>(length) + kBlockSize - 1) / kBlockSize);
}

// Indices of blocks not yet stored, in ascending order; an empty result means every block of the
// announced length has arrived.
std::vector<int> Missing(const ServerFile& f)
{
    std::vector<int> missing;
    for (int b = 0; b < DataBlocksOf(f.length); ++b) {
        if (!f.blocks.count(b)) missing.push_back(b);
    }
    return missing;
}

} // namespace

// Uppercase hex of the MD5 digest, 32 characters for MD5's 16 bytes.
std::string Md5Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
    static const char* hex = "0123456789ABCDEF";
    std::string text;
    for (unsigned i = 0; i < size; ++i) {
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 15]);
    }
    return text;
}

CollectServer::CollectServer()
{
    // Listen runs before the accept thread exists, so it may touch m_errors and m_listen without
    // the lock.
    Listen();
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

CollectServer::~CollectServer()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopping = true;
        if (m_listen >= 0) {
            ::shutdown(m_listen, SHUT_RDWR);
            ::close(m_listen);
        }
        m_listen = -1;
        for (auto& c : m_connections)
            ::shutdown(c->fd, SHUT_RDWR);
    }
    // The accept thread is joined first so that it starts no more Serve threads once the list has
    // been taken.
    m_acceptThread.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // The list is swapped out under the lock, and the threads are joined without it, because
        // every exiting Serve thread needs the lock to close its socket.
        threads.swap(m_threads);
    }
    for (auto& t : threads)
        t.join();
}

void CollectServer::Listen()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // With m_port at 0 the system picks a free port; getsockname reads the chosen number back, so
    // a later Listen from Resume binds the same port and clients can reconnect to it.
    a.sin_port = htons(m_port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On failure m_listen is left at its old value, and the accept loop keeps waiting until a
    // listening socket appears.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        m_errors.push_back("cannot listen"); // the caller holds the lock, or nobody runs yet
        return;
    }
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_listen = fd;
}

void CollectServer::Pause()
{
    std::lock_guard<std::mutex> hold(m_lock);
    // While paused, AcceptLoop sleeps because m_listen is -1; open connections are shut down too,
    // so the client sees the whole server go away.
    m_paused = true;
    // shutdown first: a close alone leaves the socket listening until the accept
    // thread's poll lets go of it, and a connect in that moment would succeed.
    if (m_listen >= 0) {
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
    }
    m_listen = -1;
    for (auto& c : m_connections)
        ::shutdown(c->fd, SHUT_RDWR);
}

void CollectServer::Resume()
{
    std::lock_guard<std::mutex> hold(m_lock);
    // Resume without a Pause does nothing, so it never opens a second listening socket.
    if (!m_paused) return;
    m_paused = false;
    Listen();
}

// Ends the current connections but keeps listening, so the client can reconnect at once.
void CollectServer::CutAll()
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (auto& c : m_connections)
        ::shutdown(c->fd, SHUT_RDWR);
}

void CollectServer::AcceptLoop()
{
    for (;;) {
        int listenFd;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (m_stopping) return;
            listenFd = m_listen;
        }
        if (listenFd < 0) {
            // No listening socket (paused or failed): check again soon without holding the lock.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        pollfd p{listenFd, POLLIN, 0};
        // The poll runs without the lock and with a 20 ms limit, so Pause and the destructor can
        // take the lock and the loop notices m_stopping soon after.
        if (::poll(&p, 1, 20) <= 0) continue;
        std::lock_guard<std::mutex> hold(m_lock);
        // Pause may have closed the polled socket meanwhile, and its number may now belong to
        // another socket, so accept only if it is still the current one.
        if (m_stopping || m_listen != listenFd) continue;
        const int fd = ::accept(listenFd, nullptr, nullptr);
        if (fd < 0) continue;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto c = std::make_shared<Connection>();
        c->fd = fd;
        ++m_accepted;
        m_acceptTimes.push_back(platform::clock::TickMs());
        m_connections.push_back(c);
        // The thread gets its own shared_ptr, so the Connection stays alive after Serve removes it
        // from m_connections.
        m_threads.emplace_back([this, c] { Serve(c); });
    }
}

void CollectServer::Serve(std::shared_ptr<Connection> c)
{
    // Handle returning false (a bad message or a cut) ends the connection just as a failed read
    // does.
    std::string frame;
    while (ReadFrame(*c, frame)) {
        if (!Handle(c, frame)) break;
    }
    std::lock_guard<std::mutex> hold(m_lock);
    ::shutdown(c->fd, SHUT_RDWR);
    ::close(c->fd);
    // Closing and setting `closed` under the lock is what keeps an AnswerAside thread from sending
    // on a number the system may reuse right away.
    c->closed = true;
    std::erase(m_connections, c);
}

bool CollectServer::ReadExactly(Connection& c, char* buffer, std::size_t n)
{
    std::size_t held = 0;
    while (held < n) {
        std::size_t want = n - held;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            // A pending DropAfter arms itself on the first connection that reads next, counted
            // from that connection's own total: DropAfter(100) on a link at 40 bytes cuts it at
            // 140.
            if (m_dropAfter >= 0 && c.dropAt < 0) {
                c.dropAt = c.received + m_dropAfter;
                m_dropAfter = -1;
            }
            if (c.dropAt >= 0) {
                if (c.received >= c.dropAt) {
                    c.dropAt = -1;
                    return false; // the cut asked for: the connection ends here
                }
                // Reads are capped so the byte count stops exactly at dropAt, even in the middle
                // of a frame; the next pass then returns false.
                want = std::min<std::size_t>(want, static_cast<std::size_t>(c.dropAt - c.received));
            }
        }
        const ssize_t r = ::recv(c.fd, buffer + held, want, 0);
        // 0 is an orderly close and a negative value an error; either way the connection ends.
        if (r <= 0) return false;
        // Acknowledge at once: the program's small frames wait for our ACK (Nagle),
        // and a delayed ACK would add tens of milliseconds to every exchange.
        const int one = 1;
        ::setsockopt(c.fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
        held += static_cast<std::size_t>(r);
        std::lock_guard<std::mutex> hold(m_lock);
        c.received += r;
        m_bytesReceived += r;
    }
    return true;
}

bool CollectServer::ReadFrame(Connection& c, std::string& frame)
{
    // A head is 'H', the length twice as 16-bit values, then 'H'. The length counts the bytes from
    // index 6 through the last field, and a checksum byte and 'T' follow, so the whole frame is
    // length + 8 bytes.
    char head[6];
    if (!ReadExactly(c, head, sizeof head)) return false;
    const auto* h = reinterpret_cast<const std::uint8_t*>(head);
    const int l1 = h[1] | (h[2] << 8);
    const int l2 = h[3] | (h[4] << 8);
    // The smallest valid length is 11: 3 header bytes, the 5 address bytes, then function, control
    // and tag.
    if (h[0] != 'H' || h[5] != 'H' || l1 != l2 || l1 < 11) {
        Error("bad frame head");
        return false;
    }
    frame.assign(head, 6);
    frame.resize(static_cast<std::size_t>(l1) + 8);
    if (!ReadExactly(c, frame.data() + 6, static_cast<std::size_t>(l1) + 2)) return false;
    const auto* f = reinterpret_cast<const std::uint8_t*>(frame.data());
    std::uint8_t sum = 0;
    // The checksum is the byte sum, modulo 256, of every byte the length covers.
    for (int i = 6; i < 6 + l1; ++i)
        sum = static_cast<std::uint8_t>(sum + f[i]);
    std::lock_guard<std::mutex> hold(m_lock);
    std::string problem;
    // Only the first problem found is recorded. The control byte at 15 must carry 0xD in its high
    // half, as Frame builds it; the low half is a sequence number that is not checked.
    if (f[6] != 0x01 || f[7] != 0x01)
        problem = "bad header bytes";
    else if (f[8] != m_frameType)
        problem = "bad frame type";
    else if (frame.compare(9, 5, m_address) != 0)
        problem = "bad device address";
    else if (f[6 + l1] != sum)
        problem = "bad checksum";
    else if (f[7 + l1] != 'T')
        problem = "bad end byte";
    else if ((f[15] & 0xF0) != 0xD0)
        problem = "bad control byte";
    if (!problem.empty()) {
        m_errors.push_back(problem);
        return false;
    }
    return true;
}

// Builds an answer the same way ReadFrame checks a request: for Heartbeat's one-byte field the
// body is 4 bytes, so the length is 12 and the frame 20 bytes. The caller holds the lock, since
// m_sequence, m_frameType and m_address are shared.
std::string CollectServer::Frame(std::uint8_t function, std::uint8_t tag, const std::string& fields)
{
    ++m_sequence;
    const std::string body =
        U8(function) + U8(static_cast<std::uint8_t>(0xD0 | (m_sequence & 0x0F))) + U8(tag) + fields;
    const std::uint16_t l = static_cast<std::uint16_t>(body.size() + 8);
    std::string f = "H" + U16(l) + U16(l) + "H" + U8(1) + U8(1) + U8(m_frameType) + m_address + body;
    std::uint8_t sum = 0;
    for (std::size_t i = 6; i < f.size(); ++i)
        sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(f[i]));
    return f + U8(sum) + "T";
}

void CollectServer::Error(const std::string& text)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_errors.push_back(text);
}

// Each call uses up one of the count; a negative count is never decremented and so stays in force
// for every later message of that kind.
bool CollectServer::TakeSilent(Msg kind)
{
    auto found = m_silent.find(kind);
    if (found == m_silent.end() || found->second == 0) return false;
    if (found->second > 0) --found->second;
    return true;
}

bool CollectServer::TakeSpoiled(Msg kind)
{
    auto found = m_spoiled.find(kind);
    if (found == m_spoiled.end() || found->second == 0) return false;
    if (found->second > 0) --found->second;
    return true;
}

void CollectServer::SetSpoiled(Msg kind, int count)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_spoiled[kind] = count;
}

void CollectServer::SetOvertaking(bool on)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_overtaking = on;
}

// Returns the configured virtual ms while the count lasts, using one up each call; negative counts
// never run out, and 0 means no delay.
std::uint32_t CollectServer::TakeDelay(Msg kind)
{
    auto found = m_delays.find(kind);
    if (found == m_delays.end() || found->second.second == 0) return 0;
    if (found->second.second > 0) --found->second.second;
    return found->second.first;
}

std::chrono::milliseconds CollectServer::TakeStall(Msg kind)
{
    auto found = m_stalls.find(kind);
    if (found == m_stalls.end() || found->second.second == 0) return {};
    if (found->second.second > 0) --found->second.second;
    return found->second.first;
}

// Returns the virtual time the answer left, or 0 when it is silenced and nothing is sent. Runs
// without the lock held, since it sleeps.
std::uint64_t CollectServer::Answer(Connection& c, Msg kind, const std::vector<std::string>& frames)
{
    std::uint32_t delay;
    std::chrono::milliseconds stall;
    bool garbage;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (TakeSilent(kind)) return 0;
        delay = TakeDelay(kind);
        stall = TakeStall(kind);
        garbage = m_garbage;
    }
    // A delay waits on the virtual clock, a stall on real time; both may apply to the same answer.
    if (delay) platform::clock::SleepMs(delay);
    if (stall.count() > 0) std::this_thread::sleep_for(stall);
    // Read before the first byte goes: the client cannot hold the answer earlier.
    const std::uint64_t sent = platform::clock::TickMs();
    for (const std::string& frame : frames) {
        std::string out;
        if (garbage) {
            std::lock_guard<std::mutex> hold(m_lock);
            // A simple linear congruential step gives 1 to 40 noise bytes before each frame, and
            // the same seed gives the same noise.
            const int n = 1 + static_cast<int>((m_garbageSeed = m_garbageSeed * 1103515245u + 12345u) >> 16) % 40;
            for (int i = 0; i < n; ++i) {
                char b = static_cast<char>((m_garbageSeed = m_garbageSeed * 1103515245u + 12345u) >> 16);
                // The noise never contains 'H', so the client cannot take it for the start of a
                // frame and has to skip it up to the real head.
                out.push_back(b == 'H' ? 'h' : b);
            }
        }
        out += frame;
        ::send(c.fd, out.data(), out.size(), MSG_NOSIGNAL);
    }
    return sent;
}

bool CollectServer::Handle(const std::shared_ptr<Connection>& c, const std::string& frame)
{
    // Offsets follow ReadFrame's layout: function at 14, control at 15, tag at 16, and fields from
    // 17 up to the checksum and end byte, which the substr leaves out.
    const auto function = static_cast<std::uint8_t>(frame[14]);
    const auto tag = static_cast<std::uint8_t>(frame[16]);
    const std::string body = frame.substr(17, frame.size() - 19);
    Fields in{body};
    // A message kind joins function and tag: function 0xFE with tag 0x22 is 0xFE22.
    const Msg kind = static_cast<Msg>((function << 8) | tag);
    std::vector<std::string> answers;

    std::unique_lock<std::mutex> hold(m_lock);
    // A data frame's block index (after the key and the block units).
    const int block = kind == Msg::Data && body.size() >= 35
                          ? static_cast<std::int16_t>(static_cast<std::uint8_t>(body[33]) |
                                                      (static_cast<std::uint8_t>(body[34]) << 8))
                          : -1;
    bool cutAfter = false;
    // `skip` counts matching messages to let through first: CutOn(Data, false, 2, 1) cuts the
    // third Data frame. After a cut, further `times` set skip to 0 so the next matching message is
    // cut too.
    if (m_cut && m_cut->kind == kind && m_cut->skip-- == 0) {
        m_cutDone = true;
        m_cutTime = platform::clock::TickMs();
        if (!m_firstCutTime) m_firstCutTime = m_cutTime;
        m_cutBlock = block;
        cutAfter = m_cut->answerLost;
        // With answerLost the request is still handled and recorded, so the receipts at the cut
        // include it.
        m_cutReceipts = m_received.size() + (cutAfter ? 1 : 0);
        if (--m_cut->times > 0)
            m_cut->skip = 0;
        else
            m_cut.reset();
        // Returning false makes Serve close the connection before the message is counted or
        // recorded.
        if (!cutAfter) return false; // the request never reached the server
    }
    ++m_counts[kind];
    const bool keyed = kind == Msg::FileId || kind == Msg::Data || kind == Msg::Resume || kind == Msg::EndSession;
    // Four kinds start with a 32-character key, which the receipt keeps so tests can tell which
    // file a message concerned.
    m_received.push_back({kind, platform::clock::TickMs(), block, 0, keyed ? body.substr(0, 32) : std::string()});
    auto fail = [&](const std::string& what) {
        m_errors.push_back(what);
        return false;
    };
    switch (kind) {
    case Msg::ServerLogin:
    case Msg::Heartbeat:
        if (in.U8() != 0 || !in.Done()) return fail("bad link message");
        answers.push_back(Frame(0x01, tag, U8(0)));
        break;
    case Msg::WsLogin: {
        const std::string user = in.Counted();
        const std::string password = in.Counted();
        if (!in.Done()) return fail("bad web-service login");
        m_passwords.push_back(password);
        m_users.push_back(user);
        const Account* account = AccountOf(user, password);
        bool accepted = account != nullptr;
        // The first m_refuseSkip logins pass as usual; the next m_refuseCount are refused even
        // with the right password.
        if (m_refuseCount > 0) {
            if (m_refuseSkip > 0) {
                --m_refuseSkip;
            } else {
                --m_refuseCount;
                accepted = false;
            }
        }
        std::string answer = "-1";
        if (m_forceWsAnswer) {
            answer = m_wsAnswer;
        } else if (accepted) {
            answer = account->token;
            // Fresh tokens make each login's token differ: token "t" on the third issue becomes
            // "t.3".
            if (m_freshTokens) answer += "." + std::to_string(m_issuedTokens.size() + 1);
            m_issuedTokens.push_back(answer);
        }
        // The answer "-1" marks a refused login unless a forced answer replaces it.
        answers.push_back(Frame(0xFE, 0x00, Counted(answer)));
        break;
    }
    case Msg::PlanList: {
        const std::string answer = in.Counted();
        // The second counted field is read only to check the frame's layout.
        in.Counted();
        if (!in.Done()) return fail("bad plan-list request");
        m_planRequestTokens.push_back(answer);
        std::pair<std::uint8_t, std::string> list{0, "-1"};
        if (TokenGood(answer) && !m_planLists.empty()) {
            // The index is clamped, so once the lists run out the last one is repeated. A bad
            // token, or no lists at all, gives type 0 and "-1".
            list = m_planLists[std::min(m_planListIndex, m_planLists.size() - 1)];
            ++m_planListIndex;
        }
        answers.push_back(
            Frame(0xFE, 0x01, U8(list.first) + U32(static_cast<std::uint32_t>(list.second.size())) + list.second));
        break;
    }
    case Msg::FileId: {
        ServerFile f;
        f.key = in.Bytes(32);
        const std::string answer = in.Counted();
        const std::uint8_t flagA = in.U8(), flagB = in.U8(), units = in.U8();
        const std::uint16_t blocks = in.U16();
        const std::uint8_t flagC = in.U8(), flagD = in.U8(), flagE = in.U8();
        f.planCode = in.Counted();
        f.title = in.Counted();
        f.length = in.U32();
        f.name = in.Counted();
        const std::string bcd = in.Bytes(7);
        const double a = in.F64(), b = in.F64();
        f.serial = in.Counted();
        const std::string extra = in.Counted();
        if (!in.Done()) return fail("bad file-id request");
        m_fileIdTokens.push_back(answer);
        if (!IsKey(f.key)) return fail("file-id request with a bad key");
        if (!TokenGood(answer)) return fail("file-id request with a wrong web-service answer");
        if (flagA != 1 || flagB != 1 || units != 16 || flagC != 1 || flagD != 2 || flagE != 2 || a != 200.0 ||
            b != 100.0 || !extra.empty())
            return fail("file-id request with wrong fixed fields");
        // A zero-length file must announce one block, since BlocksOf(0) is 1.
        if (blocks != static_cast<std::uint16_t>(BlocksOf(f.length))) return fail("file-id request: block count");
        if (AddressOfSerial(f.serial) != m_address) return fail("file-id request: serial number of another device");
        for (char ch : bcd) {
            if ((ch & 0x0F) > 9 || ((ch >> 4) & 0x0F) > 9) return fail("file-id request: time not BCD");
        }
        for (int i = 0; i < 7; ++i) {
            // Each byte holds two decimal digits: 0x25 gives 25 and 0x07 gives "07", so the 7
            // bytes give 14 digits.
            const int v = (static_cast<std::uint8_t>(bcd[i]) >> 4) * 10 + (bcd[i] & 0x0F);
            f.time += (v < 10 ? "0" : "") + std::to_string(v);
        }
        f.blockCount = blocks;
        auto& held = m_files[f.key];
        // A new key or a forgotten one starts afresh, dropping blocks stored before; a known key
        // keeps its blocks, so a repeated announcement can resume, but only with the same length.
        if (held.key.empty() || m_forgotten.count(f.key)) {
            held = f;
        } else if (held.length != f.length) {
            return fail("file id: same key, other length");
        }
        m_forgotten.erase(f.key);
        ++held.fileIdRequests;
        answers.push_back(Frame(0xFE, 0x22, U8(1)));
        break;
    }
    case Msg::Data: {
        const std::string key = in.Bytes(32);
        const std::uint8_t units = in.U8();
        const int index = static_cast<std::int16_t>(in.U16());
        const int length = static_cast<std::int16_t>(in.U16());
        // A negative length reads no bytes and then fails the length check below.
        const std::string data = in.Bytes(length < 0 ? 0 : static_cast<std::size_t>(length));
        if (!in.Done() || units != 16) return fail("bad data frame");
        auto found = m_files.find(key);
        if (found == m_files.end() || m_forgotten.count(key)) return fail("data for an unknown file");
        ServerFile& f = found->second;
        const int expected =
            std::min<std::int64_t>(kBlockSize, static_cast<std::int64_t>(f.length) - index * kBlockSize);
        if (index < 0 || index >= DataBlocksOf(f.length) || length != expected) return fail("data block out of place");
        auto held = f.blocks.find(index);
        // A block may arrive again only with the same bytes; `order` records every arrival,
        // repeats included.
        if (held != f.blocks.end() && held->second != data) return fail("data block changed");
        f.blocks[index] = data;
        f.order.push_back(index);
        ++f.dataFrames;
        return !cutAfter; // data blocks have no answer
    }
    case Msg::Resume: {
        const std::string key = in.Bytes(32);
        if (!in.Done()) return fail("bad resume query");
        auto found = m_files.find(key);
        std::string fields = U8(16);
        // An unknown file, a forgotten one or a forced answer gives the count 0xFFFF and no list;
        // AnswerUnknown forces that for its count of queries.
        if (found == m_files.end() || m_forgotten.count(key) || m_answerUnknown > 0) {
            if (m_answerUnknown > 0) --m_answerUnknown;
            fields += U16(static_cast<std::uint16_t>(-1));
        } else {
            const std::vector<int> missing = Missing(found->second);
            // For a known file, the count is followed by each missing index, so a complete file
            // answers a count of 0.
            fields += U16(static_cast<std::uint16_t>(missing.size()));
            for (int b : missing)
                fields += U16(static_cast<std::uint16_t>(b));
        }
        answers.push_back(Frame(0xFE, 0x24, fields));
        break;
    }
    case Msg::EndSession: {
        const std::string key = in.Bytes(32);
        if (!in.Done()) return fail("bad end of session");
        auto found = m_files.find(key);
        std::uint8_t result = 1;
        std::uint8_t status = static_cast<std::uint8_t>(m_transferStatus);
        int& failures = m_endSessionFailures[key];
        bool digestFailed = false;
        if (found != m_files.end() && Missing(found->second).empty()) {
            ServerFile& f = found->second;
            std::string content;
            // The content is the blocks joined in the order f.blocks iterates; it is accepted only
            // if its MD5 hex equals the key.
            for (const auto& [index, bytes] : f.blocks)
                content += bytes;
            if (Md5Hex(content) == key) {
                f.verified = true;
                f.content = content;
                result = 0;
            } else {
                // The check a real server makes: refused, and reported as a CRC failure.
                ++m_digestFailures;
                digestFailed = true;
                status = 2;
            }
        }
        // Forced failures for this key refuse the end even when the digest matched.
        if (failures > 0) {
            --failures;
            result = 1;
        }
        if (result == 0) m_completed.push_back(key);
        if (result != 0) ++m_refusedEnds;
        answers.push_back(Frame(0xFE, 0x25, key + U8(result)));
        // The status frame follows only an accepted end or a digest failure, and for a digest
        // failure it carries status 2.
        if (result == 0 || digestFailed) answers.push_back(Frame(0xFE, 0x26, key + U8(status)));
        break;
    }
    default:
        return fail("unknown message");
    }
    const std::size_t receipt = m_received.size() - 1;
    // Spoiling flips bits in the first frame's checksum byte, the second to last, so the client
    // sees a bad checksum.
    if (!answers.empty() && answers.front().size() >= 2 && TakeSpoiled(kind)) {
        std::string& spoiled = answers.front();
        spoiled[spoiled.size() - 2] = static_cast<char>(spoiled[spoiled.size() - 2] ^ 0x5A);
    }
    if (!cutAfter && !m_stopping) {
        // A late answer, or one asked after a late one still held: the answers
        // leave in the order asked, while the link goes on reading (unless
        // answers may overtake each other).
        const std::uint32_t late = TakeLate(kind);
        if (late || (!m_overtaking && !c->held.empty())) {
            // A silenced answer held behind others is dropped here, since it never reaches Answer.
            if (!late && TakeSilent(kind)) return true;
            AnswerAside(c, platform::clock::TickMs() + late, std::move(answers), receipt);
            return true;
        }
    }
    // The lock is let go before Answer, which may sleep and sends; the receipt index stays valid
    // because m_received only grows.
    hold.unlock();
    if (cutAfter) return false;
    const std::uint64_t sent = Answer(*c, kind, answers);
    hold.lock();
    m_received[receipt].answered = sent;
    return true;
}

void CollectServer::SetAccount(const Account& account)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_account = account;
}

void CollectServer::AddAccount(const Account& account)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_otherAccounts.push_back(account);
}

// The main account is tried first; the pointer points into the server's own members and stays
// valid only until they change.
const CollectServer::Account* CollectServer::AccountOf(const std::string& user, const std::string& password) const
{
    if (user == m_account.user && password == m_account.password) return &m_account;
    for (const Account& other : m_otherAccounts) {
        if (user == other.user && password == other.password) return &other;
    }
    return nullptr;
}

void CollectServer::SetExpectedHeader(std::uint8_t frameType, const std::string& address5)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_frameType = frameType;
    m_address = address5;
}

void CollectServer::SetSerial(const std::string& serial)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_address = AddressOfSerial(serial);
}

// Keeps the characters '0' to ';', then reads digits up to the first ':' or ';' among them:
// "AB-1234:5" keeps "1234:5" and gives 1234. The result is 5 bytes, the number little-endian and a
// zero, the size ReadFrame compares at offset 9.
std::string CollectServer::AddressOfSerial(const std::string& serial)
{
    std::string kept;
    for (char c : serial) {
        if (c >= 0x30 && c <= 0x3B) kept.push_back(c);
    }
    std::uint32_t number = 0; // wraps as a 32-bit value
    for (char c : kept) {
        if (c > '9') break;
        number = number * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return U32(number) + U8(0);
}

void CollectServer::SetPlanLists(std::vector<std::pair<std::uint8_t, std::string>> answers)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_planLists = std::move(answers);
    m_planListIndex = 0;
}

void CollectServer::SetWsAnswer(const std::string& answer)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_forceWsAnswer = true;
    m_wsAnswer = answer;
}

void CollectServer::ClearWsAnswer()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_forceWsAnswer = false;
}

void CollectServer::RefuseWsLogins(int skip, int count)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_refuseSkip = skip;
    m_refuseCount = count;
}

void CollectServer::SetFreshTokens(bool on)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_freshTokens = on;
}

// Any account's token or any token issued at login counts as good, so an older fresh token stays
// valid.
bool CollectServer::TokenGood(const std::string& answer) const
{
    for (const Account& other : m_otherAccounts) {
        if (answer == other.token) return true;
    }
    return answer == m_account.token ||
           std::find(m_issuedTokens.begin(), m_issuedTokens.end(), answer) != m_issuedTokens.end();
}

void CollectServer::SetDelay(Msg kind, std::uint32_t virtualMs, int count)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_delays[kind] = {virtualMs, count};
}

void CollectServer::SetLate(Msg kind, std::vector<std::uint32_t> virtualMs)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // Each message of this kind takes the next value as its lateness; when the queue is empty the
    // answers are no longer late.
    m_late[kind] = std::deque<std::uint32_t>(virtualMs.begin(), virtualMs.end());
}

std::uint32_t CollectServer::TakeLate(Msg kind)
{
    auto found = m_late.find(kind);
    if (found == m_late.end() || found->second.empty()) return 0;
    const std::uint32_t late = found->second.front();
    found->second.pop_front();
    return late;
}

void CollectServer::AnswerAside(std::shared_ptr<Connection> c, std::uint64_t due, std::vector<std::string> frames,
                                std::size_t receipt)
{
    // The caller holds the lock. Overtaking, the answers leave in the order due.
    auto at = c->held.end();
    if (m_overtaking) {
        at = std::find_if(c->held.begin(), c->held.end(), [due](const auto& held) { return held.due > due; });
    }
    c->held.insert(at, {due, std::move(frames), receipt});
    // At most one sender thread runs per connection; it ends once nothing is held, and the next
    // held answer starts a new one.
    if (c->answering) return;
    c->answering = true;
    // The thread goes into m_threads so that the destructor joins it.
    m_threads.emplace_back([this, c] {
        for (;;) {
            {
                std::lock_guard<std::mutex> hold(m_lock);
                if (m_stopping || c->closed || c->held.empty()) {
                    // Answers due on a connection that closed go nowhere.
                    c->held.clear();
                    c->answering = false;
                    return;
                }
                // Under the lock: the connection cannot close (and its number go
                // to another) meanwhile. An answer due sooner than the one before
                // it leaves right after that one.
                while (!c->held.empty() && platform::clock::TickMs() >= c->held.front().due) {
                    m_received[c->held.front().receipt].answered = platform::clock::TickMs();
                    for (const std::string& frame : c->held.front().frames)
                        ::send(c->fd, frame.data(), frame.size(), MSG_NOSIGNAL);
                    c->held.pop_front();
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
}

void CollectServer::SetStall(Msg kind, std::chrono::milliseconds real, int count)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_stalls[kind] = {real, count};
}

void CollectServer::SetSilent(Msg kind, int count)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_silent[kind] = count;
}

void CollectServer::DropAfter(long bytes)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_dropAfter = bytes;
}

void CollectServer::SetGarbage(bool on)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_garbage = on;
}

void CollectServer::SetTransferStatus(int status)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_transferStatus = status;
}

void CollectServer::FailEndSession(const std::string& key, int count)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_endSessionFailures[key] = count;
}

// The files stay in m_files, so HasFile still finds them, but Data and Resume treat them as
// unknown until a new file-id request replaces them.
void CollectServer::ForgetFiles()
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (const auto& [key, file] : m_files)
        m_forgotten.insert(key);
}

void CollectServer::AnswerUnknown(int count)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_answerUnknown = count;
}

// Arming a cut clears the results of the one before, including the first cut time.
void CollectServer::CutOn(Msg kind, bool answerLost, int skip, int times)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_cut = Cut{kind, answerLost, skip, times};
    m_cutDone = false;
    m_cutTime = 0;
    m_firstCutTime = 0;
    m_cutBlock = -1;
    m_cutReceipts = 0;
}

// Each pointer may be null to skip that value; the values stay 0 or -1 until a cut happens.
bool CollectServer::CutDone(std::uint64_t* time, int* block, std::size_t* receipts) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (time) *time = m_cutTime;
    if (block) *block = m_cutBlock;
    if (receipts) *receipts = m_cutReceipts;
    return m_cutDone;
}

std::uint64_t CollectServer::FirstCutTime() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_firstCutTime;
}

std::vector<CollectServer::Receipt> CollectServer::Received() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_received;
}

int CollectServer::DigestFailures() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_digestFailures;
}

std::vector<std::string> CollectServer::Completed() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_completed;
}

int CollectServer::Count(Msg kind) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    auto found = m_counts.find(kind);
    return found == m_counts.end() ? 0 : found->second;
}

// The sum counts every message that reached Handle's counting, unknown kinds included, but not
// messages cut before arrival.
int CollectServer::Frames() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    int frames = 0;
    for (const auto& [kind, count] : m_counts)
        frames += count;
    return frames;
}

std::int64_t CollectServer::BytesReceived() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_bytesReceived;
}

// This is the number of connections accepted since the start, not the number open now.
int CollectServer::Connections() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_accepted;
}

std::vector<std::string> CollectServer::Errors() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_errors;
}

bool CollectServer::HasFile(const std::string& key) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_files.count(key) != 0;
}

ServerFile CollectServer::File(const std::string& key) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    auto found = m_files.find(key);
    // An unknown key gives a default ServerFile, whose empty key tells it apart from a real one.
    return found == m_files.end() ? ServerFile{} : found->second;
}

std::vector<std::string> CollectServer::VerifiedKeys() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<std::string> keys;
    for (const auto& [key, file] : m_files) {
        if (file.verified) keys.push_back(key);
    }
    return keys;
}

std::vector<std::uint64_t> CollectServer::AcceptTimes() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_acceptTimes;
}

std::vector<std::string> CollectServer::Passwords() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_passwords;
}

std::vector<std::string> CollectServer::Users() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_users;
}

std::vector<std::string> CollectServer::IssuedTokens() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_issuedTokens;
}

std::vector<std::string> CollectServer::FileIdTokens() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_fileIdTokens;
}

int CollectServer::RefusedEnds() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_refusedEnds;
}

std::vector<std::string> CollectServer::PlanRequestTokens() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_planRequestTokens;
}

// Polls every 2 ms of real time until the condition holds or the limit passes. The condition is
// called without the lock, so it can use the locked accessors above.
bool CollectServer::WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace r8test
