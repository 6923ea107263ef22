// The power board's replies as the launcher's serial operator takes them, byte
// by byte: nothing crashes or grows without end, and every value it posts is
// the one the reply's bytes carry. A hexadecimal reply (mode 1) of L bytes is
// complete when the first byte of the next one comes; its value is the 32-bit
// number of its last four (or fewer) bytes, least significant first, posted as
// magnitude and sign. A decimal reply (mode 2) is two digits whose value
// (d1 + d2 x 0.01) x 100 lies within 0..909.
//
// Input: one byte choosing the reply length and mode, then the bytes the port
// delivers.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/GuiHost.h"
#include "launcher/SerialOperator.h"
#include "platform/ui/WindowClasses.h"
#include "platform/ui/Wnd.h"

namespace
{

constexpr UINT kValueMsg = WM_USER + 0x300;

struct Posted {
    WPARAM magnitude;
    LPARAM sign;
};

// The target window: keeps every value posted to it.
class ValueSink : public CWnd
{
public:
    std::vector<Posted> values;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kValueMsg) {
            values.push_back({wParam, lParam});
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

ValueSink& Sink()
{
    static ValueSink* sink = [] {
        r8fuzz::StartGuiOnce();
        auto* s = new ValueSink;
        if (!s->CreateEx(0, AfxRegisterWndClass(0), u"sink", WS_POPUP, CRect(0, 0, 4, 4), nullptr, 0)) std::abort();
        return s;
    }();
    return *sink;
}

// The reply lengths a caller may set, the odd ones included.
constexpr int kLengths[] = {4, 2, 1, 3, 5, 6, 8, 13, 64, 0, -1, 1000};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Sink();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    ValueSink& sink = Sink();
    sink.values.clear();
    const int length = kLengths[(data[0] & 0x7F) % (sizeof kLengths / sizeof kLengths[0])];
    const bool decimal = (data[0] & 0x80) != 0;
    ++data;
    --size;

    CSerialOperator op;
    op.m_hTarget = sink.GetSafeHwnd();
    op.m_nTargetMsg = kValueMsg;
    op.m_nReplyLength = length;
    op.m_nReplyMode = decimal ? 2 : 1;
    for (std::size_t i = 0; i < size; ++i) {
        op.OnSerialChar(data[i], 4);
        // A reply gathers at most its length in bytes.
        if (!decimal && op.m_nReceived > (length > 0 ? length : 0)) std::abort();
        if (!decimal && op.m_strReply.GetLength() != 2 * op.m_nReceived) std::abort();
    }
    r8fuzz::PumpPending();

    std::vector<Posted> expected;
    if (decimal) {
        if (sink.values.size() > size / 2) std::abort();
        for (const Posted& v : sink.values)
            if (v.sign != 1 || v.magnitude > 909) std::abort();
        return 0;
    }
    if (length > 0) {
        // Replies complete when the next begins: all but the last one.
        const std::size_t complete = size == 0 ? 0 : (size - 1) / static_cast<std::size_t>(length);
        for (std::size_t r = 0; r < complete; ++r) {
            const std::uint8_t* reply = data + r * static_cast<std::size_t>(length);
            const int first = length > 4 ? length - 4 : 0;
            std::uint32_t value = 0;
            for (int b = length - 1; b >= first; --b)
                value = value << 8 | reply[b];
            const auto number = static_cast<std::int32_t>(value);
            expected.push_back(number >= 0 ? Posted{static_cast<WPARAM>(value), 1}
                                           : Posted{static_cast<WPARAM>(0u - value), 2});
        }
    }
    if (sink.values.size() != expected.size()) std::abort();
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (sink.values[i].magnitude != expected[i].magnitude || sink.values[i].sign != expected[i].sign) std::abort();
    return 0;
}
