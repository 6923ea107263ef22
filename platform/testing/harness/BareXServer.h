// An X server of its own for a test or a bench that must see what the layer
// shows on X (the xcb platform): Xvfb with no window manager, as the
// instrument's one screen, on a display number it picks itself (-displayfd),
// ended by its process id when the object goes. Nothing depends on an X server
// being up already; where Xvfb is not installed, Installed() says so and the
// caller skips what needs it.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform::testing
{

class BareXServer
{
public:
    // A screen of `width` x `height` at 24 bits; waits up to `waitMs` for the
    // server to accept clients.
    explicit BareXServer(int width = 640, int height = 480, int waitMs = 60000);
    ~BareXServer();
    BareXServer(const BareXServer&) = delete;
    BareXServer& operator=(const BareXServer&) = delete;

    bool Installed() const { return !m_binary.empty(); }
    bool Running() const { return !m_display.empty(); }
    const std::string& Display() const { return m_display; } // ":N"

private:
    std::string m_binary;
    std::string m_display;
    pid_t m_pid = -1;
};

// The path of `name` on PATH, or "" when it is not there.
std::string FindOnPath(const std::string& name);

} // namespace platform::testing
