// A peer for targets that drive a socket link: it listens on 127.0.0.1, accepts
// every connection and reads what arrives until the connection closes, so that
// the link's sends never wait. Host sockets; kept apart from the layer's socket
// names.
#pragma once

#include <cstdint>

namespace r8fuzz
{

// Starts the peer (a thread that lives for the process); its port.
std::uint16_t StartSinkPeer();

} // namespace r8fuzz
