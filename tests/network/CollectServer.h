// A collection server for the tests, written from the protocol alone on the
// host's sockets (no WinSock names, none of the program's codec): it listens on
// 127.0.0.1, checks every frame it receives (start and end bytes, both lengths,
// header bytes, frame type, device address, control byte, checksum, every field
// and the frame's exact length), answers the server login, heartbeats, the
// web-service login, plan lists, file ids, resume queries, data blocks, the end
// of session and the transfer result, remembers per file key the blocks it holds
// across connections, lists missing blocks in ascending order, and checks each
// finished file against its MD5 key (OpenSSL's digest).
//
// It answers on a connection in the order it was asked (unless answers may
// overtake each other, SetOvertaking), and misbehaves on command: drop the
// link after N received bytes, or on a message of a kind, before handling it
// or after without its answer; refuse the web-service login, stay silent to a
// message kind, spoil its answers' sums, answer a message kind late (virtual
// time), holding the link meanwhile or reading on while the answers wait, send
// garbage between frames (more than a conforming server sends: it tests the
// client's resynchronisation), forget files.
//
// Threads: one accept thread and one thread per connection; every setting and
// observation is guarded by one mutex, so tests may call anything at any time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace r8test
{

// Message kinds, named by function and tag.
enum class Msg : int {
    ServerLogin = 0x0101,
    Heartbeat = 0x0100,
    WsLogin = 0xFE00,
    PlanList = 0xFE01,
    FileId = 0xFE22,
    Data = 0xFE23,
    Resume = 0xFE24,
    EndSession = 0xFE25,
};

struct ServerFile {
    std::string key;
    std::uint32_t length = 0;
    int blockCount = 0;
    std::string name, title, planCode, serial, time;
    std::map<int, std::string> blocks; // block index -> bytes
    bool verified = false;             // all blocks held and the digest matched the key
    std::string content;               // the file as assembled once verified
    int dataFrames = 0;                // data blocks received, duplicates included
    std::vector<int> order;            // block indices in the order they arrived
    int fileIdRequests = 0;
};

// The file key: the MD5 of the bytes as 32 upper-case hexadecimal characters.
std::string Md5Hex(const std::string& bytes);

class CollectServer
{
public:
    struct Account {
        std::string user = "operator";
        std::string password = "secret";
        std::string token = "TOKEN-7";
    };

    CollectServer();
    ~CollectServer();
    CollectServer(const CollectServer&) = delete;
    CollectServer& operator=(const CollectServer&) = delete;

    std::uint16_t Port() const { return m_port; }
    // Closes every connection and stops accepting; Resume listens again on the same port.
    void Pause();
    void Resume();
    // Cuts every open connection at once.
    void CutAll();

    // ---- Settings ----
    void SetAccount(const Account& account);
    // One more account the web service accepts besides the one SetAccount gives.
    void AddAccount(const Account& account);
    void SetExpectedHeader(std::uint8_t frameType, const std::string& address5);
    // The device's serial number: frames must carry the address it gives, and
    // every file-id request the serial number that gives the frames' address.
    void SetSerial(const std::string& serial);
    // The device address of a serial number: its characters '0' ... ';' read as a
    // decimal number, four bytes least significant first, then 0.
    static std::string AddressOfSerial(const std::string& serial);
    // Plan-list answers: each request takes the next scripted one; the last stays.
    void SetPlanLists(std::vector<std::pair<std::uint8_t, std::string>> answers);
    // Forces the web-service answer text ("-1", "" ...); std::nullopt-like "\x01" clears it.
    void SetWsAnswer(const std::string& answer);
    void ClearWsAnswer();
    // The web logins after `skip` more are refused ("-1"), `count` of them.
    void RefuseWsLogins(int skip, int count);
    // Each accepted web login is answered with a token of its own: the account's
    // followed by "." and its number (1, 2 ...). Every token answered stays good.
    void SetFreshTokens(bool on);
    // Answers `count` messages of a kind after `virtualMs` (the program's clock); count -1: all.
    void SetDelay(Msg kind, std::uint32_t virtualMs, int count = -1);
    // The next messages of a kind, one delay each (virtual ms, 0: at once), are
    // answered that late, as by a server whose web service answers in its own
    // time: the link goes on reading and handling the messages after them
    // meanwhile (data blocks are stored), and their answers follow the late one
    // in the order asked. An answer due on a connection that closed meanwhile
    // goes nowhere.
    void SetLate(Msg kind, std::vector<std::uint32_t> virtualMs);
    // Holds the answers to `count` messages of a kind back for a span of real
    // time, as a loaded machine's scheduler may hold any thread of an exchange
    // (count -1: all). Unlike SetDelay it does not scale with the clock's rate.
    void SetStall(Msg kind, std::chrono::milliseconds real, int count = -1);
    // No answer to `count` messages of a kind (count -1: all).
    void SetSilent(Msg kind, int count = -1);
    // The answers to the next `count` messages of a kind go out with a wrong
    // checksum (count -1: all): as a line that spoils a frame does.
    void SetSpoiled(Msg kind, int count = 1);
    // On: a late answer holds back none of the answers asked after it; each
    // leaves when it is due, so answers of one kind overtake those of another.
    void SetOvertaking(bool on);
    // Closes the connection (current or next) after it received `bytes` more bytes; once.
    void DropAfter(long bytes);
    void SetGarbage(bool on);
    // The transfer-result status sent after a good end of session (default 0).
    void SetTransferStatus(int status);
    // The next `count` ends of session for this key answer with result "error".
    void FailEndSession(const std::string& key, int count);
    // Files the server forgets: their resume answer is -1 until a new file id.
    void ForgetFiles();
    // The next `count` resume queries are answered with -1 (file unknown).
    void AnswerUnknown(int count);
    // The connection that receives the next message of a kind, after `skip` more
    // of them, ends there: before the message is handled (the request lost with
    // the link) or once it is handled, without its answer (the answer lost); so
    // do the connections of the next `times` - 1 messages of that kind.
    void CutOn(Msg kind, bool answerLost, int skip = 0, int times = 1);

    // ---- Observations ----
    int Count(Msg kind) const;
    // Every frame handled and every byte received, over all connections.
    int Frames() const;
    std::int64_t BytesReceived() const;
    int Connections() const;
    std::vector<std::string> Errors() const;
    bool HasFile(const std::string& key) const;
    ServerFile File(const std::string& key) const;
    std::vector<std::string> VerifiedKeys() const;
    // Keys in the order their sessions ended well (a key once per good end).
    std::vector<std::string> Completed() const;
    // Ends of session refused because the assembled file did not match its key.
    int DigestFailures() const;
    // Times (program's virtual clock, ms) at which connections were accepted.
    std::vector<std::uint64_t> AcceptTimes() const;
    std::vector<std::string> Passwords() const; // as received in web logins
    std::vector<std::string> Users() const;     // the same logins' user names
    // The web-service answers of the accepted logins, in order, and the ones the
    // plan requests carried.
    std::vector<std::string> IssuedTokens() const;
    std::vector<std::string> PlanRequestTokens() const;
    // The web-service answers the file-id requests carried, in order.
    std::vector<std::string> FileIdTokens() const;
    // Ends of session answered "error" (the file not whole, or refused on command).
    int RefusedEnds() const;
    // Every message handled, in order, with the program's virtual time (ms) it
    // arrived at; `block` is a data frame's block index, else -1; `answered`
    // the virtual time its answers left, read just before they were sent (so
    // the client cannot have received them earlier; 0 while not yet, or never:
    // an answer withheld); `key` the file key of a message that carries one.
    struct Receipt {
        Msg kind;
        std::uint64_t time;
        int block;
        std::uint64_t answered = 0;
        std::string key;
    };
    std::vector<Receipt> Received() const;
    // The cut CutOn asked for, once it happened (the last, of several): when, the
    // block of a data frame, and the number of receipts up to it (the message cut
    // once handled counted).
    bool CutDone(std::uint64_t* time = nullptr, int* block = nullptr, std::size_t* receipts = nullptr) const;
    // When the first of several cuts CutOn asked for happened (0: none yet).
    std::uint64_t FirstCutTime() const;

    // Polls `condition` until it holds or `limit` of real time passed.
    static bool WaitUntil(const std::function<bool()>& condition,
                          std::chrono::milliseconds limit = std::chrono::seconds(60));

private:
    struct Connection;
    void AcceptLoop();
    void Serve(std::shared_ptr<Connection> connection);
    bool ReadFrame(Connection& c, std::string& frame);
    bool ReadExactly(Connection& c, char* buffer, std::size_t n);
    bool Handle(const std::shared_ptr<Connection>& c, const std::string& frame);
    // Sends the answers to a message (unless it is to stay silent); returns the
    // virtual time they left (0: none did).
    std::uint64_t Answer(Connection& c, Msg kind, const std::vector<std::string>& frames);
    std::string Frame(std::uint8_t function, std::uint8_t tag, const std::string& fields);
    void Error(const std::string& text);
    bool TakeSilent(Msg kind);
    bool TakeSpoiled(Msg kind);
    std::uint32_t TakeDelay(Msg kind);
    std::chrono::milliseconds TakeStall(Msg kind);
    std::uint32_t TakeLate(Msg kind);
    // Sends `frames` on the connection once the clock reaches `due` and the
    // answers held before them went, unless it closed. Under the lock.
    void AnswerAside(std::shared_ptr<Connection> c, std::uint64_t due, std::vector<std::string> frames,
                     std::size_t receipt);
    const Account* AccountOf(const std::string& user, const std::string& password) const;
    void Listen();
    bool TokenGood(const std::string& answer) const;

    mutable std::mutex m_lock;
    int m_listen = -1;
    std::uint16_t m_port = 0;
    bool m_stopping = false;
    bool m_paused = false;
    std::thread m_acceptThread;
    std::vector<std::shared_ptr<Connection>> m_connections;
    std::vector<std::thread> m_threads;

    Account m_account;
    std::uint8_t m_frameType = 0x21;
    std::string m_address = AddressOfSerial("00000001");
    std::vector<std::pair<std::uint8_t, std::string>> m_planLists;
    std::size_t m_planListIndex = 0;
    bool m_forceWsAnswer = false;
    std::string m_wsAnswer;
    std::map<Msg, std::pair<std::uint32_t, int>> m_delays;
    std::map<Msg, std::pair<std::chrono::milliseconds, int>> m_stalls;
    std::map<Msg, int> m_silent;
    std::map<Msg, int> m_spoiled;
    bool m_overtaking = false;
    std::map<Msg, std::deque<std::uint32_t>> m_late;
    std::vector<Account> m_otherAccounts;
    std::vector<std::string> m_fileIdTokens;
    int m_refusedEnds = 0;
    long m_dropAfter = -1;
    bool m_garbage = false;
    int m_transferStatus = 0;
    std::map<std::string, int> m_endSessionFailures;
    std::uint8_t m_sequence = 0;
    std::uint32_t m_garbageSeed = 12345;

    std::map<Msg, int> m_counts;
    int m_accepted = 0;
    std::int64_t m_bytesReceived = 0;
    std::vector<std::string> m_errors;
    std::map<std::string, ServerFile> m_files;
    std::set<std::string> m_forgotten;
    int m_answerUnknown = 0;
    std::vector<std::string> m_completed;
    int m_digestFailures = 0;
    std::vector<std::uint64_t> m_acceptTimes;
    std::vector<std::string> m_passwords;
    std::vector<std::string> m_users;
    std::vector<std::string> m_issuedTokens;
    std::vector<std::string> m_planRequestTokens;
    bool m_freshTokens = false;
    int m_refuseSkip = 0;
    int m_refuseCount = 0;
    struct Cut {
        Msg kind;
        bool answerLost = false;
        int skip = 0;
        int times = 1;
    };
    std::optional<Cut> m_cut;
    bool m_cutDone = false;
    std::uint64_t m_cutTime = 0;
    std::uint64_t m_firstCutTime = 0;
    int m_cutBlock = -1;
    std::size_t m_cutReceipts = 0;
    std::vector<Receipt> m_received;
};

} // namespace r8test
