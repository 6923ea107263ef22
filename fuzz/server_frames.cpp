// Bytes from the collection server: the link's frame cutter reads them in pieces
// whose sizes come from the input itself, and every frame it gives, and the
// whole input too, goes through the reply parser (plan-list text included) and
// the reading of its kind.
// Nothing may be read or written outside the buffers, a cut frame must carry
// its own length and end byte, and a resume list must hold what its count says.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "network/SocketLink.h"
#include "network/protocol/ProtocolCodec.h"
#include "network/protocol/ReplyState.h"

namespace
{

void Parse(const BYTE* data, int size)
{
    // The client tells web-login answers by the frame's kind before it parses.
    if ((CProtocolCodec::FrameKind(data, size) < 0) != (CProtocolCodec::FindFrame(data, size) < 0)) std::abort();
    CProtocolCodec codec;
    CReplyKeyStatus record;
    const int result = codec.ParseReply(data, size, record);
    if (result == CProtocolCodec::kEndSessionAnswer || result == CProtocolCodec::kTransferResult) {
        if (record.m_strKey.GetLength() != 32) std::abort();
    }
    if (const ResumeList list = g_pResumeInfo.Get()) {
        const SHORT count = (*list)[0];
        if (count < -1 || list->size() != static_cast<std::size_t>(std::max<int>(count, 0)) + 1) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ResetReplyState();
    if (size == 0) return 0;
    // The first byte picks the piece size of the receives (1 ... 256).
    const std::size_t piece = static_cast<std::size_t>(data[0]) + 1;
    const BYTE* stream = data + 1;
    const std::size_t length = size - 1;
    std::size_t at = 0;
    auto source = [&](BYTE* to, int n) {
        const std::size_t take = std::min({static_cast<std::size_t>(n), piece, length - at});
        if (take == 0) return 0;
        std::memcpy(to, stream + at, take);
        at += take;
        return static_cast<int>(take);
    };
    std::vector<BYTE> frame;
    while (CSocketLink::ReceiveFrame(source, frame)) {
        const int l = frame[1] | (frame[2] << 8);
        if (frame.size() != static_cast<std::size_t>(l) + 8 || frame[0] != 'H' || frame[5] != 'H' || l < 11) {
            std::abort();
        }
        Parse(frame.data(), static_cast<int>(frame.size()));
    }
    Parse(stream, static_cast<int>(length));
    return 0;
}
