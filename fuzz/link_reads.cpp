// Bytes from a peer as a link holds them, read back by the owner. The input
// gives the steps first (a count byte, then one byte per step) and then the
// frames as they arrived (a length byte, then that many bytes). The steps are
// Read of 1 ... 64 bytes, ReadLine in each line-end mode, PopFrame, and a Read
// without room. Whatever the steps, every byte comes out once, in order; a line
// is the bytes up to its end, its text ending at its first NUL; the count of
// queued bytes follows what is left.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "network/SocketLink.h"
#include "platform/text/Codepage.h"

namespace
{

void Check(bool condition)
{
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::size_t steps = std::min<std::size_t>(data[0], size - 1);
    const std::uint8_t* script = data + 1;
    std::size_t at = 1 + steps;

    CSocketLink link;
    std::string stream;            // every queued byte, in order
    std::vector<std::size_t> ends; // where each frame ends in it
    while (at < size) {
        const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
        ++at;
        if (length == 0) continue; // the receive loops queue no empty frame
        std::vector<BYTE> frame(data + at, data + at + length);
        at += length;
        stream.append(frame.begin(), frame.end());
        ends.push_back(stream.size());
        link.m_nQueuedBytes += static_cast<int>(frame.size());
        link.m_queueReceived.Append(ReceivedFrame{std::move(frame), 0});
    }

    std::size_t read = 0; // bytes of the stream taken so far
    for (std::size_t i = 0; i < steps; ++i) {
        const int op = script[i] & 3;
        const int arg = script[i] >> 2;
        if (op == 0) {
            char buffer[64];
            const int n = arg + 1;
            const int got = link.Read(buffer, n);
            const std::size_t expected = std::min<std::size_t>(static_cast<std::size_t>(n), stream.size() - read);
            Check(got == static_cast<int>(expected));
            Check(std::memcmp(buffer, stream.data() + read, expected) == 0);
            read += expected;
        } else if (op == 1) {
            link.m_nLineEnd = arg % 4;
            const char terminator = link.m_nLineEnd == 0 ? '\0' : '\n';
            CString text(u"before");
            const BOOL got = link.ReadLine(text);
            const std::size_t found = stream.find(terminator, read);
            if (found == std::string::npos) {
                Check(!got && text.IsEmpty());
            } else {
                std::string line = stream.substr(read, found + 1 - read);
                line.resize(std::min(line.find('\0'), line.size())); // the text ends at its first NUL
                Check(got && text.Str() == platform::text::GbkToWide(line));
                read = found + 1;
            }
        } else if (op == 2) {
            std::vector<BYTE> frame;
            const BOOL got = link.PopFrame(frame);
            const auto end = std::upper_bound(ends.begin(), ends.end(), read);
            if (end == ends.end()) {
                Check(!got);
            } else {
                Check(got && frame.size() == *end - read);
                Check(std::memcmp(frame.data(), stream.data() + read, frame.size()) == 0);
                read = *end;
            }
        } else {
            char buffer[1];
            Check(link.Read(nullptr, 8) == 0 && link.Read(buffer, 0) == 0);
        }
        const auto next = std::upper_bound(ends.begin(), ends.end(), read);
        Check(link.m_nQueuedBytes == static_cast<int>(stream.size() - read));
        Check(link.m_queueReceived.GetByteCount() == static_cast<int>(stream.size() - read));
        Check(link.GetQueuedFrameCount() == static_cast<int>(ends.end() - next));
        Check(link.PeekFrameLength() == (next == ends.end() ? 0 : static_cast<int>(*next - read)));
    }
    return 0;
}
