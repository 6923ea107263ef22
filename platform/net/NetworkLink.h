// Whether the simulated instrument has a network for connect(). With bench.ini
// [net] require_association = 1 it has one only while the simulated wireless
// adapter is associated (which it works out from the image's shared state, so
// an association made by one program counts for all of them, as on the device);
// otherwise the host's network is always there.
#pragma once

namespace platform::net
{

bool NetworkAvailable();

} // namespace platform::net
