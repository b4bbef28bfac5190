#pragma once
// Starting a cpp-httplib server on a free loopback port for a test.

#include "support/support.hpp"

#include <httplib.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace bv::test {

// Binds `server` to a free port on 127.0.0.1, serves it on `thread` and returns once it runs.
// Throws when it cannot bind or does not start.
inline int serve_on_loopback(httplib::Server& server, std::thread& thread) {
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) throw std::runtime_error("loopback server: cannot bind");
    thread = std::thread([&server] { server.listen_after_bind(); });
    if (!wait_until([&server] { return server.is_running(); }))
        throw std::runtime_error("loopback server: did not start");
    return port;
}

} // namespace bv::test
