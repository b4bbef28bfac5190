#pragma once
// The WebSocket over TLS under the Socket.IO client. Its file is the one that instantiates
// Beast's templates, slow to compile and seldom changed; the client's own code only sees this
// small interface. All calls run on the client's I/O thread, one read and one write at a time.

#include "realtime/origin.hpp"
#include "realtime/protocol.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/system/error_code.hpp>

#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bv::realtime::socketio {

// One received WebSocket message.
struct Frame {
    std::string text;
    bool binary = false;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

class Transport {
public:
    explicit Transport(boost::asio::io_context& io);
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // TCP, TLS with the system's trust and the host's name checked, and the WebSocket upgrade of
    // `target`, each step bounded by `timeout`; the reason when a step fails.
    boost::asio::awaitable<std::expected<void, std::string>>
    open(const Origin& origin, std::string_view target, const Headers& headers,
         std::chrono::milliseconds timeout);

    // The next message, read piece by piece: one over `largest` bytes ends the connection with
    // "message too large", told apart from a broken connection.
    boost::asio::awaitable<std::expected<Frame, Ending>> read(std::size_t largest);

    boost::asio::awaitable<boost::system::error_code> write(std::string_view text);

    // The WebSocket's closing handshake.
    boost::asio::awaitable<void> close();

    // Closes the socket at once. Only while no thread runs the I/O context.
    void drop();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace bv::realtime::socketio
